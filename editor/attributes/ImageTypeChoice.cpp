/*
 * Writes a chosen image type into a DICOM data set and numbers it within a study and series held
 * in a SeriesMemory, of which ProgramSeriesMemory gives one shared for the program's lifetime.
 */
#include "editor/attributes/ImageTypeChoice.h"

#include "dicom/DicomDataSet.h"
#include "dicom/Identifiers.h"
#include "editor/attributes/AttributeRows.h"

namespace editor {

SeriesMemory& ProgramSeriesMemory()
{
    static SeriesMemory memory;
    return memory;
}

void ApplyImageType(IDicomDataSet& dataset, const ImageTypeChoice& choice, SeriesMemory& memory,
                    const QString& uidRoot)
{
    // The first call (empty study UID) or a new modality starts a new study and series; e.g. CT,
    // CT, MR gives series 1 instances 1 and 2, then series 2 instance 1.
    if (memory.studyUid.isEmpty() || memory.modality != choice.modality) {
        memory.modality = choice.modality;
        memory.studyUid = dicom::NewUid(uidRoot);
        memory.seriesUid = dicom::NewUid(uidRoot);
        ++memory.seriesNumber;
        memory.instanceNumber = 1;
    } else {
        ++memory.instanceNumber;
    }
    dataset.SetValue(0x0008, 0x0016, choice.sopClassUid, true);
    dataset.SetValue(0x0008, 0x0060, choice.modality, true);
    dataset.SetValue(0x0020, 0x4000, JoinCategories(choice.categories), true);
    if (!choice.studyDescription.isEmpty())
        dataset.SetValue(0x0008, 0x1030, choice.studyDescription, true);
    dataset.SetValue(0x0020, 0x000D, memory.studyUid, true);
    dataset.SetValue(0x0020, 0x000E, memory.seriesUid, true);
    dataset.SetValue(0x0020, 0x0011, QString::number(memory.seriesNumber), true);
    dataset.SetValue(0x0020, 0x0013, QString::number(memory.instanceNumber), true);
}

} // namespace editor
