#pragma once
// The one way in to the patient's DICOM objects: the configured sources of
// the journal's DICOMSERVERS and DICOMDIRS rows, set up on first use and
// asked together; the order and placement of thumbnails; the editor factory
// thumbnails are given; and new UIDs for objects the editor makes.

#include "images/BildEditorForm.h"
#include "images/ImageHandler.h"
#include "images/KxVirtualTable.h"
#include "toolkit/core/Utilities.h"

#include <QColor>
#include <QHash>
#include <QPoint>
#include <QSqlDatabase>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QMenu;
class QWidget;

namespace images {
class TThumbDicom;
}

namespace dicom {

class SopClassFilter;

// The site's DICOM switches and the user's right that decide the set-up.
struct DicomSiteOptions {
    bool readOnlyDicomDir = false; // the user may not use DICOM servers
    bool useCitrixAE = false;
    bool useCPNameAE = false;
};

// What the AE title rule depends on besides the settings store.
struct AeTitleSession {
    bool remote = false;      // the program shows on another computer
    QString localComputer;    // this machine's name
    QString clientComputer;   // the name of the computer the user sits at
};
AeTitleSession CurrentAeTitleSession();

// This workstation's AE title toward the server `serverName`.
QString LocalAeTitle(const QString& serverName, const DicomSiteOptions& options, const AeTitleSession& session);

// The ID forms a source of `type` is asked with, without repeats.
QStringList PatientIdForms(const QString& patientId, images::TPatientIdType type, bool folder);

// All configured sources as one. Each request runs the set-up first when the
// set is empty. A source that fails is reported once through `warn` and left
// out; the others still answer.
class ImageMultiHandler : public images::ImageHandler {
public:
    ImageMultiHandler() = default;
    ~ImageMultiHandler() override;

    std::unique_ptr<images::BasicImageData> GetImage(const QString& patientId, const QString& ImageID,
                                                     const QString& StudyUID, const QString& SeriesUID,
                                                     bool clearpixeldata) override;
    std::unique_ptr<images::BasicImageData> GetDicomObjectWithMOVE(const QString& patientId,
                                                                   const QString& SopInstanceUid,
                                                                   const QString& StudyUID,
                                                                   const QString& SeriesUID,
                                                                   bool clearpixeldata) override;
    std::shared_ptr<IDicomDataSet> GetDicomThumbImage(const QString& patientId, const QString& SopInstanceUid,
                                                      const QString& StudyUID, const QString& SeriesUID,
                                                      images::ImageHandler*& rethandler, QString& fname) override;
    int GetImageCount(const QString& patientId) override;
    images::ImageDataList GetAllDataSets(const QStringList& SearchList, const QStringList& WhereList,
                                         bool forbildrapport, bool getthumbs) override;
    images::ImageDataList GetImages(void* thread, const QString& patientId, const QString& ImageType,
                                    bool forbildgruppering, int ImageCount) override;
    QStringList GetImageTypes(const QString& patientId, const QStringList& SearchItems,
                              const QStringList& WhereList) override;
    void GetDataSet(const QString& patientId, const QStringList& SearchItems,
                    images::TKxVirtualTable& dt) override;

    // The handler of a configured source, by its number; none when unknown.
    images::ImageHandler* HandlerByNumber(int uniktnr) const;

    // How each source answered its last count: objects found, or the error.
    struct SourceState {
        QString name;
        QString kind; // "server" or "folder"
        int count = -1;
        QString error;
    };
    std::vector<SourceState> SourceStates() const;

    // Runs when a request finds the set empty (the DICOM set-up).
    std::function<void(ImageMultiHandler&)> setUp;
    // Shows a source's failure; ShowWarning when not set.
    std::function<void(const images::ImageHandler& source, const QString& text)> warn;

    std::vector<std::unique_ptr<images::ImageHandler>> m_handlers;

private:
    void EnsureSetUp();
    // Reports the failure of `handler` and remembers it.
    void Failed(images::ImageHandler& handler, const std::exception& e);
    void Succeeded(images::ImageHandler& handler, int count);
    // Runs `ask` for every ID form of every handler `takesPart` admits.
    void ForEachForm(const QString& patientId, const std::function<bool(const images::ImageHandler&)>& takesPart,
                     const std::function<void(images::ImageHandler&, const QString& id)>& ask);

    struct Answer {
        int count = -1;
        QString error;
    };
    QHash<const images::ImageHandler*, Answer> answers_;
};

// The warning shown for a source that did not answer.
QString SourceWarningText(images::ImageHandler& handler, const QString& error);

// Reads DICOMSERVERS and DICOMDIRS into `set`: a row whose name (without case)
// and number match a handler of its kind updates that handler; other rows
// make new handlers unless they are switched off. Errors are shown once; the
// handlers made before stay.
void SetUpDicomSources(ImageMultiHandler& set, QSqlDatabase journal, const DicomSiteOptions& options,
                       const AeTitleSession& session = CurrentAeTitleSession());

// Thumbnail order: newest first by the first date an object has (Study,
// Acquisition, Series date, then (0010,21D0), else its location), equal
// dates by SOP Instance UID, descending. Images that are not DICOM objects
// come after them, in their own order.
void SortForThumbnails(images::ImageDataList& list);

// Where thumbnails go in a box: left to right in rows, a new row when the
// next one would not fit with its right-hand spacing.
struct ThumbnailPlacement {
    int height = 150;
    int width = 120;
    int spacing = 2;
    int nextTop = 2;
    int nextLeft = 2;

    QPoint Place(int boxWidth);
    void Reset() { nextTop = nextLeft = spacing; }
};

// New SOP, series and study UIDs for objects this site makes: DCMTK's
// generator under the organisation's root and the site number.
QString NewSiteUid(const QString& organisationRoot, int siteNumber);
// The same with the root and site number of the settings store
// ("DICOMSettings": "UIDRoot", "SiteNumber").
QString NewSiteUid();

class TDicomImageManager {
public:
    // `editorFactory` makes the image editor; the manager hands thumbnails
    // its own CreateBildEditor.
    TDicomImageManager(std::unique_ptr<ImageMultiHandler> handler, images::TCreateBildEditor editorFactory);
    ~TDicomImageManager();

    images::TBildEditorForm* CreateBildEditor(QWidget* parent);
    // DICOM objects have no categories.
    void UpdateKategorier(QComboBox* combobox);
    void FillDataset(const QString& PatientId, const QStringList& SearchList, images::TKxVirtualTable& dt);
    images::ImageDataList GetDICOMObjectsforThumbnails(void* thread, const QString& PatientId,
                                                       const QString& ImageType, int ImageCount);
    images::ImageDataList GetDicomDataSets(const QString& PatientId, const QString& ImageType);
    images::ImageDataList GetAllDicomDataSets(const QStringList& SearchList, const QStringList& WhereList,
                                              bool getThumbs);
    int GetDicomDataSetCount(const QString& PatientId);

    // Makes, places and shows one thumbnail in `box`, which owns it; the
    // thumbnail owns `imgdata`.
    images::TThumbDicom* CreateDicomThumbNail2(QWidget* box, images::KxImageData* imgdata, const QColor& clr,
                                               QMenu* ppmenu);
    // Frees every thumbnail of the box, last first, and starts placing anew.
    void ClearAllThumbnails(QWidget* box);

    ImageMultiHandler& Handler() { return *m_handler; }
    ThumbnailPlacement& Placement() { return placement_; }

    images::TCreateBildEditor Fcreatefunc;

private:
    std::unique_ptr<ImageMultiHandler> m_handler;
    images::TCreateBildEditor editorFactory_;
    ThumbnailPlacement placement_;
};

} // namespace dicom
