#pragma once
// The objects over one picture, in z-order (last on top). The layer picks
// the topmost object under a press and hands it the mouse until the button
// is let go; a press that hits nothing is left to the editor (panning,
// lenses). Objects are plain objects, never widgets: a press Qt ignores goes
// to the parent widget, not to the object below.

#include "editor/annotations/Objects.h"

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace editor::annotations {

struct LayerMouse {
    ObjectMouse::Kind kind = ObjectMouse::Press;
    QPointF pos; // screen (display control) coordinates
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
};

class AnnotationLayer {
public:
    void SetView(const ViewTransform& view) { m_view = view; }
    const ViewTransform& View() const { return m_view; }

    const std::vector<std::unique_ptr<AnnotationObject>>& Objects() const { return m_objects; }
    bool Empty() const { return m_objects.empty() && !m_pending; }
    // Placed at once (loaded objects).
    AnnotationObject* Add(std::unique_ptr<AnnotationObject> object);
    // Under construction: the next press on the picture places it (a
    // previous one not yet placed is dropped).
    AnnotationObject* BeginCreate(std::unique_ptr<AnnotationObject> object);
    AnnotationObject* Pending() const { return m_pending.get(); }
    void Remove(AnnotationObject* object);
    void Clear();

    AnnotationObject* Current() const { return m_current; }
    // Makes it current, selected and topmost.
    void SetCurrent(AnnotationObject* object);

    // The topmost object that takes a press at this point.
    AnnotationObject* HitTest(QPointF screen);
    // True when an object took the event.
    bool Mouse(const LayerMouse& mouse);
    Qt::CursorShape CursorAt(QPointF screen);

    void Paint(QPainter& painter, const PaintContext& context) const;
    // Onto a copy of the picture (export, print): no selection marks.
    void PaintOnOtherCanvas(QPainter& painter, const ViewTransform& view, PaintContext context) const;

    // The picture was scaled: every object follows.
    void Rescale(double fx, double fy);

    // Told when an object is placed, made current or changed by the mouse.
    std::function<void(AnnotationObject*)> onPlaced, onCurrentChanged, onChanged;
    // Ctrl + release on a finished measurement asks for its label text.
    std::function<void(MeasureObject*)> onUserTextRequest;

private:
    void Place();

    ViewTransform m_view;
    std::vector<std::unique_ptr<AnnotationObject>> m_objects;
    std::unique_ptr<AnnotationObject> m_pending;
    AnnotationObject* m_current = nullptr;
    AnnotationObject* m_owner = nullptr; // has the mouse until release
};

} // namespace editor::annotations
