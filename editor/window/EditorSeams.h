#pragma once
// What the editor window borrows from the tools that come with the
// annotations and the thumbnail strips.

#include "images/ImageData.h"

#include <QPoint>

class QPainter;

namespace editor {

class TMagnifierImage;

// What the annotation tools give the editor: the objects drawn over the
// picture and onto copies of it. The editor works without one.
class AnnotationToolHost {
public:
    virtual ~AnnotationToolHost() = default;
    virtual bool HasAnnotations() const = 0;
    virtual void SetVisible(bool visible) = 0;
    // Paints the objects at a zoom with an offset (copies: zoom 1, offset 0).
    virtual void PaintOnOtherCanvas(QPainter& painter, double zoom, QPoint offset) = 0;
    // The picture's geometry changed: objects and calibration are dropped.
    virtual void Clear() = 0;
    // The display the objects lie over: the host paints over it and takes
    // the presses that hit an object; the others stay the editor's.
    virtual void AttachDisplay(TMagnifierImage* display) = 0;
    // The picture was scaled by these factors (new / old pixels): objects
    // and calibration follow it.
    virtual void PictureRescaled(double factorX, double factorY) = 0;
    // Measurement labels drawn on boxes ("Mätresultat synliga").
    virtual void SetLabelBoxes(bool on) = 0;
    // Esc: drops an object still being placed or drawn; false when there
    // was none.
    virtual bool CancelPlacement() = 0;
    // Delete: removes the chosen point, stroke or object; false when none.
    virtual bool DeleteSelected() = 0;
};

// The strip of thumbnails the shown image belongs to, for stepping. The
// floater opens single images and has none.
class ThumbStrip {
public:
    virtual ~ThumbStrip() = default;
    virtual int Count() const = 0;
    virtual images::KxImageData* ImageAt(int index) const = 0;
    // Marked red by the user.
    virtual bool Marked(int index) const = 0;
};

} // namespace editor
