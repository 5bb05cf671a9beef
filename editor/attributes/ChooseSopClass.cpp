/*
 * Dialog that gives an image its type by picking one row of an image series. The constructor
 * builds the widgets and calls FillSeries, which loads the series, selects the remembered or
 * standard one and calls SeriesChosen. SeriesChosen stores that choice, resets the search and
 * description, rebuilds the grid through RebuildGrid and refills the description combo from the
 * grid's rows. FUpdating silences the widgets' change handlers while code sets them. When loading
 * fails, CloseNow is set and showEvent starts a timer that rejects the dialog after it appears.
 * Choice reads the accepted row and adds its further categories.
 */
#include "editor/attributes/ChooseSopClass.h"

#include "toolkit/Dialogs.h"
#include "toolkit/core/Settings.h"
#include "toolkit/db/CounterValues.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace editor {

namespace {

constexpr const char* kSection = "Bildeditor";
constexpr const char* kSeriesKey = "StdBildserie";

// Takes UTF-8 literals because the texts hold Swedish letters, then passes them through the
// translation.
QString T(const char* text)
{
    return toolkit::Translate(QString::fromUtf8(text));
}

} // namespace

TfrmChooseSOPClass::TfrmChooseSOPClass(QSqlDatabase db, QWidget* parent) : QDialog(parent), m_db(std::move(db))
{
    setWindowTitle(T("Välj bildtyp"));
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ComboBox2 = new QComboBox(this);
    Edit1 = new QLineEdit(this);
    ComboBox1 = new QComboBox(this);
    form->addRow(T("Välj Bildserie"), ComboBox2);
    form->addRow(T("Sök:"), Edit1);
    form->addRow(T("Urval:"), ComboBox1);
    layout->addLayout(form);
    layout->addWidget(new QLabel(T("Bildtyp (SOPClass)"), this));
    // The six columns match, in order, the cells array that RebuildGrid fills.
    wwDBGrid23 = new QTableWidget(0, 6, this);
    wwDBGrid23->setHorizontalHeaderLabels({QStringLiteral("SOPCLASSUID"), QStringLiteral("BESKRIVNING"),
                                           QStringLiteral("MODALITY"), QStringLiteral("ANTAL"),
                                           QStringLiteral("KATEGORI"), QStringLiteral("STUDYDESCRIPTION")});
    wwDBGrid23->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid23->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid23->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid23->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(wwDBGrid23, 1);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(T("OK"), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(T("Avbryt"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmChooseSOPClass::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmChooseSOPClass::reject);
    // A double-click goes through the overridden accept, so it does nothing when no valid row is
    // current.
    connect(wwDBGrid23, &QTableWidget::cellDoubleClicked, this, &TfrmChooseSOPClass::accept);
    // eventFilter uses this to let Up and Down in the search field move the grid's selection.
    Edit1->installEventFilter(this);

    // Fires 500 ms after showEvent when setup failed. It calls the base QDialog::reject directly,
    // so the dialog closes whatever the override would decide.
    Timer1.setSingleShot(true);
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, [this] { QDialog::reject(); });

    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] {
        if (!FUpdating)
            SeriesChosen();
    });
    connect(Edit1, &QLineEdit::textChanged, this, [this] {
        if (!FUpdating)
            RebuildGrid();
    });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (!FUpdating)
            RebuildGrid();
    });
    FillSeries();
}

void TfrmChooseSOPClass::FillSeries()
{
    FUpdating = true;
    // The placeholder is added before loading, so the description combo has it even when loading
    // fails.
    ComboBox1->addItem(T("(Välj bildtyp)"));
    QString error;
    const auto series = QueryImageSeries(m_db, &error);
    if (!series) {
        toolkit::ShowError(T("Det gick inte att öppna tabellen ") + QStringLiteral("BILDSERIER!\r\r") + error);
        CloseNow = true;
        FUpdating = false;
        return;
    }
    if (series->empty()) {
        toolkit::ShowInfo(T("Inga bildserier hittades!\rGå in i systemregistret och skapa en bildserie samt markera "
                            "den som standard"));
        CloseNow = true;
        FUpdating = false;
        return;
    }
    // The preferred series is the stored StdBildserie setting when it parses as an integer, else
    // the database counter BildSerie/Standard. If no series has that LOPNR, index 0, the first by
    // name, is chosen.
    const std::string stored = toolkit::ReadSetting(kSection, kSeriesKey);
    bool ok = false;
    int preferred = QString::fromStdString(stored).toInt(&ok);
    if (!ok)
        preferred = toolkit::ReadCounter(m_db, QStringLiteral("BildSerie"), QStringLiteral("Standard"));
    int chosen = 0;
    for (const ImageSeries& s : *series) {
        if (s.lopnr == preferred)
            chosen = ComboBox2->count();
        ComboBox2->addItem(s.namn, s.lopnr);
    }
    // Under FUpdating this does not reach SeriesChosen, which is then called exactly once below.
    ComboBox2->setCurrentIndex(chosen);
    FUpdating = false;
    SeriesChosen();
}

void TfrmChooseSOPClass::SeriesChosen()
{
    // The series is written to the settings at once, so it is remembered even if the dialog is
    // cancelled.
    const int lopnr = ComboBox2->currentData().toInt();
    toolkit::WriteSetting(kSection, kSeriesKey, std::to_string(lopnr));
    FUpdating = true;
    Edit1->clear();
    ComboBox1->clear();
    ComboBox1->addItem(T("(Välj bildtyp)"));
    ComboBox1->setCurrentIndex(0);
    FUpdating = false;
    // Run with an empty search and the placeholder description, so m_rows holds every type of the
    // series, and the description list is built from those rows.
    RebuildGrid();
    FUpdating = true;
    QStringList seen;
    // Each description is added once, in grid order.
    for (const ImageTypeRow& row : m_rows)
        if (!seen.contains(row.beskrivning)) {
            seen << row.beskrivning;
            ComboBox1->addItem(row.beskrivning);
        }
    ComboBox1->setCurrentIndex(0);
    FUpdating = false;
    if (!m_rows.empty())
        wwDBGrid23->selectRow(0);
}

void TfrmChooseSOPClass::RebuildGrid()
{
    // Index 0 is the placeholder and means no description filter.
    const QString description = ComboBox1->currentIndex() > 0 ? ComboBox1->currentText() : QString();
    QString error;
    const auto rows = QueryImageTypes(m_db, ComboBox2->currentData().toInt(), Edit1->text(), description, &error);
    // On failure the grid is left empty and m_gridOpen false, which lets reject close the dialog.
    m_gridOpen = rows.has_value();
    m_rows = rows.value_or(std::vector<ImageTypeRow>{});
    // Going to 0 rows first discards every old item before the new rows are made.
    wwDBGrid23->setRowCount(0);
    wwDBGrid23->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const ImageTypeRow& row = m_rows[std::size_t(r)];
        const QString cells[] = {row.sopClassUid, row.beskrivning,     row.modality,
                                 QString::number(row.antal), row.kategori, row.studyDescription};
        for (int c = 0; c < 6; ++c)
            wwDBGrid23->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    if (!m_rows.empty())
        wwDBGrid23->selectRow(0);
    if (!rows)
        toolkit::ShowError(T("Det gick inte att söka i tabellen ") + QStringLiteral("BILDSERIER!\r\r") + error);
}

void TfrmChooseSOPClass::SelectOldSopClass()
{
    for (int r = 0; r < int(m_rows.size()); ++r)
        if (!oldSOPCLass.isEmpty() && m_rows[std::size_t(r)].sopClassUid == oldSOPCLass.trimmed()) {
            wwDBGrid23->selectRow(r);
            return;
        }
}

void TfrmChooseSOPClass::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Setup failed, so the timer closes the dialog once it has been shown.
    if (CloseNow) {
        Timer1.start();
        return;
    }
    Edit1->setFocus();
    SelectOldSopClass();
}

bool TfrmChooseSOPClass::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && !m_rows.empty()) {
            // No current row counts as row 0. The target is clamped, so Up on the first row stays
            // there.
            const int current = std::max(0, wwDBGrid23->currentRow());
            wwDBGrid23->selectRow(std::clamp(current + (key == Qt::Key_Up ? -1 : 1), 0, int(m_rows.size()) - 1));
            // Consuming the key keeps it from moving the text cursor in the search field.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmChooseSOPClass::accept()
{
    // With no valid current row, OK is ignored and the dialog stays open.
    if (CloseNow || wwDBGrid23->currentRow() < 0 || wwDBGrid23->currentRow() >= int(m_rows.size()))
        return;
    QDialog::accept();
}

void TfrmChooseSOPClass::reject()
{
    // An image without an image type must get one, unless there is nothing
    // to choose from.
    if (CloseNow || !m_gridOpen || m_rows.empty() || !oldSOPCLass.trimmed().isEmpty()) {
        // Marking the dialog as closing makes any later accept return without accepting.
        CloseNow = true;
        Timer1.stop();
        QDialog::reject();
        return;
    }
    // Otherwise the reject is ignored and the user must pick a type.
    CloseNow = false;
}

std::optional<ImageTypeChoice> TfrmChooseSOPClass::Choice() const
{
    const int r = wwDBGrid23->currentRow();
    // nullopt unless the dialog was accepted with a valid current row.
    if (result() != QDialog::Accepted || r < 0 || r >= int(m_rows.size()))
        return std::nullopt;
    const ImageTypeRow& row = m_rows[std::size_t(r)];
    // The row's main category comes first and further categories are appended. If that query
    // fails, the error is shown and the choice is still returned with the main category only.
    ImageTypeChoice choice{row.sopClassUid, row.modality, row.studyDescription, {row.kategori}, row.antal};
    QString error;
    if (const auto further = QueryFurtherCategories(m_db, row.huvudkat, &error))
        choice.categories << *further;
    else
        toolkit::ShowError(T("Det gick inte att söka i tabellen ") + QStringLiteral("BILDSERIER!\r\r") + error);
    return choice;
}

} // namespace editor
