#pragma once
// A folder tree of DICOM files as a source of a patient's images. Files are
// known by a header-only read (pixel data is never read for a listing),
// cached by path, size and modification time; symbolic links are never
// followed, and nothing outside the folder is read or deleted.

#include "dicom/DicomFileFacts.h"
#include "dicom/DicomHandler.h"

#include <QHash>

namespace dicom {

// A folder-name part from text of a peer or the journal: no path
// separators, no "..", no control characters, no leading or trailing dot,
// blanks trimmed.
QString CleanFolderPart(const QString& text);

class DicomDirHandler : public images::ImageHandler, public DicomFolderSource {
public:
    explicit DicomDirHandler(std::shared_ptr<const SopClassFilter> filter);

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
    // Raises DicomError when the folder itself is missing; a patient without
    // a sub-folder has 0 images.
    int GetImageCount(const QString& patientId) override;
    images::ImageDataList GetAllDataSets(const QStringList& SearchList, const QStringList& WhereList,
                                         bool forbildrapport, bool getthumbs) override;
    images::ImageDataList GetImages(void* thread, const QString& patientId, const QString& ImageType,
                                    bool forbildgruppering, int ImageCount) override;
    QStringList GetImageTypes(const QString& patientId, const QStringList& SearchItems,
                              const QStringList& WhereList) override;
    void GetDataSet(const QString& patientId, const QStringList& SearchItems,
                    images::TKxVirtualTable& dt) override;

    std::shared_ptr<IDicomDataSet> GetDicomImage(const QString& patientId, const QString& SopInstanceUid);
    std::shared_ptr<IDicomDataSet> GetCompleteDicomDataSet(const QString& patientId, const QString& SopInstanceUid);
    bool TestConnection() { return false; }

    QString FolderRoot() const override { return dicomdirkatalog; }
    QStringList& FileList() override { return FFileList; }

    // The patient's folder: the root, or the root and the sub-folder of
    // Subdirsstyle; raises when it would lie outside the root.
    QString PatientFolder(const QString& patientId);

    QStringList FFileList;      // canonical paths of the patient's DICOM files
    QStringList FThumbFileList; // every file under the patient's folder, sorted
    QString LastPatientID;
    QString dicomdirkatalog;
    int Subdirsstyle = 1;

private:
    struct PatientFile {
        QString path;
        DicomFileFacts facts;
    };
    std::vector<PatientFile> PatientFiles(const QString& patientId);
    std::shared_ptr<IDicomDataSet> Load(const QString& path) const;
    std::shared_ptr<IDicomDataSet> FileOf(const QString& patientId, const QString& SopInstanceUid);
    QString NamesFolder(const QString& id);

    std::shared_ptr<const SopClassFilter> filter_;
    QHash<QString, DicomFileFacts> facts_;
    QString namesOf_;     // the patient whose names namesFolder_ holds
    QString namesFolder_;
};

} // namespace dicom
