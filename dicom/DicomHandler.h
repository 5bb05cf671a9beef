#pragma once
// A DICOM server as a source of a patient's images: counting and listing by
// C-FIND, fetching by C-MOVE to our receiver (or C-GET), storing by C-STORE.
// Request errors are raised as dicom::DicomError with the text the source's
// warning shows; they never read as "no images".

#include "dicom/DicomImageData.h"
#include "dicom/DicomNetwork.h"
#include "dicom/SourceRules.h"
#include "images/ImageHandler.h"

#include <memory>

namespace dicom {

class MoveReceiver;

// One search item: "group¤element¤value¤", decimal numbers. An empty value
// asks for the attribute without matching on it.
struct SearchItem {
    int group = 0;
    int element = 0;
    QString value;
};
std::vector<SearchItem> ParseSearchItems(const QStringList& items);
// Search items from the table itself: every column that names an attribute
// (DICOMSERVER aside), valued by a "column = 'text'" condition of its SQL.
std::vector<SearchItem> SearchItemsFromTable(const images::TKxVirtualTable& dt);
// Adds the table's columns and one row per object that matches every
// non-blank item (contained, without case): the UIDs, the object itself,
// the source's number and text, and the items' attributes.
void FillDataSetTable(images::TKxVirtualTable& dt, const DataSetList& objects, const std::vector<SearchItem>& items,
                      const QString& source, int handlerNumber);

class DicomHandler : public images::ImageHandler, public DicomServerSource {
public:
    explicit DicomHandler(std::shared_ptr<const SopClassFilter> filter);
    ~DicomHandler() override;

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

    // The object as the server holds it, or none when fetching is off.
    std::shared_ptr<IDicomDataSet> GetDicomImage(const QString& patientId, const QString& SopInstanceUid,
                                                 const QString& StudyUID, const QString& SeriesUID);
    // The object unfiltered, in the transfer syntax of `transfertype`
    // (-1: as it arrived); raises when it cannot be converted.
    std::shared_ptr<IDicomDataSet> GetCompleteDicomDataSet(const QString& patientId,
                                                           const QString& SopInstanceUid,
                                                           const QString& StudyUID, const QString& SeriesUID,
                                                           int transfertype = -1);
    void GetServerVersion(const QString& patientId);
    bool TestConnection() { return false; }
    // DICOM has no service that deletes an object on a server: always false,
    // with the reason in `error`.
    bool DeleteOnServer(QString& error);

    void StoreDataSet(IDicomDataSet& dataset, int transferSyntaxCode) override;

    QString localAe;
    int localport = 0;
    QString remoteAe;
    QString peer;
    int port = 0;
    int querylevel = 0;
    int getAllObjectsAtOnce = 0;
    QString searchtomstring = QStringLiteral("\\");
    int maxmoveitems = 0;
    bool ifmaxmove = false;
    bool isworklist = false;
    bool DetailedSearch = false;
    int Fversion = 0;
    // Fetch by C-GET on the query's association instead of C-MOVE.
    bool UseCGet = false;
    // Seconds for the TCP connect, the association and each message.
    int ConnectTimeout = 3;
    int AssociationTimeout = 3;
    int MessageTimeout = 10;

private:
    DicomPeer Peer() const;
    std::shared_ptr<IDicomDataSet> NewIdentifier(const char* level, const QString& patientId) const;
    // C-FIND; only answers of the asked patient.
    DataSetList Query(const IDicomDataSet& identifier, const QString& patientId) const;
    DataSetList Passing(const DataSetList& results) const;
    // The image-level answers of a study → series → image walk, each with
    // its series' modality and SOP class when it lacks them and the dates
    // of its series and study.
    DataSetList WalkImages(const QString& patientId, const std::vector<SearchItem>& items,
                           const QStringList& studyUids, bool withIcon, bool studyDate) const;
    DataSetList Retrieve(const IDicomDataSet& identifier, const RetrieveRequest& request);
    std::shared_ptr<IDicomDataSet> FetchOne(const QString& patientId, const QString& SopInstanceUid,
                                            const QString& StudyUID, const QString& SeriesUID, bool filtered);
    void RequestIcon(IDicomDataSet& identifier) const;

    std::shared_ptr<const SopClassFilter> filter_;
    std::shared_ptr<MoveReceiver> receiver_;
};

} // namespace dicom
