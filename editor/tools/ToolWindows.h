#pragma once
// The editor's tool windows: the magnifier, the miniature view, the
// brightness/contrast quick tools with their quick filters, and the image
// tools. They reach the editor only through ToolTarget.

#include "editor/tools/EffectType.h"
#include "editor/tools/ToolWindow.h"

#include <QFrame>
#include <QImage>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QSpinBox;

namespace images {
class TBildEditorForm;
}

namespace editor {

class TMagnifierImage;

// What the tool windows may use of the editor.
struct ToolTarget {
    images::TBildEditorForm* form = nullptr; // the virtual operations
    TMagnifierImage* display = nullptr;      // the main view
    // The working bitmap, changed in place by the quick tools.
    std::function<QImage&()> bitmap;
    // A 24-bit result (the editor copies it) and a 32-bit one (changed in place).
    std::function<void(QObject*, const QImage&, bool)> commit;
    std::function<void(QObject*, const QImage&, bool)> commit32;
    // Magnifier zoom relative to the main view.
    std::function<double()> relativeFactor;
    // What the mouse does over the picture (a TEffectType).
    std::function<void(int)> setEffectType;
    // Manual windowing of a DICOM image: a drag of the window begins, a
    // window to show (only the shown part while a drag goes on), the drag
    // ends (the whole picture is windowed).
    std::function<void()> beginWindowing;
    std::function<void(int centre, int width)> showWindow;
    std::function<void()> endWindowing;
    // The window the next mouse drag starts from.
    std::function<void(int width, int centre)> updateVOILUT;
};

// The manual windowing window: the window width and centre on two track
// bars. At most one exists in the program; it lies over the top of the
// editor's picture.
class TfrmVOILUT : public QFrame {
    Q_OBJECT
public:
    // Replaces any other one; greyscales is the maximum of both bars.
    TfrmVOILUT(const ToolTarget& target, int greyscales, int width, int centre, QWidget* parent = nullptr);
    ~TfrmVOILUT() override;
    static TfrmVOILUT* Current();
    QSlider* TrackBarVOI() const { return m_voi; }
    QSlider* TrackBarLUT() const { return m_lut; }
    // Maximum and position of a bar without running its change handler.
    void SetTrackBar(QSlider* bar, int maximum, int position);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Moved();
    ToolTarget m_target;
    QSlider* m_voi;
    QSlider* m_lut;
    bool FUpdating = false;
};

class TfrmEffectControls : public TToolWindow {
    Q_OBJECT
public:
    TfrmEffectControls(const ToolTarget& target, QWidget* parent = nullptr);
    // Presses the button of a type without telling the editor.
    void setEffectButton(TEffectType type);
    // Manual windowing needs more than 256 grey levels.
    void setGreyscales(int count);
    // The window width and centre; an open manual windowing window follows.
    void setVOI(int width);
    void setLUT(int centre);
    void setWindowWidthText(const QString& text);
    void setWindowCenterText(const QString& text);
    void setWindowModeText(const QString& text);
    QToolButton* EffectButton(TEffectType type) const;
    TEffectType Pressed() const;

private:
    void ShowVOILUT();
    ToolTarget m_target;
    QButtonGroup* m_group;
    QLabel* m_width;
    QLabel* m_centre;
    QLabel* m_mode;
    int m_greyscales = 256, m_voi = 0, m_lut = 0;
};

class TMagnifierForm : public TToolWindow {
    Q_OBJECT
public:
    TMagnifierForm(const ToolTarget& target, QWidget* parent = nullptr);
    TMagnifierImage* Image() const { return m_image; }
    // Centres the magnifier on the picture point under a point of the main view.
    void FollowMainView(QPoint displayPoint);
    void UpdateBitmap();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ToolTarget m_target;
    TMagnifierImage* m_image;
};

class TfrmViewPort : public TToolWindow {
    Q_OBJECT
public:
    TfrmViewPort(const ToolTarget& target, QWidget* parent = nullptr);
    TMagnifierImage* Image() const { return m_image; }
    // The main view's port in picture coordinates.
    void SetViewPortRect(const QRect& pictureRect);
    // Fits the whole picture and shows the main view's port.
    void UpdateBitmap();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint DrawnPoint(QPoint controlPoint) const;
    ToolTarget m_target;
    TMagnifierImage* m_image;
    QPoint MouseDownPos;
    bool m_dragging = false;
};

// Captions of the 32 built-in filters by number 1..32.
QString QuickFilterCaption(int number);

class TfrmEffectControls2 : public TToolWindow {
    Q_OBJECT
public:
    static constexpr std::array<int, 8> kSteps = {-10, -5, -3, -1, 1, 3, 5, 10};
    static constexpr std::array<int, 8> kDefaultFilters = {2, 3, 22, 23, 4, 10, 29, 5};

    TfrmEffectControls2(const ToolTarget& target, QWidget* parent = nullptr);
    QPushButton* BrightnessButton(int i) const { return m_brightness[i]; }
    QPushButton* ContrastButton(int i) const { return m_contrast[i]; }
    QPushButton* FilterButton(int i) const { return m_filters[i]; }
    int FilterNumber(int i) const { return m_numbers[i]; }
    // The choice of "Välj standardfilter" (number 1..32) or, with 0,
    // "Återställ till standard".
    void ChooseFilter(int button, int number);

private:
    void ApplyQuickFilter(int button);
    ToolTarget m_target;
    std::array<QPushButton*, 8> m_brightness{}, m_contrast{}, m_filters{};
    std::array<int, 8> m_numbers = kDefaultFilters;
};

class TfrmImageTools : public TToolWindow {
    Q_OBJECT
public:
    TfrmImageTools(const ToolTarget& target, QWidget* parent = nullptr);
    // Copies the editor's smooth flag, lens size and shape into the controls.
    void LoadSettings();
    QPushButton* Button(const QString& text) const;
    QCheckBox* Smooth() const { return m_smooth; }
    QCheckBox* Circle() const { return m_circle; }
    QSpinBox* LensSize() const { return m_size; }

private:
    ToolTarget m_target;
    QCheckBox* m_smooth;
    QCheckBox* m_circle;
    QSpinBox* m_size;
    bool m_loading = false;
};

} // namespace editor
