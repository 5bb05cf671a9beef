#include "dicom/DicomFileFacts.h"

#include "dicom/DicomSetup.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <zlib.h>

namespace dicom {

namespace {

QString Text(DcmItem& item, const DcmTagKey& tag)
{
    OFString value;
    item.findAndGetOFStringArray(tag, value);
    return QString::fromLatin1(value.c_str()).trimmed();
}

// Bytes of a deflated data set inflated for its header: the attributes a
// scan needs come long before the pixel data.
constexpr qsizetype kInflatedHeaderCap = 64 * 1024;

// The first bytes of a deflated file's data set, inflated: after the
// preamble, "DICM" and the meta group, whose length its first element
// gives. Empty when the file is not laid out so.
QByteArray InflatedHeader(const QString& path, bool& capped)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(144);
    static const char groupLengthTag[] = {'\x02', '\x00', '\x00', '\x00', 'U', 'L', '\x04', '\x00'};
    if (head.size() < 144 || head.mid(128, 4) != "DICM" || head.mid(132, 8) != QByteArray(groupLengthTag, 8))
        return {};
    const quint32 groupLength = qFromLittleEndian<quint32>(head.constData() + 140);
    if (!file.seek(144 + qint64(groupLength)))
        return {};
    QByteArray compressed = file.read(kInflatedHeaderCap * 4);
    QByteArray out(kInflatedHeaderCap, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(compressed.data());
    z.avail_in = uInt(compressed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    inflate(&z, Z_SYNC_FLUSH);
    out.truncate(qsizetype(z.total_out));
    inflateEnd(&z);
    capped = out.size() == kInflatedHeaderCap;
    return out;
}

// DCMTK checks each declared length against the size of the file it reads,
// but not inside a deflated stream, where a broken length would make it
// allocate gigabytes. Such a data set is inflated here, at most 64 KiB of
// it, and read from a private file as a plain one.
OFCondition LoadDeflatedHeader(const QString& path, DcmFileFormat& file, bool& capped)
{
    static QTemporaryDir dir; // 0700, this process's own
    const QByteArray header = InflatedHeader(path, capped);
    const QString plain = dir.filePath(QStringLiteral("header"));
    QFile out(plain);
    if (header.isEmpty() || !dir.isValid() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return EC_IllegalCall;
    out.write(header);
    out.close();
    const OFCondition cond = file.loadFileUntilTag(OFFilename(QFile::encodeName(plain).constData()),
                                                   EXS_LittleEndianExplicit, EGL_noChange, 256, ERM_dataset,
                                                   DCM_PixelData);
    QFile::remove(plain);
    return cond;
}

} // namespace

DicomFileFacts ReadDicomFileFacts(const QString& path)
{
    RegisterCodecs();
    DicomFileFacts facts;
    const QFileInfo info(path);
    facts.size = info.size();
    facts.modified = info.lastModified();
    DcmFileFormat file;
    bool capped = false;
    // Stops before the pixel data; long values stay on disk.
    const OFCondition cond = IsDeflatedFile(path)
                                 ? LoadDeflatedHeader(path, file, capped)
                                 : file.loadFileUntilTag(OFFilename(QFile::encodeName(path).constData()), EXS_Unknown,
                                                         EGL_noChange, 256, ERM_autoDetect, DCM_PixelData);
    DcmDataset& dataset = *file.getDataset();
    facts.sopInstanceUid = Text(dataset, DCM_SOPInstanceUID);
    facts.sopClassUid = Text(dataset, DCM_SOPClassUID);
    // A header cut at the cap ends mid-element; what came before it counts.
    facts.dicom = (cond.good() || capped) && !facts.sopInstanceUid.isEmpty() && !facts.sopClassUid.isEmpty();
    facts.patientId = Text(dataset, DCM_PatientID);
    facts.modality = Text(dataset, DCM_Modality);
    return facts;
}

bool IsDeflatedFile(const QString& path)
{
    DcmMetaInfo meta;
    if (meta.loadFile(OFFilename(QFile::encodeName(path).constData())).bad())
        return false;
    OFString syntax;
    meta.findAndGetOFString(DCM_TransferSyntaxUID, syntax);
    return syntax == UID_DeflatedExplicitVRLittleEndianTransferSyntax;
}

} // namespace dicom
