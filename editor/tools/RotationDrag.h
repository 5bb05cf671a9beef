#pragma once
// Free rotation by dragging: while the mouse moves, a copy as large as the
// display shows the picture is turned and shown; the whole picture is turned
// once, when the button is released.

#include <QImage>
#include <QPoint>

namespace editor {

class TMagnifierImage;

class RotationDrag {
public:
    // Starts on the picture the display shows, turning about a picture point.
    void Begin(const QImage& picture, TMagnifierImage* display, QPoint centre);
    bool Active() const { return m_display != nullptr; }
    // Shows the picture turned clockwise by angle degrees.
    void Turn(double angle);
    double Angle() const { return m_angle; }
    // The turned copy on show during the drag.
    const QImage& Preview() const { return m_turned; }
    // Gives the display back its picture and returns the whole picture turned
    // (null when it was not turned).
    QImage End(const QImage* picture);

private:
    QImage m_full, m_small, m_turned;
    TMagnifierImage* m_display = nullptr;
    double m_scale = 1, m_factor = 1, m_angle = 0;
    QPoint m_centre, m_portCentre;
};

} // namespace editor
