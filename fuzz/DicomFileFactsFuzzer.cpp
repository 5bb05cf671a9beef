// libFuzzer target: the folder scan's header-only read of one file, as the
// DICOM folder source reads every file under a patient's folder (garbage
// included). Any input gives facts; crashes, hangs and huge allocations are
// faults.

#include "dicom/DicomFileFacts.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.dcm"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const dicom::DicomFileFacts facts = dicom::ReadDicomFileFacts(path);
    (void)(facts.patientId.size() + facts.sopInstanceUid.size() + facts.modality.size());
    return 0;
}
