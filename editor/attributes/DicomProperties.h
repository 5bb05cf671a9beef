#pragma once
// The attribute tool window ("Attribut") beside the image editor for a DICOM
// image: the configured attributes to edit, every attribute to read, the
// categories, where the image would be stored and with which transfer
// syntax, the frames of a multi-frame image, and its resolution and zoom.
// The drawing tools get a page of their own in Pages().

#include "editor/attributes/AttributeQueries.h"
#include "editor/attributes/AttributeRows.h"
#include "editor/attributes/FramePlayer.h"
#include "images/PropEditForm.h"

#include <QImage>
#include <QSqlDatabase>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace images {
class ImageHandler;
}
namespace dicom {
class DicomImageData;
}

namespace editor {

// One attribute: its caption, and its value in a combo box with proposals,
// or in a memo for long texts.
class TDicomProperty : public QWidget {
    Q_OBJECT
public:
    TDicomProperty(int group, int element, QWidget* parent = nullptr);

    int GroupId() const { return m_group; }
    int ItemId() const { return m_item; }
    QString Caption() const;
    void SetCaption(const QString& caption);
    QString InputValue() const;
    void SetInputValue(const QString& value);
    DicomInputType InputType() const { return m_type; }
    void SetInputType(DicomInputType type);
    bool InputReadOnly() const { return m_readOnly; }
    void SetInputReadOnly(bool readOnly);
    QStringList DefaultValues() const;
    void SetDefaultValues(const QStringList& values);
    bool IsExpanded() const { return m_expanded; }
    void SetExpanded(bool expanded);
    QComboBox* ComboBox() const { return m_combo; }

signals:
    void changed();

private:
    int m_group, m_item;
    DicomInputType m_type = DicomInputType::Unknown;
    bool m_readOnly = false;
    bool m_expanded = true;
    QToolButton* m_expand;
    QLabel* m_label;
    QComboBox* m_combo;
    QPlainTextEdit* m_memo = nullptr;
    QString m_memoValue; // as stored, with its own line breaks
};

// Where a stored image may go: a DICOM server or folder that takes images.
struct SaveTarget {
    images::ImageHandler* handler = nullptr;
    QString location; // the server's peer or the folder
};

class TDicomProperties : public images::TPropEditForm {
    Q_OBJECT
public:
    explicit TDicomProperties(QWidget* parent = nullptr);
    ~TDicomProperties() override;

    // The journal connection the rows, proposals and categories come from.
    void SetJournal(QSqlDatabase db) { m_db = std::move(db); }
    // The sources that take images, and the source number of the default one.
    void SetSaveTargets(std::vector<SaveTarget> targets, int defaultUniktnr);
    // Loads the annotations stored in an image (the bytes of (0042,0011), a
    // trailing 0 byte removed) onto the editor's picture; the window works
    // without one.
    void SetAnnotationLoader(std::function<void(const QByteArray&)> loader) { m_loadAnnotations = std::move(loader); }
    // Shows a frame of a multi-frame image in the editor.
    void SetFrameShower(std::function<void(const QImage&)> shower) { m_showFrame = std::move(shower); }
    // The program-wide clinic name, for "%KLINIK%".
    void SetClinicName(const QString& name) { m_clinic = name; }

    void DoOnChange() override;
    // Writes the rows and categories into the image. Raises std::runtime_error
    // with the text for the user when no save target is chosen or a value is
    // invalid; nothing is written then.
    void UpdateImageProperties() override;
    void SetImage(images::KxImageData* image) override;
    void UpdateTagProperty(int GroupID, int ItemId, const QString& val) override;

    // A measurement that shows `measuredMm` is truly `trueMm` long.
    bool Recalibrate(double measuredMm, double trueMm);

    QTabWidget* Pages() const { return m_pages; }
    QWidget* UserEditPage() const { return m_userPage; }
    QWidget* CategoryPage() const { return m_categoryPage; }
    QWidget* ViewAllPage() const { return m_viewAllPage; }
    std::vector<TDicomProperty*> UserRows() const;
    std::vector<TDicomProperty*> ViewAllRows() const;
    TDicomProperty* UserRow(int group, int element) const;
    QListWidget* Categories() const { return m_categories; }
    QComboBox* TransferSyntaxCombo() const { return m_syntax; }
    QLabel* SaveTargetLabel() const { return m_targetLabel; }
    QComboBox* SaveTargetCombo() const { return m_targets; }
    QWidget* FramePanel() const { return m_framePanel; }
    QSlider* FrameSlider() const { return m_slider; }
    QSpinBox* FrameTimeSpin() const { return m_frameTime; }
    QToolButton* PlayerButton(PlayMode mode) const;
    QTimer& FrameTimer() { return m_timer; }
    QLineEdit* DpiEdit() const { return m_dpi; }
    QLineEdit* ZoomEdit() const { return m_zoom; }
    PlayMode Playing() const { return m_mode; }
    // One tick of the frame player.
    void StepFrame();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildPages();
    void BuildLowerPanel(QVBoxLayout* layout);
    void Clear();
    TDicomProperty* AddRow(int group, int element, const QString& defaultValue, bool editable);
    void FillViewAll();
    void TickCategories(const QString& imageComments, bool addMissing);
    void ShowResolution();
    void DpiEdited();
    void ZoomEdited();
    void FrameChosen(int frame);
    void Play(PlayMode mode);
    void PageChanged(int index);
    void SaveTargetChosen(int index);
    void SyntaxChosen(int index);
    void Message(const QString& text) const;

    QSqlDatabase m_db;
    dicom::DicomImageData* m_image = nullptr;
    std::function<void(const QByteArray&)> m_loadAnnotations;
    std::function<void(const QImage&)> m_showFrame;
    std::vector<SaveTarget> m_saveTargets;
    int m_defaultTarget = 0;
    QString m_clinic;
    bool FUpdating = false;
    bool m_viewAllFilled = false;
    int m_frameCount = 1;
    PlayMode m_mode = PlayMode::Stopped;
    QTimer m_timer;

    QTabWidget* m_pages = nullptr;
    QWidget* m_userPage = nullptr;
    QWidget* m_categoryPage = nullptr;
    QWidget* m_viewAllPage = nullptr;
    QVBoxLayout* m_userRows = nullptr;
    QVBoxLayout* m_viewAllRows = nullptr;
    QListWidget* m_categories = nullptr;
    QComboBox* m_syntax = nullptr;
    QLabel* m_targetLabel = nullptr;
    QComboBox* m_targets = nullptr;
    QWidget* m_framePanel = nullptr;
    QSlider* m_slider = nullptr;
    QSpinBox* m_frameTime = nullptr;
    QToolButton* m_buttons[4] = {};
    QLineEdit* m_dpi = nullptr;
    QLineEdit* m_zoom = nullptr;
};

} // namespace editor
