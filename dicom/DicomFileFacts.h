#pragma once
// The few attributes a folder scan needs from a file, read without its pixel
// data.

#include <QDateTime>
#include <QString>

namespace dicom {

// What a header-only read of one file tells.
struct DicomFileFacts {
    qint64 size = -1;
    QDateTime modified;
    bool dicom = false; // a DICOM file at all
    QString patientId;
    QString sopInstanceUid;
    QString sopClassUid;
    QString modality;
};

// Reads only the attributes before the pixel data, values longer than a
// few hundred bytes left on disk. Any file (garbage, truncated) gives facts;
// dicom is false when it is no DICOM file.
DicomFileFacts ReadDicomFileFacts(const QString& path);

// True when the file's meta header names the deflated transfer syntax.
bool IsDeflatedFile(const QString& path);

} // namespace dicom
