/*
 * Keeps the annotation objects of one picture in paint order and routes mouse events to them. An
 * object is either pending, held outside the list by BeginCreate until the next press places it,
 * or in the list. m_current is the selected object and m_owner is the one holding the mouse
 * between press and release; both are raw pointers that Remove and Clear reset. SetCurrent moves
 * the chosen object to the end of the list, so it paints and hit-tests on top.
 */
#include "editor/annotations/AnnotationLayer.h"

#include <QPainter>

#include <algorithm>

namespace editor::annotations {

AnnotationObject* AnnotationLayer::Add(std::unique_ptr<AnnotationObject> object)
{
    m_objects.push_back(std::move(object));
    return m_objects.back().get();
}

AnnotationObject* AnnotationLayer::BeginCreate(std::unique_ptr<AnnotationObject> object)
{
    m_pending = std::move(object);
    return m_pending.get();
}

// The pointers are cleared before the erase, so no member is left pointing at the destroyed
// object.
void AnnotationLayer::Remove(AnnotationObject* object)
{
    if (m_pending.get() == object)
        m_pending.reset();
    if (m_current == object)
        m_current = nullptr;
    if (m_owner == object)
        m_owner = nullptr;
    std::erase_if(m_objects, [&](const auto& o) { return o.get() == object; });
}

void AnnotationLayer::Clear()
{
    m_pending.reset();
    m_current = m_owner = nullptr;
    m_objects.clear();
}

void AnnotationLayer::SetCurrent(AnnotationObject* object)
{
    // Every other object loses its selection, while the chosen one keeps any inner selection it
    // has.
    for (auto& o : m_objects)
        if (o.get() != object) {
            o->selected = false;
            o->Deselect();
        }
    m_current = object;
    if (object) {
        object->selected = true;
        const auto it = std::find_if(m_objects.begin(), m_objects.end(), [&](const auto& o) { return o.get() == object; });
        // rotate moves the object to the end and keeps the others in order; with A B C and A
        // chosen, the list becomes B C A.
        if (it != m_objects.end())
            std::rotate(it, it + 1, m_objects.end());
    }
    if (onCurrentChanged)
        onCurrentChanged(object);
}

AnnotationObject* AnnotationLayer::HitTest(QPointF screen)
{
    // The list is walked from the back, so the topmost object wins; an object that is capturing
    // takes the press wherever it is.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
        if ((*it)->Capturing() || (*it)->HitTest(screen, m_view))
            return it->get();
    return nullptr;
}

void AnnotationLayer::Place()
{
    // The pointer is taken before the move because m_pending is empty afterwards, so Place may be
    // called only with a pending object.
    AnnotationObject* object = m_pending.get();
    m_objects.push_back(std::move(m_pending));
    if (onPlaced)
        onPlaced(object);
    SetCurrent(object);
}

bool AnnotationLayer::Mouse(const LayerMouse& m)
{
    const ObjectMouse om{m.kind, m.pos, m.button, m.buttons, m.modifiers};
    // A new owner is chosen only on a press while no object holds the mouse. Moves, releases and
    // presses during a capture go to the existing owner.
    if (m.kind == ObjectMouse::Press && !m_owner) {
        if (m_pending) {
            AnnotationObject* object = m_pending.get();
            // Rectangles and stamps are put where the press is.
            if (dynamic_cast<RectObject*>(object) || dynamic_cast<Image32Object*>(object))
                object->bounds100.moveTopLeft(m_view.PixelAt(m.pos));
            // A pending object is placed by a press of any button, and it takes that same press as
            // its first mouse event.
            Place();
            m_owner = object;
        } else {
            m_owner = HitTest(m.pos);
            if (!m_owner) {
                if (m_current)
                    SetCurrent(nullptr);
                // Returning false leaves the press to the editor for panning or lenses.
                return false;
            }
            if (m_owner != m_current)
                SetCurrent(m_owner);
        }
    }
    if (!m_owner)
        return false;
    AnnotationObject* owner = m_owner;
    owner->Mouse(om, m_view);
    if (m.kind == ObjectMouse::Release) {
        // An object still capturing after release keeps the mouse for the following events.
        if (!owner->Capturing())
            m_owner = nullptr;
        auto* measure = dynamic_cast<MeasureObject*>(owner);
        if (measure && !measure->adding && (m.modifiers & Qt::ControlModifier) && onUserTextRequest)
            onUserTextRequest(measure);
        if (onChanged)
            onChanged(owner);
    }
    return true;
}

Qt::CursorShape AnnotationLayer::CursorAt(QPointF screen)
{
    if (m_owner)
        return m_owner->Cursor();
    if (m_pending)
        return Qt::CrossCursor;
    AnnotationObject* hit = HitTest(screen);
    return hit ? hit->Cursor() : Qt::ArrowCursor;
}

void AnnotationLayer::Paint(QPainter& painter, const PaintContext& context) const
{
    for (const auto& o : m_objects)
        o->Paint(painter, m_view, context);
}

void AnnotationLayer::PaintOnOtherCanvas(QPainter& painter, const ViewTransform& view, PaintContext context) const
{
    context.forExport = true;
    for (const auto& o : m_objects)
        o->Paint(painter, view, context);
}

void AnnotationLayer::Rescale(double fx, double fy)
{
    for (auto& o : m_objects)
        o->Rescale(fx, fy);
}

} // namespace editor::annotations
