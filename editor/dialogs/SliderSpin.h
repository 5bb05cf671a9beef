#pragma once
// A slider with a ranged spin box beside it that mirror each other. Numbers
// are only ever entered through these, so nothing outside the range and no
// text that is not a number reaches an effect.

#include <QWidget>

class QLabel;
class QSlider;
class QSpinBox;

namespace editor {

class SliderSpin : public QWidget {
    Q_OBJECT
public:
    // live: report while the thumb is dragged; otherwise on release only.
    SliderSpin(const QString& caption, int minimum, int maximum, int value, bool live, QWidget* parent = nullptr);
    int Value() const;
    // Moves both controls without reporting.
    void SetValue(int value);
    QSlider* Slider() const { return m_slider; }
    QSpinBox* Spin() const { return m_spin; }

signals:
    void Changed(int value);

private:
    QSlider* m_slider;
    QSpinBox* m_spin;
    bool m_updating = false;
    bool m_live;
};

} // namespace editor
