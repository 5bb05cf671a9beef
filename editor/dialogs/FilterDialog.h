#pragma once
// "Filter": the built-in and the user's own filters, the kernel editor and
// the multi-pass chains.

#include "editor/dialogs/EffectDialog.h"
#include "editor/effects/Filters.h"

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QTabWidget;

namespace editor {

// The kernel turned by eighths counter-clockwise: the ring at distance d
// from the centre moves d places, for the rings the size (1..3) covers.
effects::TEffectMatrix RotateKernel(const effects::TEffectMatrix& matrix, int size, int eighths);

// The folder of the user's filter files (per OS user; made when missing).
QString UserFilterFolder();
// Tests point it elsewhere; empty restores the default.
void SetUserFilterFolder(const QString& folder);

class TFilterCtrlForm : public TEffectDialog {
    Q_OBJECT
public:
    enum Page { FiltersPage = 0, DefinitionPage = 1, MultiPassPage = 2 };
    explicit TFilterCtrlForm(QWidget* parent = nullptr);
    QImage Compute(const QImage& src, const effects::Progress& progress) const override;

    // The filters every opening of the dialog starts from.
    static effects::TGraphicFilter& CurrentFilter();
    static effects::TMultiPassFilter& CurrentMultiPass();

    // Answers "Öppna filter..." and "Spara filter..." (empty: cancelled).
    void SetFilePrompt(std::function<QString(bool save)> prompt) { m_filePrompt = std::move(prompt); }
    void RefillUserFilters();
    void LoadUserFilter(const QString& fileName);
    void OpenFilter();
    void SaveFilter();

    QTabWidget* Pages() const { return m_pages; }
    QListWidget* StandardList() const { return m_standard; }
    QListWidget* UserList() const { return m_user; }
    QCheckBox* Channel(int i) const { return m_channels[i]; }
    QButtonGroup* ColourType() const { return m_colourType; }
    QButtonGroup* MatrixSize() const { return m_size; }
    QSpinBox* Cell(int column, int row) const { return m_grid[column][row]; }
    QCheckBox* MirrorTopBottom() const { return m_mirrorTB; }
    QCheckBox* MirrorLeftRight() const { return m_mirrorLR; }
    QPushButton* Direction(int tag) const { return m_direction[tag]; }
    QListWidget* Presets() const { return m_presets; }
    QComboBox* Passes() const { return m_passes; }
    QComboBox* PassFilter(int i) const { return m_passFilter[i]; }
    QComboBox* Arithmetic(int i) const { return m_arith[i]; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ChooseStandard(int row);
    void ShowFilter();
    void ReadGrid();
    void ShowMultiPass();
    void UpdateMirror();
    void UpdateChannelNames();
    effects::ChannelFlags Flags() const;
    int Size() const;
    void Preview();

    QTabWidget* m_pages;
    QListWidget* m_standard;
    QListWidget* m_user;
    QCheckBox* m_channels[3];
    QButtonGroup* m_colourType;
    QButtonGroup* m_size;
    QSpinBox* m_grid[7][7];
    QSpinBox* m_divisor;
    QSpinBox* m_bias;
    QLabel* m_name;
    QCheckBox* m_mirrorTB;
    QCheckBox* m_mirrorLR;
    QPushButton* m_direction[8];
    QListWidget* m_presets;
    QComboBox* m_passes;
    QComboBox* m_passFilter[4];
    QComboBox* m_arith[3];
    effects::TEffectMatrix m_rotationCopy{};
    bool m_updating = false;
    std::function<QString(bool save)> m_filePrompt;
};

} // namespace editor
