#pragma once
// What the patient lookup asks of the DICOM image manager: how many DICOM
// objects a patient has, and one row per object (Modality, StudyDate,
// SOPInstanceUID, DICOMSERVER) in the lookup's DICOM list.

#include "images/KxVirtualTable.h"

#include <QImage>
#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace floater {

class DicomImageManager {
public:
    virtual ~DicomImageManager() = default;
    virtual int GetDicomDataSetCount(const QString& patientId) = 0;
    virtual void FillDataset(const QString& patientId, const QStringList& searchList,
                             images::TKxVirtualTable& table) = 0;
    // The 16 x 16 icon of a listed object; null when it has none.
    virtual QImage ListedIcon(const images::TKxVirtualTable& table, int row, const QString& patientId)
    {
        (void)table, (void)row, (void)patientId;
        return {};
    }
    // Opens one of the patient's objects in the image editor.
    virtual void OpenObject(const QString& patientId, const QString& sopInstanceUid)
    {
        (void)patientId, (void)sopInstanceUid;
    }
    // The configured sources and how each answered the last count.
    virtual QJsonArray SourcesState() const { return {}; }
};

} // namespace floater
