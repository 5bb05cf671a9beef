/*
 * Builds the "Filter" dialog: a page choosing built-in or user-file kernels with channel,
 * colour-type and direction controls, a 7x7 kernel editor, and a page of multi-pass chains, beside
 * a preview panel. The chosen kernel and chain live in two function-local statics, so edits
 * outlive the dialog and carry into its next opening. Controls write into those statics and then
 * call Preview, which leads to Compute; the current tab decides whether Compute runs the single
 * kernel or the chain. The grid shows the matrix transposed, and ReadGrid copies it back before a
 * kernel is applied or saved. The m_updating flag stops programmatic selection changes from
 * writing back into the statics.
 */
#include "editor/dialogs/FilterDialog.h"

#include "editor/dialogs/PreviewPanel.h"
#include "editor/effects/FilterFiles.h"
#include "toolkit/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace editor {

namespace {

// Empty until SetUserFilterFolder sets it; UserFilterFolder treats empty as "use the default
// location".
QString& FolderOverride()
{
    static QString folder;
    return folder;
}

// Matrix positions (row, column) of the ring at distance d, in the order an
// element travels when the kernel turns counter-clockwise.
std::vector<int> Ring(int d)
{
    // Indices are r * 7 + c, but ShowFilter shows element i at grid column i / 7, so on screen r
    // is the column. The walk starts at the top middle and goes left, down, right and up. For d =
    // 1 it visits (3,2) (2,2) (2,3) (2,4) (3,4) (4,4) (4,3) (4,2), which is 8 entries; each ring
    // has 8 * d.
    std::vector<int> ring;
    int r = 3, c = 3 - d;
    const auto add = [&] { ring.push_back(r * 7 + c); };
    add();
    while (r > 3 - d) {
        --r;
        add();
    }
    while (c < 3 + d) {
        ++c;
        add();
    }
    while (r < 3 + d) {
        ++r;
        add();
    }
    while (c > 3 - d) {
        --c;
        add();
    }
    // The last leg stops at row 4, one step before the start, so the start is not added twice.
    while (r > 4) {
        --r;
        add();
    }
    return ring;
}

} // namespace

effects::TEffectMatrix RotateKernel(const effects::TEffectMatrix& matrix, int size, int eighths)
{
    // Starting from a copy leaves the centre element and any ring beyond the size unchanged.
    effects::TEffectMatrix out = matrix;
    // The clamp makes a size below 1 turn only ring 1 and a size above 3 turn all three rings.
    for (int d = 1; d <= std::clamp(size, 1, 3); ++d) {
        const std::vector<int> ring = Ring(d);
        const int n = int(ring.size());
        // An eighth of a turn moves ring d by d places. For d = 2 and eighths = 3, n = 16 and
        // shift = 6. The double modulo keeps negative turns positive: for d = 1 and eighths = -1
        // the shift is 7.
        const int shift = ((d * eighths) % n + n) % n;
        // This reads from the untouched input, so no moved element overwrites one that has not
        // been moved yet.
        for (int i = 0; i < n; ++i)
            out[ring[(i + shift) % n]] = matrix[ring[i]];
    }
    return out;
}

QString UserFilterFolder()
{
    // With no override set, the folder is "Filter" under the platform's per-user application data
    // location.
    QString folder = FolderOverride();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Filter");
    // mkpath runs on every call, so callers can list or write the folder right away.
    QDir().mkpath(folder);
    return folder;
}

// An empty folder makes UserFilterFolder fall back to its default location.
void SetUserFilterFolder(const QString& folder) { FolderOverride() = folder; }

// There is one instance for the whole program, so every dialog shares and changes the same kernel.
effects::TGraphicFilter& TFilterCtrlForm::CurrentFilter()
{
    // An unnamed static filter of size 1 until the user picks one.
    static effects::TGraphicFilter filter = [] {
        effects::TGraphicFilter f;
        f.FilterType = effects::ftStatic;
        f.MatrixSize = effects::mx3;
        f.Divisor = 1;
        return f;
    }();
    return filter;
}

effects::TMultiPassFilter& TFilterCtrlForm::CurrentMultiPass()
{
    // Starts as a copy of the first built-in chain and persists across dialogs like CurrentFilter.
    static effects::TMultiPassFilter filter = effects::BuiltInMultiPassFilters().front();
    return filter;
}

TFilterCtrlForm::TFilterCtrlForm(QWidget* parent) : TEffectDialog(parent)
{
    setWindowTitle(Tr("Filter"));
    m_useProgressPanel = true;
    auto* row = new QHBoxLayout;
    Body()->addLayout(row);
    m_pages = new QTabWidget(this);
    // The stretch factors give the tabs twice the width of the preview panel added later.
    row->addWidget(m_pages, 2);

    // Linear and static filters.
    auto* first = new QWidget;
    auto* fl = new QGridLayout(first);
    fl->addWidget(new QLabel(Tr("Standard filter:"), first), 0, 0);
    m_standard = new QListWidget(first);
    for (const effects::TGraphicFilter& f : effects::BuiltInFilters())
        m_standard->addItem(f.FilterName);
    fl->addWidget(m_standard, 1, 0, 3, 1);
    fl->addWidget(new QLabel(Tr("Användardefinierade filter:"), first), 0, 1);
    m_user = new QListWidget(first);
    fl->addWidget(m_user, 1, 1);
    auto* channels = new QGroupBox(Tr("Utför på..."), first);
    auto* cl = new QVBoxLayout(channels);
    // UpdateChannelNames fills in the captions; these follow the colour type, and each click
    // previews again.
    for (int i = 0; i < 3; ++i) {
        m_channels[i] = new QCheckBox(channels);
        m_channels[i]->setChecked(true);
        cl->addWidget(m_channels[i]);
        connect(m_channels[i], &QCheckBox::clicked, this, &TFilterCtrlForm::Preview);
    }
    auto* intensity = new QCheckBox(Tr("Intensitet"), channels);
    intensity->setEnabled(false);
    cl->addWidget(intensity);
    fl->addWidget(channels, 2, 1);
    auto* types = new QGroupBox(Tr("Färgtyp"), first);
    auto* tl = new QHBoxLayout(types);
    m_colourType = new QButtonGroup(this);
    // Button ids 0, 1 and 2 follow the order RGB, HSV, HSL, which matches the rows of
    // UpdateChannelNames and the ColorType cast in Compute.
    int id = 0;
    for (const char* name : {"RGB", "HSV", "HSL"}) {
        auto* radio = new QRadioButton(QString::fromLatin1(name), types);
        m_colourType->addButton(radio, id++);
        tl->addWidget(radio);
    }
    m_colourType->button(0)->setChecked(true);
    fl->addWidget(types, 3, 1);
    auto* directions = new QGroupBox(Tr("Riktning:"), first);
    auto* dl = new QGridLayout(directions);
    // Tag 0 at the right, rising counter-clockwise.
    const QPoint places[8] = {{2, 1}, {2, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}};
    const char* arrows[8] = {"→", "↗", "↑", "↖", "←", "↙", "↓", "↘"};
    for (int tag = 0; tag < 8; ++tag) {
        m_direction[tag] = new QPushButton(QString::fromUtf8(arrows[tag]), directions);
        m_direction[tag]->setFixedSize(24, 24);
        m_direction[tag]->setAutoDefault(false);
        // Each place holds (x, y) = (column, row) in the 3x3 button grid, so tag 0 sits at the
        // right middle.
        dl->addWidget(m_direction[tag], places[tag].y(), places[tag].x());
        connect(m_direction[tag], &QPushButton::clicked, this, [this, tag] {
            // The rotation always starts from m_rotationCopy, not the current matrix, so a tag is
            // an absolute direction and clicks do not add up. Tag 0 restores the stored kernel,
            // and tag 2 turns it a quarter.
            CurrentFilter().Matrix = RotateKernel(m_rotationCopy, Size(), tag);
            ShowFilter();
            Preview();
        });
    }
    fl->addWidget(directions, 4, 0);
    auto* remove = new QPushButton(Tr("Radera"), first);
    auto* add = new QPushButton(Tr("Lägg till filter"), first);
    fl->addWidget(remove, 4, 1, Qt::AlignTop);
    fl->addWidget(add, 5, 1);
    m_pages->addTab(first, Tr("Linjära/Statiska"));

    // The kernel editor.
    auto* second = new QWidget;
    auto* sl = new QGridLayout(second);
    m_name = new QLabel(second);
    sl->addWidget(m_name, 0, 0, 1, 2);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    // Cells are stored as m_grid[column][row] and placed at (row r, column c). Hidden outer cells
    // are still created so that any size can be shown.
    for (int c = 0; c < 7; ++c)
        for (int r = 0; r < 7; ++r) {
            auto* cell = new QSpinBox(second);
            // Spin arrows are removed, and the wide range lets values be typed in freely.
            cell->setRange(-99999, 99999);
            cell->setButtonSymbols(QAbstractSpinBox::NoButtons);
            cell->setMinimumWidth(44);
            m_grid[c][r] = cell;
            grid->addWidget(cell, r, c);
        }
    sl->addLayout(grid, 1, 0, 1, 2);
    m_divisor = new QSpinBox(second);
    m_divisor->setRange(-99999, 99999);
    m_bias = new QSpinBox(second);
    m_bias->setRange(-99999, 99999);
    sl->addWidget(new QLabel(Tr("Divisor:"), second), 2, 0);
    sl->addWidget(m_divisor, 2, 1);
    sl->addWidget(new QLabel(Tr("Bias:"), second), 3, 0);
    sl->addWidget(m_bias, 3, 1);
    auto* sizes = new QGroupBox(Tr("Storlek på matris"), second);
    auto* szl = new QHBoxLayout(sizes);
    m_size = new QButtonGroup(this);
    // Button ids 1 to 3 are the size that Size() returns; the labels give 2s+1 cells per side:
    // 3x3, 5x5, 7x7.
    for (int s = 1; s <= 3; ++s) {
        auto* radio = new QRadioButton(QStringLiteral("%1x%1").arg(2 * s + 1), sizes);
        m_size->addButton(radio, s);
        szl->addWidget(radio);
    }
    m_size->button(1)->setChecked(true);
    sl->addWidget(sizes, 4, 0, 1, 2);
    m_mirrorTB = new QCheckBox(Tr("Spegelvänd, topp till botten"), second);
    m_mirrorLR = new QCheckBox(Tr("Spegelvänd, vänster till höger"), second);
    sl->addWidget(m_mirrorTB, 5, 0, 1, 2);
    sl->addWidget(m_mirrorLR, 6, 0, 1, 2);
    auto* onPreview = new QPushButton(Tr("Verkställ på förhandsvisning"), second);
    sl->addWidget(onPreview, 7, 0, 1, 2);
    m_pages->addTab(second, Tr("Filterdefinitioner"));

    // Multi-pass chains.
    auto* third = new QWidget;
    auto* ml = new QGridLayout(third);
    m_presets = new QListWidget(third);
    for (const effects::TMultiPassFilter& f : effects::BuiltInMultiPassFilters())
        m_presets->addItem(f.FilterName);
    ml->addWidget(m_presets, 0, 0, 1, 2);
    ml->addWidget(new QLabel(Tr("Nr of passes"), third), 1, 0);
    m_passes = new QComboBox(third);
    // Entry index i stands for i + 2 passes, as read in ShowMultiPass and Compute.
    m_passes->addItems({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    ml->addWidget(m_passes, 1, 1);
    QStringList names;
    for (const effects::TGraphicFilter& f : effects::BuiltInFilters())
        names << f.FilterName;
    // The index of the chosen entry, 0 to 10, is stored as the chain's function, which is why
    // ShowMultiPass accepts values up to 10.
    const QStringList functions = {"None",    "Add",      "Substract", "Multiply",  "Divide", "Darkest",
                                   "Lightest", "Difference", "Binary Or", "Binary And", "Average"};
    for (int i = 0; i < 4; ++i) {
        m_passFilter[i] = new QComboBox(third);
        m_passFilter[i]->addItems(names);
        ml->addWidget(new QLabel(QStringLiteral("Filter %1").arg(i + 1), third), 2 + 2 * i, 0);
        ml->addWidget(m_passFilter[i], 2 + 2 * i, 1);
        // Index -1 occurs when the combo has no selection. m_updating blocks the writes that
        // ShowMultiPass triggers while it sets the combos.
        connect(m_passFilter[i], &QComboBox::currentIndexChanged, this, [this, i](int index) {
            if (m_updating || index < 0)
                return;
            CurrentMultiPass().Filters[i] = index;
            Preview();
        });
        // There is only one arithmetic step between two consecutive passes, so four passes use
        // three of them.
        if (i < 3) {
            m_arith[i] = new QComboBox(third);
            m_arith[i]->addItems(functions);
            ml->addWidget(new QLabel(Tr("Aritmetik %1").arg(i + 1), third), 3 + 2 * i, 0);
            ml->addWidget(m_arith[i], 3 + 2 * i, 1);
            connect(m_arith[i], &QComboBox::currentIndexChanged, this, [this, i](int index) {
                if (m_updating || index < 0)
                    return;
                CurrentMultiPass().Functions[i] = uint8_t(index);
                Preview();
            });
        }
    }
    m_pages->addTab(third, Tr("Multipass"));

    m_panel = new TPreviewPanel(this);
    m_panel->setMinimumSize(200, 300);
    row->addWidget(m_panel, 1);
    connect(m_panel, &TPreviewPanel::OrgPosChanged, this, &TFilterCtrlForm::Preview);

    connect(AddButton(Tr("Öppna filter...")), &QPushButton::clicked, this, &TFilterCtrlForm::OpenFilter);
    connect(AddButton(Tr("Spara filter...")), &QPushButton::clicked, this, &TFilterCtrlForm::SaveFilter);

    // The guard skips the constructor's setCurrentRow(0), so the kernel kept from an earlier
    // opening is not replaced.
    connect(m_standard, &QListWidget::currentRowChanged, this, [this](int r) {
        if (!m_updating)
            ChooseStandard(r);
    });
    // A click re-applies the row even when currentRowChanged does not fire, for example after a
    // user filter replaced the kernel.
    connect(m_standard, &QListWidget::itemClicked, this, [this] { ChooseStandard(m_standard->currentRow()); });
    connect(m_user, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The list shows bare file names, so the path is rebuilt from the user folder.
        LoadUserFilter(QDir(UserFilterFolder()).filePath(item->text()));
    });
    connect(m_colourType, &QButtonGroup::idClicked, this, [this] {
        UpdateChannelNames();
        Preview();
    });
    connect(m_size, &QButtonGroup::idClicked, this, [this] {
        ShowFilter();
        Preview();
    });
    connect(m_mirrorTB, &QCheckBox::toggled, this, &TFilterCtrlForm::UpdateMirror);
    connect(m_mirrorLR, &QCheckBox::toggled, this, &TFilterCtrlForm::UpdateMirror);
    // This copies the edited grid into the kernel and marks it linear before the preview is run.
    connect(onPreview, &QPushButton::clicked, this, [this] {
        ReadGrid();
        CurrentFilter().FilterType = effects::ftLinear;
        Preview();
    });
    connect(add, &QPushButton::clicked, this, [this] { m_pages->setCurrentIndex(DefinitionPage); });
    connect(remove, &QPushButton::clicked, this, [this] {
        QListWidgetItem* item = m_user->currentItem();
        if (!item)
            return;
        if (toolkit::AskYesNo(Tr("Radera filtret ") + item->text()) != toolkit::mrYes)
            return;
        // After deleting, the list is rebuilt from the folder rather than by removing the item.
        QFile::remove(QDir(UserFilterFolder()).filePath(item->text()));
        RefillUserFilters();
    });
    // The bounds check also covers -1, which is sent when the list loses its current row.
    connect(m_presets, &QListWidget::currentRowChanged, this, [this](int r) {
        if (r < 0 || r >= int(effects::BuiltInMultiPassFilters().size()))
            return;
        CurrentMultiPass() = effects::BuiltInMultiPassFilters()[r];
        ShowMultiPass();
        Preview();
    });
    connect(m_passes, &QComboBox::currentIndexChanged, this, [this] {
        ShowMultiPass();
        Preview();
    });
    // Compute picks its work by the current tab, so every tab change previews again. The user list
    // is refreshed on return to the filter page.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == FiltersPage)
            RefillUserFilters();
        Preview();
    });

    UpdateChannelNames();
    // The direction buttons rotate from this copy of the kernel that carries over from earlier
    // openings.
    m_rotationCopy = CurrentFilter().Matrix;
    // Highlights the first built-in filter without loading it.
    m_updating = true;
    m_standard->setCurrentRow(0);
    m_updating = false;
    ShowFilter();
    ShowMultiPass();
    RefillUserFilters();
}

void TFilterCtrlForm::showEvent(QShowEvent* event)
{
    TEffectDialog::showEvent(event);
    // The whole picture, previewing the filter the dialog starts with.
    m_panel->MaxiMizePicture();
}

void TFilterCtrlForm::UpdateChannelNames()
{
    static const char* names[3][3] = {
        {"Red", "Green", "Blue"}, {"Hue", "Saturation", "Value"}, {"Hue", "Saturation", "Luminance"}};
    // checkedId() is -1 when no button is checked; that case falls back to the RGB names.
    const int type = std::max(0, m_colourType->checkedId());
    for (int i = 0; i < 3; ++i)
        m_channels[i]->setText(Tr(names[type][i]));
}

effects::ChannelFlags TFilterCtrlForm::Flags() const
{
    return {m_channels[0]->isChecked(), m_channels[1]->isChecked(), m_channels[2]->isChecked()};
}

// A missing checked button (-1) counts as size 1.
int TFilterCtrlForm::Size() const { return std::max(1, m_size->checkedId()); }

void TFilterCtrlForm::ChooseStandard(int row)
{
    if (row < 0 || row >= int(effects::BuiltInFilters().size()))
        return;
    CurrentFilter() = effects::BuiltInFilters()[row];
    const int size = CurrentFilter().MatrixSize;
    // A stored size outside 1 to 3 selects 3x3.
    m_size->button(size >= 1 && size <= 3 ? size : 1)->setChecked(true);
    // A newly chosen kernel becomes the new baseline for the direction buttons.
    m_rotationCopy = CurrentFilter().Matrix;
    ShowFilter();
    Preview();
}

void TFilterCtrlForm::ShowFilter()
{
    const effects::TGraphicFilter& f = CurrentFilter();
    m_name->setText(f.FilterName);
    const int size = Size();
    m_updating = true;
    for (int c = 0; c < 7; ++c)
        for (int r = 0; r < 7; ++r) {
            // Shown transposed: grid column c, row r is element c * 7 + r.
            m_grid[c][r]->setValue(f.Matrix[c * 7 + r]);
            // Only cells within size steps of the centre in both directions are shown; size 1
            // shows columns and rows 2 to 4.
            m_grid[c][r]->setVisible(std::abs(c - 3) <= size && std::abs(r - 3) <= size);
        }
    m_divisor->setValue(f.Divisor);
    m_bias->setValue(f.Bias);
    m_updating = false;
    // Only linear kernels can be edited on the definition page.
    m_pages->setTabEnabled(DefinitionPage, f.FilterType == effects::ftLinear);
    // This applies the mirror settings again, because the loaded values may break the symmetry.
    UpdateMirror();
}

void TFilterCtrlForm::UpdateMirror()
{
    const bool tb = m_mirrorTB->isChecked(), lr = m_mirrorLR->isChecked();
    for (int c = 0; c < 7; ++c)
        for (int r = 0; r < 7; ++r) {
            // Mirrored cells copy from the opposite side: columns 4 to 6 take columns 2 to 0, and
            // rows likewise, so (5,1) with both set reads (1,1). A source cell is never mirrored
            // itself, so the order of the loop does not matter.
            const int sc = lr && c >= 4 ? 6 - c : c;
            const int sr = tb && r >= 4 ? 6 - r : r;
            const bool mirrored = sc != c || sr != r;
            if (mirrored)
                m_grid[c][r]->setValue(m_grid[sc][sr]->value());
            // Mirrored cells are read-only, so each value is edited in one place only.
            m_grid[c][r]->setEnabled(!mirrored);
        }
}

void TFilterCtrlForm::ReadGrid()
{
    // Mirroring first makes the copied cells agree with their sources before they are read.
    UpdateMirror();
    effects::TGraphicFilter& f = CurrentFilter();
    for (int c = 0; c < 7; ++c)
        for (int r = 0; r < 7; ++r)
            f.Matrix[c * 7 + r] = m_grid[c][r]->value();
    f.Divisor = m_divisor->value();
    f.Bias = m_bias->value();
    f.MatrixSize = effects::TMatrixSize(Size());
}

void TFilterCtrlForm::ShowMultiPass()
{
    const effects::TMultiPassFilter& f = CurrentMultiPass();
    // The combo index 0 to 2 stands for 2 to 4 passes.
    const int passes = m_passes->currentIndex() + 2;
    m_updating = true;
    for (int i = 0; i < 4; ++i) {
        // A stored filter index outside the list shows the first filter instead.
        m_passFilter[i]->setCurrentIndex(f.Filters[i] >= 0 && f.Filters[i] < m_passFilter[i]->count() ? f.Filters[i] : 0);
        // For 3 passes, filters 0 to 2 and arithmetic steps 0 and 1 stay enabled.
        m_passFilter[i]->setEnabled(i < passes);
        if (i < 3) {
            m_arith[i]->setCurrentIndex(f.Functions[i] <= 10 ? f.Functions[i] : 0);
            m_arith[i]->setEnabled(i < passes - 1);
        }
    }
    m_updating = false;
}

void TFilterCtrlForm::RefillUserFilters()
{
    m_user->clear();
    try {
        const QDir folder(UserFilterFolder());
        // Linear files are listed first and multi-pass files after them, each group sorted by
        // name, not merged.
        m_user->addItems(folder.entryList({QStringLiteral("*.flf")}, QDir::Files, QDir::Name));
        m_user->addItems(folder.entryList({QStringLiteral("*.fmf")}, QDir::Files, QDir::Name));
    } catch (const std::exception& e) {
        toolkit::ShowError(Tr("Det gick inte att fylla på filterlistan!") + "\r\r" + QString::fromLocal8Bit(e.what()));
    }
}

void TFilterCtrlForm::LoadUserFilter(const QString& fileName)
{
    // The suffix comparison ignores case, so "EDGE.FLF" loads as a linear filter.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    try {
        if (ext == QStringLiteral("flf")) {
            // Loading goes into a copy of the current filter, and the result replaces the shared
            // filter only if loading does not throw.
            effects::TGraphicFilter loaded = CurrentFilter();
            effects::LoadLinearFilter(fileName, loaded);
            CurrentFilter() = loaded;
            m_rotationCopy = loaded.Matrix;
            const int size = loaded.MatrixSize;
            m_size->button(size >= 1 && size <= 3 ? size : 1)->setChecked(true);
            ShowFilter();
            // Switching tabs previews only when the tab actually changes; the Preview call below
            // covers the other case.
            m_pages->setCurrentIndex(DefinitionPage);
        } else if (ext == QStringLiteral("fmf")) {
            effects::TMultiPassFilter loaded = CurrentMultiPass();
            effects::LoadMultiPassFilter(fileName, loaded);
            CurrentMultiPass() = loaded;
            ShowMultiPass();
            m_pages->setCurrentIndex(MultiPassPage);
        } else {
            toolkit::ShowError(Tr("Felaktig filter fil!"));
            return;
        }
    } catch (const std::exception& e) {
        toolkit::ShowError(QString::fromLocal8Bit(e.what()));
        return;
    }
    Preview();
}

void TFilterCtrlForm::OpenFilter()
{
    // A prompt set through SetFilePrompt replaces the file dialog; an empty answer means cancel.
    const QString name = m_filePrompt ? m_filePrompt(false)
                                      : QFileDialog::getOpenFileName(this, Tr("Öppna filter..."), UserFilterFolder(),
                                                                     QStringLiteral("Linear Filter (*.flf);;Multipass Filter (*.fmf)"));
    if (!name.isEmpty())
        LoadUserFilter(name);
}

void TFilterCtrlForm::SaveFilter()
{
    QString name = m_filePrompt ? m_filePrompt(true)
                                : QFileDialog::getSaveFileName(this, Tr("Spara filter..."), UserFilterFolder(),
                                                               QStringLiteral("Linear Filter (*.flf);;Multipass Filter (*.fmf)"));
    if (name.isEmpty())
        return;
    // A name without a suffix is saved as linear: "edge" becomes "edge.flf". Any other suffix is
    // rejected below.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".flf");
    const QString ext = QFileInfo(name).suffix().toLower();
    try {
        if (ext == QStringLiteral("flf")) {
            // Reading the grid first saves edits that have not yet been applied on the preview.
            ReadGrid();
            effects::SaveLinearFilter(name, CurrentFilter());
        } else if (ext == QStringLiteral("fmf")) {
            effects::SaveMultiPassFilter(name, CurrentMultiPass());
        } else {
            toolkit::ShowError(Tr("Felaktig filter fil!"));
            return;
        }
    } catch (const std::exception& e) {
        toolkit::ShowError(QString::fromLocal8Bit(e.what()));
        return;
    }
    RefillUserFilters();
}

void TFilterCtrlForm::Preview() { RefreshPreview(); }

QImage TFilterCtrlForm::Compute(const QImage& src, const effects::Progress& progress) const
{
    QImage dst;
    const auto type = effects::ColorType(std::max(0, m_colourType->checkedId()));
    // Both the filter page and the definition page apply the single kernel, using the size radio
    // buttons rather than the filter's own MatrixSize.
    if (m_pages->currentIndex() == MultiPassPage)
        effects::MultiPassFilter(src, dst, CurrentMultiPass(), m_passes->currentIndex() + 2, type, Flags(), progress);
    else
        effects::ApplyFilter(src, dst, CurrentFilter(), Size(), type, Flags(), progress);
    return dst;
}

} // namespace editor
