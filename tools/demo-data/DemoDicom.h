#pragma once
// DICOM objects of the demo site's folder source, written with DCMTK.

#include <QString>

#include <vector>

namespace demo {

struct DemoDicomObject {
    int study = 1;
    int series = 1;
    int instance = 1;
    QString sopClassUid;
    QString modality;
    QString date; // YYYYMMDD
    QString description;
    int rows = 0;
    int columns = 0;
    int bits = 8; // stored bits: 8 (8 allocated) or up to 16 (16 allocated)
};

struct DemoDicomPatient {
    int index = 0;     // makes the UIDs of this patient's objects unique
    QString patientId; // as the journal's PERSONNR holds it
    QString name;      // DICOM person name, "Surname^Forename"
    std::vector<DemoDicomObject> objects;
};

// Writes one file per object into `folder` (made when missing), named by its
// SOP Instance UID. False with the reason when a file cannot be written.
bool WriteDemoDicomObjects(const QString& folder, const DemoDicomPatient& patient, QString* error);

// Intra-oral (three, two studies), panoramic (one) and one computed
// radiograph that the site's tables leave out.
std::vector<DemoDicomObject> DemoDicomStudy();

} // namespace demo
