#pragma once
// The floater's way to the patient's DICOM objects: the image manager, set
// up from the journal's DICOM tables on the first lookup that needs it; the
// icons of the listed objects; opening one in the image editor. A source
// that fails is told once per lookup; the others still count.

#include "DicomImageManager.h"
#include "app/database/DatabaseStartup.h"
#include "images/BildEditorForm.h"

#include <QSet>
#include <QSqlDatabase>

#include <functional>
#include <memory>

namespace dicom {
class TDicomImageManager;
}
namespace images {
class ImageHandler;
class KxImageData;
}

namespace floater {

class FloaterDicom : public DicomImageManager {
public:
    // `open` shows an image the call makes in the editor.
    using ImageOpener = std::function<void(std::function<std::unique_ptr<images::KxImageData>()> make)>;

    FloaterDicom(QSqlDatabase journal, const app::SiteSwitches& switches, images::TCreateBildEditor editorFactory,
                 ImageOpener open);
    ~FloaterDicom() override;

    int GetDicomDataSetCount(const QString& patientId) override;
    void FillDataset(const QString& patientId, const QStringList& searchList,
                     images::TKxVirtualTable& table) override;
    QImage ListedIcon(const images::TKxVirtualTable& table, int row, const QString& patientId) override;
    void OpenObject(const QString& patientId, const QString& sopInstanceUid) override;
    QJsonArray SourcesState() const override;

    // The object itself, from the first source that has it; none when no
    // source has it.
    std::unique_ptr<images::KxImageData> FetchObject(const QString& patientId, const QString& sopInstanceUid);

    // Made on first use; the editor factory thumbnails get is its own.
    dicom::TDicomImageManager& Manager();
    // Where a source's failure is told (ShowWarning when not set).
    void setWarn(std::function<void(const QString&)> warn) { warn_ = std::move(warn); }

private:
    void Warn(const images::ImageHandler& source, const QString& text);

    QSqlDatabase journal_;
    app::SiteSwitches switches_;
    images::TCreateBildEditor editorFactory_;
    ImageOpener open_;
    std::unique_ptr<dicom::TDicomImageManager> manager_;
    std::function<void(const QString&)> warn_;
    QSet<const images::ImageHandler*> warnedThisLookup_;
};

} // namespace floater
