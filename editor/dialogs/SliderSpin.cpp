/*
 * Builds the row of caption, slider and spin box and keeps the slider and spin box in step. A user
 * change on either one is copied to the other with m_updating set, so the copy does not echo back,
 * and Changed is emitted once. A spin change reports at once. A slider change reports at once when
 * live; otherwise it reports when the thumb is not held, or on release. SetValue moves both
 * without reporting.
 */
#include "editor/dialogs/SliderSpin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

namespace editor {

SliderSpin::SliderSpin(const QString& caption, int minimum, int maximum, int value, bool live, QWidget* parent)
    : QWidget(parent), m_live(live)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption, this);
        label->setMinimumWidth(90);
        row->addWidget(label);
    }
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(minimum, maximum);
    m_slider->setValue(value);
    m_spin = new QSpinBox(this);
    m_spin->setRange(minimum, maximum);
    m_spin->setValue(value);
    // The spin box reports on Enter or loss of focus, not on every keystroke.
    m_spin->setKeyboardTracking(false);
    row->addWidget(m_slider, 1);
    row->addWidget(m_spin);
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        if (m_updating)
            return;
        m_updating = true;
        m_spin->setValue(v);
        m_updating = false;
        if (m_live || !m_slider->isSliderDown())
            emit Changed(v);
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        if (!m_live)
            emit Changed(m_slider->value());
    });
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int v) {
        if (m_updating)
            return;
        m_updating = true;
        m_slider->setValue(v);
        m_updating = false;
        emit Changed(v);
    });
}

int SliderSpin::Value() const { return m_spin->value(); }

void SliderSpin::SetValue(int value)
{
    m_updating = true;
    m_slider->setValue(value);
    m_spin->setValue(value);
    m_updating = false;
}

} // namespace editor
