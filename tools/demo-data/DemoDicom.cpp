/*
 * Writes made-up DICOM image files for a demo patient with DCMTK, and supplies the fixed list of
 * demo objects. For each object, WriteDemoDicomObjects builds the study, series and instance UIDs
 * from the patient index and the object's numbers through Uid. It then fills a dataset tag by tag
 * through Put, draws a grey picture with Pixels and saves the file. The UIDs and pixels depend
 * only on the arguments, so writing the same patient twice gives the same file names and contents.
 */
#include "DemoDicom.h"

#include <QDir>
#include <QUuid>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <cmath>
#include <vector>

namespace demo {

namespace {

// UUID-derived UIDs (2.25.<the UUID as one integer>), made from a name so
// that the same arguments always give the same files.
QString Uid(int patientIndex, int study, int series = 0, int instance = 0)
{
    // Fixed namespace for the name-based (version 5) UUIDs; changing it changes every UID and file
    // name written.
    static const QUuid space(QStringLiteral("{6f1c2a8e-4b7d-4e0a-9a51-3c2d7e8f9b10}"));
    const QUuid id = QUuid::createUuidV5(
        space, QStringLiteral("%1/%2/%3/%4").arg(patientIndex).arg(study).arg(series).arg(instance));
    // The 16 RFC 4122 bytes are read most significant first into one 128-bit integer, so the whole
    // UUID fits without overflow.
    const QByteArray bytes = id.toRfc4122();
    unsigned __int128 value = 0;
    for (const char b : bytes)
        value = (value << 8) | static_cast<unsigned char>(b);
    QString digits;
    // Decimal digits come out least significant first and are prepended; the do-while still yields
    // "0" for a zero value. Example: 1234 builds 4, 34, 234, 1234.
    do {
        digits.prepend(QChar('0' + int(value % 10)));
        value /= 10;
    } while (value != 0);
    return QStringLiteral("2.25.") + digits;
}

// A radiograph-like picture: a bright rounded shape on a dark, shaded field.
std::vector<Uint16> Pixels(int rows, int columns, int maxValue, int seed)
{
    std::vector<Uint16> out(std::size_t(rows) * std::size_t(columns));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            // The shape's centre sits at 0.35, 0.45 or 0.55 of the width for seed % 3 of 0, 1 or
            // 2, so different seeds place it differently; its half-width is 0.22 of the columns
            // and its half-height 0.38 of the rows.
            const double dx = (x - columns * (0.35 + 0.1 * (seed % 3))) / (columns * 0.22);
            const double dy = (y - rows * 0.5) / (rows * 0.38);
            // Fourth powers give a flat-topped, square-shouldered blob: 1 at the centre, falling
            // towards 0 outside the scaled box.
            const double tooth = std::exp(-(dx * dx * dx * dx + dy * dy * dy * dy));
            // The background rises from 0.15 at the top row to just under 0.25 at the bottom.
            const double field = 0.15 + 0.1 * double(y) / rows;
            // Clamped to 1, so no pixel exceeds maxValue. Example, 12 bits: the centre of the
            // middle row gives min(1, 0.2 + 0.8) = 1, that is 4095; the top-left corner, far from
            // the shape, gives about 0.15 × 4095 ≈ 614.
            out[std::size_t(y) * std::size_t(columns) + std::size_t(x)] =
                Uint16(std::lround(maxValue * std::min(1.0, field + 0.8 * tooth)));
        }
    return out;
}

bool Put(DcmDataset& ds, const DcmTagKey& tag, const QString& value)
{
    // Values are written as UTF-8, matching the ISO_IR 192 character set put first in each
    // dataset; true only when DCMTK reports success.
    return ds.putAndInsertString(tag, value.toUtf8().constData()).good();
}

} // namespace

bool WriteDemoDicomObjects(const QString& folder, const DemoDicomPatient& patient, QString* error)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("Kan inte skapa ") + folder;
        return false;
    }
    // Files already written stay on disk when a later object fails.
    for (const DemoDicomObject& object : patient.objects) {
        DcmFileFormat file;
        DcmDataset& ds = *file.getDataset();
        // The instance UID names both the dataset and the file. The study and series UIDs below
        // use the same function with the trailing numbers left at 0, so for objects numbered from
        // 1 they come from different names.
        const QString sop = Uid(patient.index, object.study, object.series, object.instance);
        // Any bit depth other than 8 is stored in 16-bit words.
        const bool eightBit = object.bits == 8;
        // The && chain stops at the first tag DCMTK rejects; ok then stays false, and the pixel
        // and save steps below are skipped.
        bool ok = Put(ds, DCM_SpecificCharacterSet, QStringLiteral("ISO_IR 192")) &&
                  Put(ds, DCM_SOPClassUID, object.sopClassUid) && Put(ds, DCM_SOPInstanceUID, sop) &&
                  Put(ds, DCM_StudyDate, object.date) && Put(ds, DCM_SeriesDate, object.date) &&
                  Put(ds, DCM_AcquisitionDate, object.date) && Put(ds, DCM_StudyTime, QStringLiteral("101500")) &&
                  Put(ds, DCM_Modality, object.modality) &&
                  Put(ds, DCM_PatientName, patient.name) && Put(ds, DCM_PatientID, patient.patientId) &&
                  Put(ds, DCM_StudyInstanceUID, Uid(patient.index, object.study)) &&
                  Put(ds, DCM_SeriesInstanceUID, Uid(patient.index, object.study, object.series)) &&
                  Put(ds, DCM_StudyDescription, object.description) &&
                  Put(ds, DCM_SeriesNumber, QString::number(object.series)) &&
                  Put(ds, DCM_InstanceNumber, QString::number(object.instance)) &&
                  Put(ds, DCM_PhotometricInterpretation, QStringLiteral("MONOCHROME2")) &&
                  ds.putAndInsertUint16(DCM_SamplesPerPixel, 1).good() &&
                  ds.putAndInsertUint16(DCM_Rows, Uint16(object.rows)).good() &&
                  ds.putAndInsertUint16(DCM_Columns, Uint16(object.columns)).good() &&
                  ds.putAndInsertUint16(DCM_BitsAllocated, eightBit ? 8 : 16).good() &&
                  ds.putAndInsertUint16(DCM_BitsStored, Uint16(object.bits)).good() &&
                  ds.putAndInsertUint16(DCM_HighBit, Uint16(object.bits - 1)).good() &&
                  ds.putAndInsertUint16(DCM_PixelRepresentation, 0).good();
        // Largest stored value: 255 for 8 bits, 4095 for 12.
        const int maxValue = (1 << object.bits) - 1;
        // Seeding by instance + study makes the two bitewings of study 1 (seeds 2 and 3) differ.
        const std::vector<Uint16> pixels = Pixels(object.rows, object.columns, maxValue, object.instance + object.study);
        if (eightBit) {
            // Pixel values are at most 255 here, so narrowing each to Uint8 keeps it unchanged.
            std::vector<Uint8> bytes(pixels.begin(), pixels.end());
            ok = ok && ds.putAndInsertUint8Array(DCM_PixelData, bytes.data(), unsigned(bytes.size())).good();
        } else {
            // A 12-bit image gets centre 2047 and width 4095, spanning its whole range.
            ok = ok && Put(ds, DCM_WindowCenter, QString::number(maxValue / 2)) &&
                 Put(ds, DCM_WindowWidth, QString::number(maxValue)) &&
                 ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), unsigned(pixels.size())).good();
        }
        const QString path = QDir(folder).filePath(sop + QStringLiteral(".dcm"));
        // Saved as explicit VR little endian.
        ok = ok && file.saveFile(path.toLocal8Bit().constData(), EXS_LittleEndianExplicit).good();
        // error must point to a string; only the first failing object is reported.
        if (!ok) {
            *error = QStringLiteral("Kan inte skriva DICOM-objektet ") + path;
            return false;
        }
    }
    return true;
}

// Each initializer follows DemoDicomObject's field order: study, series, instance, SOP class UID,
// modality, date, description, rows, columns, bits. Study 1 holds two instances; the panoramic
// image is 120 × 241 with 8 bits, and the others are 130 × 100 with 12.
std::vector<DemoDicomObject> DemoDicomStudy()
{
    const QString io = QStringLiteral("1.2.840.10008.5.1.4.1.1.1.3");
    const QString dx = QStringLiteral("1.2.840.10008.5.1.4.1.1.1.1");
    const QString cr = QStringLiteral("1.2.840.10008.5.1.4.1.1.1");
    return {
        {1, 1, 1, io, QStringLiteral("IO"), QStringLiteral("20240312"), QStringLiteral("Bitewing"), 130, 100, 12},
        {1, 1, 2, io, QStringLiteral("IO"), QStringLiteral("20240312"), QStringLiteral("Bitewing"), 130, 100, 12},
        {2, 1, 1, io, QStringLiteral("IO"), QStringLiteral("20251105"), QStringLiteral("Periapikal"), 130, 100, 12},
        {3, 1, 1, dx, QStringLiteral("PX"), QStringLiteral("20250120"), QStringLiteral("Panorama"), 120, 241, 8},
        // The site does not show computed radiography: it stays out of every list.
        {4, 1, 1, cr, QStringLiteral("CR"), QStringLiteral("20230601"), QStringLiteral("Thorax"), 64, 64, 12},
    };
}

} // namespace demo
