#pragma once
// Giving a DICOM object the image type chosen in the chooser: SOP class,
// modality, categories, study description, and the study and series it
// joins. New UIDs come from the UID generator, never from patient data.

#include <QString>
#include <QStringList>

class IDicomDataSet;

namespace editor {

struct ImageTypeChoice {
    QString sopClassUid, modality, studyDescription;
    QStringList categories; // the row's category, then its further ones
    int antal = 0;          // the automatic picture adjustment asked for
};

// The study and series of the previous choice since the program started:
// images of the same modality join them.
struct SeriesMemory {
    QString modality, studyUid, seriesUid;
    int seriesNumber = 0;
    int instanceNumber = 0;
};
SeriesMemory& ProgramSeriesMemory();

// Writes the choice into the object; raises dicom::DicomError when a value
// cannot be set.
void ApplyImageType(IDicomDataSet& dataset, const ImageTypeChoice& choice, SeriesMemory& memory,
                    const QString& uidRoot = {});

} // namespace editor
