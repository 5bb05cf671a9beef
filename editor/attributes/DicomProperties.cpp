/*
 * Implements the attribute window for a DICOM image. TDicomProperty is one row: a caption and a
 * collapse button over either an editable combo or, for long text VRs, a memo. TDicomProperties
 * has three tabs: User Edit rows built from the journal's configuration or the fallback, checkable
 * categories, and View All rows filled on the first visit. It also holds the transfer syntax, save
 * target, DPI and zoom, and a frame player. SetImage rebuilds everything under FUpdating, which
 * silences change notifications. UpdateImageProperties checks every value before writing any.
 */
#include "editor/attributes/DicomProperties.h"

#include "dicom/DicomImageData.h"
#include "dicom/Identifiers.h"
#include "dicom/TransferSyntax.h"
#include "editor/attributes/Calibration.h"
#include "editor/attributes/ValueCheck.h"
#include "images/ImageHandler.h"
#include "toolkit/Dialogs.h"
#include "toolkit/core/Settings.h"
#include "toolkit/db/DropdownCombo.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace editor {

namespace {

// The section that DefaultTab, the last chosen tab, is read from and written to.
constexpr const char* kPageSection = "DICOMProperyEditor";

QString T(const char* text)
{
    return toolkit::Translate(QString::fromUtf8(text));
}

// These packed tags are used with GetValueByTag and SetValueByTag by the resolution code.
constexpr quint32 kPixelSpacing = dicom::PackTag(0x0028, 0x0030);
constexpr quint32 kImagerPixelSpacing = dicom::PackTag(0x0018, 0x1164);
constexpr quint32 kZoomFactor = dicom::PackTag(0x0028, 0x0031);
constexpr quint32 kImageComments = dicom::PackTag(0x0020, 0x4000);

} // namespace

TDicomProperty::TDicomProperty(int group, int element, QWidget* parent)
    : QWidget(parent), m_group(group), m_item(element)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 4, 2);
    layout->setSpacing(1);
    auto* top = new QHBoxLayout;
    m_expand = new QToolButton(this);
    m_expand->setFixedSize(14, 14);
    m_expand->setText(QStringLiteral("-"));
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    top->addWidget(m_expand);
    top->addWidget(m_label, 1);
    layout->addLayout(top);
    m_combo = new QComboBox(this);
    // NoInsert keeps typed text from being added to the row's proposals.
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setFrame(false);
    layout->addWidget(m_combo);
    connect(m_expand, &QToolButton::clicked, this, [this] { SetExpanded(!m_expanded); });
    // Changes made by code emit this too. TDicomProperties ignores them while FUpdating is set.
    connect(m_combo, &QComboBox::currentTextChanged, this, &TDicomProperty::changed);
}

QString TDicomProperty::Caption() const { return m_label->text(); }
void TDicomProperty::SetCaption(const QString& caption) { m_label->setText(caption); }

QString TDicomProperty::InputValue() const
{
    if (!m_memo)
        return m_combo->currentText();
    // The memo shows CR and CR LF as its own line breaks; an unchanged text
    // keeps the stored ones.
    const QString text = m_memo->toPlainText();
    // A stored "a\r\nb" shows as "a\nb". Left unchanged, the stored text comes back as it was;
    // edited to "a\nc", it returns as "a\r\nc".
    if (text == QString(m_memoValue).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n'))
        return m_memoValue;
    return QString(text).replace(u'\n', QLatin1String("\r\n"));
}

void TDicomProperty::SetInputValue(const QString& value)
{
    if (m_memo) {
        m_memoValue = value;
        m_memo->setPlainText(value);
    } else if (m_readOnly) {
        m_combo->clear();
        m_combo->addItem(value);
    } else {
        m_combo->setEditText(value);
    }
}

void TDicomProperty::SetInputType(DicomInputType type)
{
    m_type = type;
    // The memo is made only once and only for Memo. Other types just record m_type.
    if (type != DicomInputType::Memo || m_memo)
        return;
    // The combo's text moves into the memo, and the combo stays hidden from then on.
    const QString value = m_combo->currentText();
    m_memo = new QPlainTextEdit(this);
    m_memo->setFixedHeight(80);
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_memo->setReadOnly(m_readOnly);
    m_memo->setVisible(m_expanded);
    SetInputValue(value);
    layout()->addWidget(m_memo);
    m_combo->hide();
    connect(m_memo, &QPlainTextEdit::textChanged, this, &TDicomProperty::changed);
}

void TDicomProperty::SetInputReadOnly(bool readOnly)
{
    // The value is read under the old mode, since InputValue and SetInputValue depend on
    // m_readOnly and setEditable may change the text.
    const QString value = InputValue();
    m_readOnly = readOnly;
    m_combo->setEditable(!readOnly);
    if (m_memo)
        m_memo->setReadOnly(readOnly);
    // A read-only combo holds its value as its only entry.
    SetInputValue(value);
}

QStringList TDicomProperty::DefaultValues() const
{
    QStringList out;
    for (int i = 0; i < m_combo->count(); ++i)
        out << m_combo->itemText(i);
    return out;
}

void TDicomProperty::SetDefaultValues(const QStringList& values)
{
    // clear() also drops the edit text, so the value is kept and set again.
    const QString value = InputValue();
    m_combo->clear();
    m_combo->addItems(values);
    SetInputValue(value);
}

void TDicomProperty::SetExpanded(bool expanded)
{
    m_expanded = expanded;
    m_expand->setText(expanded ? QStringLiteral("-") : QStringLiteral("+"));
    (m_memo ? static_cast<QWidget*>(m_memo) : m_combo)->setVisible(expanded);
}

TDicomProperties::TDicomProperties(QWidget* parent) : images::TPropEditForm(parent)
{
    setWindowTitle(T("Attribut"));
    setObjectName(QStringLiteral("TDicomProperties"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    BuildPages();
    layout->addWidget(m_pages, 1);
    BuildLowerPanel(layout);
    connect(&m_timer, &QTimer::timeout, this, &TDicomProperties::StepFrame);
}

TDicomProperties::~TDicomProperties() = default;

void TDicomProperties::BuildPages()
{
    m_pages = new QTabWidget(this);
    // Each page's layout ends with a stretch. Rows are inserted before it, and Clear removes
    // everything except that last item.
    const auto scrolled = [this](QVBoxLayout*& rows) {
        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        auto* inner = new QWidget;
        rows = new QVBoxLayout(inner);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        rows->addStretch(1);
        area->setWidget(inner);
        return area;
    };
    m_userPage = scrolled(m_userRows);
    m_viewAllPage = scrolled(m_viewAllRows);
    m_categoryPage = new QWidget;
    auto* categoryLayout = new QVBoxLayout(m_categoryPage);
    categoryLayout->setContentsMargins(0, 0, 0, 0);
    m_categories = new QListWidget(m_categoryPage);
    categoryLayout->addWidget(m_categories);
    for (QWidget* page : {m_userPage, m_viewAllPage}) {
        page->setContextMenuPolicy(Qt::ActionsContextMenu);
        for (const bool expand : {true, false}) {
            auto* action = new QAction(expand ? T("Expand all") : T("Collapse all"), page);
            // findChildren searches recursively, so the action reaches rows inside the scroll
            // area's inner widget.
            connect(action, &QAction::triggered, this, [page, expand] {
                for (auto* row : page->findChildren<TDicomProperty*>())
                    row->SetExpanded(expand);
            });
            page->addAction(action);
        }
    }
    m_pages->addTab(m_userPage, T("User Edit"));
    m_pages->addTab(m_categoryPage, T("Kategorier"));
    m_pages->addTab(m_viewAllPage, T("View All"));
    connect(m_pages, &QTabWidget::currentChanged, this, &TDicomProperties::PageChanged);
    connect(m_categories, &QListWidget::itemChanged, this, [this] {
        if (!FUpdating)
            DoOnChange();
    });
}

void TDicomProperties::BuildLowerPanel(QVBoxLayout* layout)
{
    auto* form = new QFormLayout;
    m_syntax = new QComboBox(this);
    // The items run from -1 to 30, so a combo index is the syntax code plus 1. SetImage and
    // SyntaxChosen convert with that offset.
    for (int code = -1; code <= 30; ++code)
        m_syntax->addItem(QString::fromLatin1(dicom::TransferSyntaxCodeName(code)));
    form->addRow(T("Transfersyntax:"), m_syntax);
    connect(m_syntax, &QComboBox::currentIndexChanged, this, &TDicomProperties::SyntaxChosen);

    m_targetLabel = new QLabel(T("Spara till följande DicomServer:"), this);
    m_targets = new QComboBox(this);
    form->addRow(m_targetLabel);
    form->addRow(m_targets);
    connect(m_targets, &QComboBox::currentIndexChanged, this, &TDicomProperties::SaveTargetChosen);

    auto* resolution = new QHBoxLayout;
    m_dpi = new QLineEdit(this);
    // Only 1 to 1000000 can be typed. DpiEdited turns the value into Pixel Spacing when editing
    // ends.
    m_dpi->setValidator(new QIntValidator(1, 1000000, m_dpi));
    m_zoom = new QLineEdit(this);
    resolution->addWidget(new QLabel(T("DPI:"), this));
    resolution->addWidget(m_dpi);
    resolution->addWidget(new QLabel(T("Zoom:"), this));
    resolution->addWidget(m_zoom);
    form->addRow(resolution);
    connect(m_dpi, &QLineEdit::editingFinished, this, &TDicomProperties::DpiEdited);
    connect(m_zoom, &QLineEdit::editingFinished, this, &TDicomProperties::ZoomEdited);
    layout->addLayout(form);

    m_framePanel = new QWidget(this);
    auto* frames = new QHBoxLayout(m_framePanel);
    frames->setContentsMargins(0, 0, 0, 0);
    frames->addWidget(new QLabel(T("Lager:"), m_framePanel));
    m_slider = new QSlider(Qt::Horizontal, m_framePanel);
    frames->addWidget(m_slider, 1);
    const struct {
        const char* text;
        const char* hint;
        PlayMode mode;
    } buttons[] = {{"▶", "Spela upp video", PlayMode::Forward},
                   {"⏸", "Pausa video", PlayMode::Stopped},
                   {"◀", "Spela baklänges", PlayMode::Backward},
                   {"↔", "Spela fram och tillbaka", PlayMode::PingPongForward}};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QToolButton(m_framePanel);
        m_buttons[i]->setText(QString::fromUtf8(buttons[i].text));
        m_buttons[i]->setToolTip(T(buttons[i].hint));
        const PlayMode mode = buttons[i].mode;
        connect(m_buttons[i], &QToolButton::clicked, this, [this, mode] { Play(mode); });
        frames->addWidget(m_buttons[i]);
    }
    m_frameTime = new QSpinBox(m_framePanel);
    m_frameTime->setRange(kMinFrameTimeMs, kMaxFrameTimeMs);
    m_frameTime->setSuffix(QStringLiteral(" ms"));
    frames->addWidget(m_frameTime);
    connect(m_slider, &QSlider::valueChanged, this, &TDicomProperties::FrameChosen);
    // The timer follows the spin box, clamped by ClampFrameTime, while a playback runs.
    connect(m_frameTime, &QSpinBox::valueChanged, this,
            [this](int ms) { m_timer.setInterval(ClampFrameTime(ms)); });
    m_framePanel->hide();
    layout->addWidget(m_framePanel);
}

QToolButton* TDicomProperties::PlayerButton(PlayMode mode) const
{
    // The order matches the buttons array. Every other mode, ping-pong backward included, maps to
    // the last button.
    switch (mode) {
    case PlayMode::Forward:
        return m_buttons[0];
    case PlayMode::Stopped:
        return m_buttons[1];
    case PlayMode::Backward:
        return m_buttons[2];
    default:
        return m_buttons[3];
    }
}

void TDicomProperties::DoOnChange()
{
    // The callback runs only when one is set.
    if (OnChange())
        OnChange()();
}

void TDicomProperties::Message(const QString& text) const
{
    toolkit::ShowError(text);
}

void TDicomProperties::SetSaveTargets(std::vector<SaveTarget> targets, int defaultUniktnr)
{
    m_saveTargets = std::move(targets);
    m_defaultTarget = defaultUniktnr;
}

void TDicomProperties::Clear()
{
    m_timer.stop();
    m_mode = PlayMode::Stopped;
    for (QVBoxLayout* rows : {m_userRows, m_viewAllRows}) {
        // count() > 1 keeps the trailing stretch. Each row widget is deleted together with its
        // layout item.
        while (rows->count() > 1) {
            QLayoutItem* item = rows->takeAt(0);
            delete item->widget();
            delete item;
        }
    }
    // View All is rebuilt on its next visit.
    m_viewAllFilled = false;
    m_categories->clear();
}

std::vector<TDicomProperty*> TDicomProperties::UserRows() const
{
    const auto rows = m_userPage->findChildren<TDicomProperty*>();
    return {rows.begin(), rows.end()};
}

std::vector<TDicomProperty*> TDicomProperties::ViewAllRows() const
{
    const auto rows = m_viewAllPage->findChildren<TDicomProperty*>();
    return {rows.begin(), rows.end()};
}

TDicomProperty* TDicomProperties::UserRow(int group, int element) const
{
    for (TDicomProperty* row : UserRows())
        if (row->GroupId() == group && row->ItemId() == element)
            return row;
    return nullptr;
}

void TDicomProperties::SetImage(images::KxImageData* image)
{
    FUpdating = true;
    Clear();
    // A non-DICOM image disables the window and leaves it empty.
    m_image = dynamic_cast<dicom::DicomImageData*>(image);
    setEnabled(m_image != nullptr);
    if (m_image == nullptr) {
        FUpdating = false;
        return;
    }
    IDicomDataSet& data = *m_image->DataSet();

    m_targets->clear();
    // The first target is the default, unless one whose handler uniktnr equals m_defaultTarget is
    // found. With no targets the index is -1, and UpdateImageProperties then refuses to save.
    int chosen = m_saveTargets.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_saveTargets.size(); ++i) {
        const SaveTarget& target = m_saveTargets[i];
        m_targets->addItem(target.handler->servernamn + QStringLiteral(": ") + target.location);
        if (target.handler->uniktnr == m_defaultTarget)
            chosen = int(i);
    }
    m_targets->setCurrentIndex(chosen);
    m_targetLabel->setText(m_image->Handler()
                               ? T("Spara till: (Hämtad från") + QStringLiteral(": ") + m_image->Handler()->servernamn + u')'
                               : T("Spara till följande DicomServer:"));

    // Clamping to -1..30 and adding 1 keeps the index inside the combo's 32 items.
    m_syntax->setCurrentIndex(std::clamp(m_image->FPD_TransferSyntax, -1, 30) + 1);

    // The count is capped at 2^30 so it fits an int. The player is shown only for two or more
    // frames.
    m_frameCount = int(std::min<unsigned>(data.FrameCount(), 1u << 30));
    const bool frames = m_frameCount - 1 >= 1;
    m_slider->setRange(0, frames ? m_frameCount - 1 : 0);
    m_slider->setValue(0);
    // The Frame Time attribute (0018,1063) sets the spin box and the timer's interval.
    m_frameTime->setValue(FrameTimeFromAttribute(data.GetValue(0x0018, 0x1063)));
    m_timer.setInterval(m_frameTime->value());
    m_framePanel->setVisible(frames);

    ShowResolution();

    if (m_loadAnnotations && data.TagHasValue(dicom::PackTag(0x0042, 0x0011))) {
        QByteArray stored = data.GetByteArray(0x0042, 0x0011);
        // One trailing NUL is dropped before the stored annotations are passed on.
        if (stored.endsWith('\0'))
            stored.chop(1);
        m_loadAnnotations(stored);
    }

    // Without a journal (a picture opened on its own) the window shows the
    // standard rows and no categories.
    const bool journal = m_db.isOpen();
    QString error;
    std::optional<std::vector<TagRow>> rows;
    if (journal) {
        // Rows are chosen by the image's Modality (0008,0060), trimmed.
        rows = QueryTagRows(m_db, data.GetValue(0x0008, 0x0060).trimmed(), &error);
        if (!rows)
            Message(T("Det gick inte att läsa attributraderna!") + QStringLiteral("\r\r") + error);
    }
    // The fallback also applies when the query fails or configures no rows.
    if (!rows || rows->empty())
        rows = FallbackRows();
    for (const TagRow& row : *rows)
        AddRow(row.group, row.element, row.defaultValue, row.editable);

    if (journal) {
        if (const auto categories = QueryCategories(m_db, &error)) {
            for (const Category& c : *categories) {
                auto* item = new QListWidgetItem(c.name, m_categories);
                item->setData(Qt::UserRole, c.katnr);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
        } else {
            Message(T("Det gick inte att läsa kategorierna!") + QStringLiteral("\r\r") + error);
        }
    }
    // Ticks the categories named in Image Comments. Names missing from the list are added ticked,
    // so with no journal each line becomes a category.
    TickCategories(data.GetValue(0x0020, 0x4000), true);

    // The stored tab is clamped to the existing tabs. PageChanged runs after FUpdating is cleared,
    // so it writes the setting and fills View All when that tab is current.
    const int page = QString::fromStdString(toolkit::ReadSettingOrDefault(kPageSection, "DefaultTab", "0")).toInt();
    m_pages->setCurrentIndex(std::clamp(page, 0, m_pages->count() - 1));
    FUpdating = false;
    PageChanged(m_pages->currentIndex());
}

TDicomProperty* TDicomProperties::AddRow(int group, int element, const QString& defaultValue, bool editable)
{
    IDicomDataSet& data = *m_image->DataSet();
    auto* row = new TDicomProperty(group, element);
    // The row is inserted before the trailing stretch.
    m_userRows->insertWidget(m_userRows->count() - 1, row);
    QString name = data.GetName(group, element);
    // A tag the dictionary cannot name gets a decimal "group,element" caption and the expanded
    // default: 0x0009,0x0010 shows "9,16".
    if (name.isEmpty() || name.startsWith(QLatin1String("Unknown Tag")))
        name.clear();
    const QString expanded = ExpandDefault(defaultValue, QDateTime::currentDateTime(), QLocale(), m_clinic);
    if (name.isEmpty()) {
        row->SetCaption(QString::number(group) + u',' + QString::number(element));
        row->SetInputValue(expanded);
    } else {
        row->SetCaption(name);
        // A named tag shows the image's value when it has one or when the default names a
        // drop-down with "{". Otherwise it shows the expanded default.
        const bool fromImage = data.TagHasValue(dicom::PackTag(group, element)) || defaultValue.contains(u'{');
        row->SetInputValue(fromImage ? data.GetValue(group, element) : expanded);
    }
    row->SetInputType(InputTypeForVr(data.GetVR(group, element)));

    QString error;
    // The (0008,0068) proposals are fixed; the other lists need an open journal.
    if (group == 0x0008 && element == 0x0068) {
        row->SetDefaultValues({QStringLiteral("FOR PROCESSING"), QStringLiteral("FOR PRESENTATION")});
    } else if (m_db.isOpen()) {
        if (group == 0x0008 && element == 0x0060) {
            if (const auto modalities = QueryModalities(m_db, &error))
                row->SetDefaultValues(*modalities);
        } else if (group == 0x0008 && element == 0x0016) {
            if (const auto classes = QuerySopClassProposals(m_db, &error))
                row->SetDefaultValues(*classes);
        } else if (const auto dropdown = DropdownGroupOfDefault(defaultValue)) {
            // The value is kept around the filling and then set again.
            const QString value = row->InputValue();
            toolkit::FillComboFromDropdowns(row->ComboBox(), *dropdown);
            row->SetInputValue(value);
        }
    }
    // Set after the proposals. For a read-only row, SetInputValue leaves the value as the combo's
    // only item.
    row->SetInputReadOnly(!editable);
    connect(row, &TDicomProperty::changed, this, [this] {
        if (!FUpdating)
            DoOnChange();
    });
    return row;
}

void TDicomProperties::FillViewAll()
{
    // Filled once per image; Clear resets the flag.
    if (m_viewAllFilled || m_image == nullptr)
        return;
    m_viewAllFilled = true;
    // The caller's FUpdating is restored rather than cleared, so nested use keeps its state.
    const bool updating = FUpdating;
    FUpdating = true;
    for (const dicom::DicomAttribute& item : m_image->DataSet()->GetAllAttributes()) {
        auto* row = new TDicomProperty(item.Group, item.Element);
        m_viewAllRows->insertWidget(m_viewAllRows->count() - 1, row);
        row->SetCaption(item.Name.isEmpty() ? QString::number(item.Group) + u',' + QString::number(item.Element)
                                            : item.Name);
        // Values over 64 bytes show a prompt, and hex-pair values are decoded.
        row->SetInputValue(ViewAllText(item.Value, item.Length));
        row->SetInputReadOnly(true);
        row->SetExpanded(false);
    }
    FUpdating = updating;
}

void TDicomProperties::PageChanged(int index)
{
    if (FUpdating || index < 0)
        return;
    // The tab is remembered only for user changes, since SetImage sets the tab under FUpdating.
    toolkit::WriteSetting(kPageSection, "DefaultTab", std::to_string(index));
    if (m_pages->widget(index) == m_viewAllPage)
        FillViewAll();
}

void TDicomProperties::TickCategories(const QString& imageComments, bool addMissing)
{
    const QStringList lines = CategoryLines(imageComments);
    // Everything is unticked first, so the ticks follow the comments exactly. A line ticks every
    // item whose name matches it without regard to case.
    for (int i = 0; i < m_categories->count(); ++i)
        m_categories->item(i)->setCheckState(Qt::Unchecked);
    for (const QString& line : lines) {
        bool found = false;
        for (int i = 0; i < m_categories->count(); ++i) {
            QListWidgetItem* item = m_categories->item(i);
            if (item->text().toUpper() == line.toUpper()) {
                item->setCheckState(Qt::Checked);
                found = true;
            }
        }
        if (!found && addMissing) {
            auto* item = new QListWidgetItem(line, m_categories);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    }
}

void TDicomProperties::UpdateImageProperties()
{
    if (m_image == nullptr)
        return;
    const int target = m_targets->currentIndex();
    // Throws when no save target is chosen; the caller must handle the exception.
    if (target < 0 || target >= int(m_saveTargets.size()))
        throw std::runtime_error(T("Ingen DICOM-server/dir vald!").toStdString());
    IDicomDataSet& data = *m_image->DataSet();
    // The Specific Character Set (0008,0005) is given to each value check.
    const QByteArray charset = data.GetValue(0x0008, 0x0005).toLatin1();

    // Every value is checked before the first is written: a refused value
    // leaves the object as it was.
    struct Write {
        int group, element;
        QString value;
    };
    std::vector<Write> writes;
    for (TDicomProperty* row : UserRows()) {
        // StoredValue reduces a "name -|- UID" proposal to the UID.
        const QString value = StoredValue(row->InputValue());
        // A read-only row only fills in its default where the image has no value.
        if (value == data.GetValue(row->GroupId(), row->ItemId()) ||
            (row->InputReadOnly() && data.TagHasValue(dicom::PackTag(row->GroupId(), row->ItemId()))))
            continue;
        writes.push_back({row->GroupId(), row->ItemId(), value});
    }
    QStringList ticked;
    for (int i = 0; i < m_categories->count(); ++i)
        if (m_categories->item(i)->checkState() == Qt::Checked)
            ticked << m_categories->item(i)->text();
    // Image Comments is written only when a category is ticked. It comes after the rows, so it
    // overrides a User Edit row for the same tag.
    if (!ticked.isEmpty())
        writes.push_back({0x0020, 0x4000, JoinCategories(ticked)});
    for (const Write& w : writes) {
        const QString problem = AttributeValueProblem(w.group, w.element, w.value, charset);
        if (!problem.isEmpty())
            throw std::runtime_error((T("Det gick inte att sätta värdet") + u' ' + w.value + QStringLiteral("!\r\r") +
                                      data.GetName(w.group, w.element) + QStringLiteral(": ") + problem)
                                         .toStdString());
    }
    // The save target's handler is set only after every value passed its check.
    m_image->SetHandler(m_saveTargets[std::size_t(target)].handler);
    for (const Write& w : writes)
        data.SetValue(w.group, w.element, w.value, true);
}

void TDicomProperties::UpdateTagProperty(int GroupID, int ItemId, const QString& val)
{
    if (m_image == nullptr)
        return;
    // Mirrors a value set elsewhere without reporting a change. A tag without a row gets a new
    // read-only one.
    const bool updating = FUpdating;
    FUpdating = true;
    try {
        TDicomProperty* row = UserRow(GroupID, ItemId);
        if (row == nullptr)
            row = AddRow(GroupID, ItemId, {}, false);
        row->SetInputValue(val);
        if (dicom::PackTag(GroupID, ItemId) == kImageComments) {
            for (int i = 0; i < m_categories->count(); ++i) {
                QListWidgetItem* item = m_categories->item(i);
                // A category is ticked only when the text holds its name followed by CR, the form
                // JoinCategories writes. A last line without CR leaves it unticked.
                item->setCheckState(val.contains(item->text() + u'\r') ? Qt::Checked : Qt::Unchecked);
            }
        }
    } catch (const std::exception& e) {
        Message(T("Det gick inte att sätta värdet") + u' ' + val + QStringLiteral("!\r\r") +
                QString::fromLocal8Bit(e.what()));
    }
    FUpdating = updating;
}

void TDicomProperties::ShowResolution()
{
    IDicomDataSet& data = *m_image->DataSet();
    m_dpi->clear();
    m_zoom->clear();
    // Pixel Spacing is preferred. Imager Pixel Spacing is used when Pixel Spacing holds no
    // positive number, and whichever is found fills the other when that one is empty.
    const QString spacing = data.GetValueByTag(kPixelSpacing);
    const QString imager = data.GetValueByTag(kImagerPixelSpacing);
    try {
        if (const auto dpi = DpiFromSpacing(spacing)) {
            m_dpi->setText(QString::number(*dpi));
            if (imager.isEmpty())
                data.SetValueByTag(kImagerPixelSpacing, spacing, true);
        } else if (const auto fromImager = DpiFromSpacing(imager)) {
            m_dpi->setText(QString::number(*fromImager));
            if (spacing.isEmpty())
                data.SetValueByTag(kPixelSpacing, imager, true);
        }
        m_zoom->setText(data.GetValueByTag(kZoomFactor));
        // Zoom Factor becomes "1" only when a DPI was found and no zoom is stored.
        if (m_zoom->text().isEmpty() && !m_dpi->text().isEmpty()) {
            data.SetValueByTag(kZoomFactor, QStringLiteral("1"), true);
            m_zoom->setText(QStringLiteral("1"));
        }
    } catch (const std::exception& e) {
        Message(T("Det gick inte att sätta värdet") + QStringLiteral(" !\r\r") + QString::fromLocal8Bit(e.what()));
    }
}

void TDicomProperties::DpiEdited()
{
    if (m_image == nullptr || FUpdating)
        return;
    bool ok = false;
    // Text that is not a number uses 150 DPI, while a number below 1 is refused. 254 gives spacing
    // 0.1 in both directions.
    const int dpi = m_dpi->text().trimmed().toInt(&ok);
    const auto spacing = SpacingForDpi(ok ? dpi : kFallbackDpi);
    if (!spacing) {
        Message(T("Upplösningen måste vara ett heltal från 1 DPI."));
        ShowResolution();
        return;
    }
    m_image->DataSet()->SetValueByTag(kPixelSpacing, *spacing, true);
    DoOnChange();
}

void TDicomProperties::ZoomEdited()
{
    if (m_image == nullptr || FUpdating)
        return;
    const auto zoom = ParseNumber(m_zoom->text());
    // A zoom that is missing, zero or negative is refused, and the fields are reset from the data
    // set.
    if (!zoom || *zoom <= 0) {
        Message(T("Zoom måste vara ett tal större än 0."));
        ShowResolution();
        return;
    }
    // The zoom is stored as a DICOM decimal string.
    m_image->DataSet()->SetValueByTag(kZoomFactor, dicom::DecimalString(*zoom), true);
    DoOnChange();
}

bool TDicomProperties::Recalibrate(double measuredMm, double trueMm)
{
    if (m_image == nullptr)
        return false;
    IDicomDataSet& data = *m_image->DataSet();
    // The measurement was made at the image's own resolution, so that is the
    // resolution the correction applies to.
    const int dpi = DpiFromSpacing(data.GetValueByTag(kPixelSpacing)).value_or(kFallbackDpi);
    // A missing or unreadable zoom is passed as 0, which Recalibrate treats as 1.
    const RecalibrationResult result =
        editor::Recalibrate(ParseNumber(data.GetValueByTag(kZoomFactor)).value_or(0), dpi, measuredMm, trueMm);
    if (!result.value) {
        Message(T("Det gick inte att rekalibrera bilden!") + QStringLiteral("\r\r") + result.error);
        return false;
    }
    // The resulting DPI is at least 1, so SpacingForDpi always gives a value here.
    data.SetValueByTag(kPixelSpacing, *SpacingForDpi(result.value->dpi), true);
    data.SetValueByTag(kZoomFactor, result.value->ZoomText(), true);
    const bool updating = FUpdating;
    // The fields are set under FUpdating, so their edit handlers do not write the values a second
    // time.
    FUpdating = true;
    m_dpi->setText(QString::number(result.value->dpi));
    m_zoom->setText(result.value->ZoomText());
    FUpdating = updating;
    DoOnChange();
    return true;
}

void TDicomProperties::SaveTargetChosen(int)
{
    if (!FUpdating)
        DoOnChange();
}

void TDicomProperties::SyntaxChosen(int index)
{
    if (FUpdating || m_image == nullptr || index < 0)
        return;
    // The index minus 1 is the transfer syntax code.
    m_image->FPD_TransferSyntax = index - 1;
    DoOnChange();
}

void TDicomProperties::FrameChosen(int frame)
{
    // A single-frame image ignores the slider.
    if (FUpdating || m_image == nullptr || m_slider->maximum() < 1)
        return;
    QImage picture;
    if (m_image->GetGraphic32(picture, frame, true) && m_showFrame)
        m_showFrame(picture);
}

void TDicomProperties::Play(PlayMode mode)
{
    m_mode = mode;
    if (mode == PlayMode::Stopped) {
        m_timer.stop();
        return;
    }
    m_timer.start(ClampFrameTime(m_frameTime->value()));
}

void TDicomProperties::StepFrame()
{
    // NextFrame chooses the next frame and may change the mode, for example to reverse a ping-pong
    // playback.
    const FrameStep step = NextFrame(m_slider->value(), m_mode, m_frameCount);
    m_mode = step.mode;
    m_slider->setValue(step.frame);
}

void TDicomProperties::closeEvent(QCloseEvent* event)
{
    // Playback stops on close, so no frame steps after the window is gone.
    Play(PlayMode::Stopped);
    images::TPropEditForm::closeEvent(event);
}

} // namespace editor
