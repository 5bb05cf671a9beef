#pragma once
// The image-type chooser ("Välj bildtyp"): one row of a configured image
// series gives a DICOM image its SOP class, modality, categories and study
// description. The series last chosen is remembered for the next time.

#include "editor/attributes/ChooserQueries.h"
#include "editor/attributes/ImageTypeChoice.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QTimer>

#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace editor {

class TfrmChooseSOPClass : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChooseSOPClass(QSqlDatabase db, QWidget* parent = nullptr);

    // The image's SOP Class UID; an image that has one may be left as it is.
    void SetOldSopClass(const QString& uid) { oldSOPCLass = uid; }
    // The grid's current row with its further categories, after OK.
    std::optional<ImageTypeChoice> Choice() const;

    QComboBox* SeriesCombo() const { return ComboBox2; }
    QLineEdit* SearchEdit() const { return Edit1; }
    QComboBox* DescriptionCombo() const { return ComboBox1; }
    QTableWidget* Grid() const { return wwDBGrid23; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    bool ClosingByItself() const { return CloseNow; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillSeries();
    void SeriesChosen();
    void RebuildGrid();
    void SelectOldSopClass();

    QSqlDatabase m_db;
    QString oldSOPCLass;
    bool CloseNow = false;
    bool FUpdating = false;
    std::vector<ImageTypeRow> m_rows;
    bool m_gridOpen = false;

    QComboBox* ComboBox2;
    QLineEdit* Edit1;
    QComboBox* ComboBox1;
    QTableWidget* wwDBGrid23;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QTimer Timer1;
};

} // namespace editor
