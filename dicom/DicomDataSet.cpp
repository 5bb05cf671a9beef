/*
 * Wraps one DCMTK DcmFileFormat, held in m_file, and gives text, integer and byte access to its
 * top-level elements, with text decoded or encoded through the data set's Specific Character Set.
 * It renders frames, thumbnails and icons through FrameRenderer under the caps in m_pixelCap and
 * m_pixelDataLimit, can flip or rotate all frames, and writes the object in a chosen syntax or the
 * one it arrived in. LoadFile replaces m_file, m_inflated, m_arrivalXfer and m_pixelsDropped
 * together, and only after the new file has been read completely. Deleting the pixel data sets
 * m_pixelsDropped, and from then on saving and rendering throw until the next load.
 */
#include "dicom/DicomDataSet.h"

#include "dicom/DicomFileFacts.h"
#include "dicom/DicomSetup.h"
#include "dicom/Jpeg2000Codec.h"
#include "dicom/TextValues.h"
#include "dicom/TransferSyntax.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrobow.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djrploss.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <new>

using dicom::DicomError;

namespace {

// The high 16 bits are the group and the low 16 bits the element, so 0x00280010 becomes
// (0x0028,0x0010).
DcmTagKey KeyOf(quint32 tag)
{
    return DcmTagKey(static_cast<Uint16>(tag >> 16), static_cast<Uint16>(tag & 0xFFFF));
}

// Longer values (pixels, bulk data) are not turned into text for listing.
constexpr quint32 kLongestListedValue = 1024;

// Good conditions pass silently; a bad one becomes a DicomError whose text is `what`, a colon and
// DCMTK's own message.
void Check(const OFCondition& condition, const char* what)
{
    if (condition.bad())
        throw DicomError(std::string(what) + ": " + condition.text());
}

// A deflated data set is inflated into a private file first: DCMTK checks
// each declared length against the size of the file it reads, but inside a
// deflated stream it cannot, and allocates whatever a broken length claims.
constexpr qint64 kInflatedCap = qint64{2} << 30;

// The function-local static is created on the first call and lasts until the process exits, so
// every inflated file of this process goes into one directory; the caller checks isValid before
// using it.
QTemporaryDir& PrivateDir()
{
    static QTemporaryDir dir; // 0700, this process's own
    return dir;
}

// Inflates the data set after the preamble, "DICM" and the meta group (whose
// length its first element gives) into `target`.
void InflateDataSet(const QString& path, QFile& target)
{
    // The data set's offset comes from the file itself: 144 plus the little-endian 32-bit value at
    // bytes 140 to 143, after checking "DICM" at 128 and the eight expected bytes at 132.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DicomError("LoadFile: the file cannot be read");
    const QByteArray head = file.read(144);
    static const char groupLengthTag[] = {'\x02', '\x00', '\x00', '\x00', 'U', 'L', '\x04', '\x00'};
    if (head.size() < 144 || head.mid(128, 4) != "DICM" || head.mid(132, 8) != QByteArray(groupLengthTag, 8) ||
        !file.seek(144 + qint64(qFromLittleEndian<quint32>(head.constData() + 140))))
        throw DicomError("LoadFile: the deflated file has no readable meta information");
    z_stream z{};
    // A negative window size asks zlib for a raw deflate stream, which has no zlib header or
    // trailer.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw DicomError("LoadFile: inflating failed");
    QByteArray in;
    // Output goes through one 256 KiB buffer that each inflate call fills from the start, while
    // input is read in 64 KiB pieces only once zlib has used up the previous one.
    QByteArray out(256 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (z.avail_in == 0) {
            in = file.read(64 * 1024);
            if (in.isEmpty())
                break; // cut short: the parser reports where
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = uInt(in.size());
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR is let through because it only means zlib could make no progress with its
        // current buffers; the next round reads more input.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            break;
        const qint64 produced = out.size() - qint64(z.avail_out);
        total += produced;
        // Either the running total passing kInflatedCap (2 << 30 bytes) or a write shorter than
        // `produced` stops the loop, and inflateEnd frees zlib's state before the throw.
        if (total > kInflatedCap || target.write(out.constData(), produced) != produced) {
            inflateEnd(&z);
            throw DicomError("LoadFile: the deflated data set inflates to more than 2 GiB");
        }
    }
    inflateEnd(&z);
    // Only a real zlib error reaches this check; a stream that is simply cut short ends with Z_OK
    // or Z_BUF_ERROR and is left to the parser.
    if (status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR)
        throw DicomError("LoadFile: the deflated data set is broken");
    // The parser opens the file by name, so everything written through `target` must be flushed
    // first.
    target.flush();
}

} // namespace

// Starts out with an empty DcmFileFormat, so Dataset() has an object to return even before any
// LoadFile.
IDicomDataSet::IDicomDataSet() : m_file(std::make_unique<DcmFileFormat>())
{
    dicom::RegisterCodecs();
}

IDicomDataSet::~IDicomDataSet() = default;

// Const readers get a mutable reference here because DCMTK's find calls are not const.
DcmDataset& IDicomDataSet::Dataset() const
{
    return *m_file->getDataset();
}

void IDicomDataSet::LoadFile(const QString& path)
{
    // The new object is built in locals and moved into the members only at the end, so a failed
    // load leaves the previous data set, its inflated file and its flags untouched.
    auto file = std::make_unique<DcmFileFormat>();
    std::unique_ptr<QTemporaryFile> inflated;
    E_TransferSyntax arrival = EXS_Unknown;
    try {
        if (dicom::IsDeflatedFile(path)) {
            // Read as a plain file, whose long values stay on disk until used,
            // so the inflated file lives as long as the data set.
            inflated = std::make_unique<QTemporaryFile>(PrivateDir().filePath(QStringLiteral("inflated-XXXXXX")));
            if (!PrivateDir().isValid() || !inflated->open())
                throw DicomError("LoadFile: no private temporary file");
            InflateDataSet(path, *inflated);
            // The meta information is read from the original file, and the data set from the
            // inflated copy as explicit little endian.
            Check(file->getMetaInfo()->loadFile(OFFilename(QFile::encodeName(path).constData())), "LoadFile");
            Check(file->getDataset()->loadFile(OFFilename(QFile::encodeName(inflated->fileName()).constData()),
                                               EXS_LittleEndianExplicit, EGL_noChange, DCM_MaxReadLength),
                  "LoadFile");
            // DCMTK will report the copy's syntax as explicit little endian, so the deflated
            // arrival is kept here for ArrivalXfer and saving.
            arrival = EXS_DeflatedLittleEndianExplicit;
        } else {
            Check(file->loadFile(OFFilename(path.toLocal8Bit().constData()), EXS_Unknown, EGL_noChange,
                                 DCM_MaxReadLength, ERM_autoDetect),
                  "LoadFile");
        }
    } catch (const std::bad_alloc&) {
        // Only std::bad_alloc is translated; DicomErrors from Check pass through as they are.
        throw DicomError("LoadFile: out of memory");
    }
    m_file = std::move(file);
    m_inflated = std::move(inflated);
    m_arrivalXfer = arrival;
    m_pixelsDropped = false;
}

E_TransferSyntax IDicomDataSet::ArrivalXfer() const
{
    // An explicit value set by a deflated load or by ChangePixels wins; otherwise the syntax DCMTK
    // read the data set in.
    return m_arrivalXfer != EXS_Unknown ? m_arrivalXfer : Dataset().getOriginalXfer();
}

QByteArray IDicomDataSet::CharacterSet() const
{
    OFString charset;
    // The lookup's result is ignored: if the element is missing, charset stays empty and so does
    // the result. Every value of a multi-valued element is returned.
    Dataset().findAndGetOFStringArray(DCM_SpecificCharacterSet, charset);
    return QByteArray(charset.c_str(), static_cast<qsizetype>(charset.length()));
}

QString IDicomDataSet::GetValue(int group, int element) const
{
    return GetValueByTag(dicom::PackTag(group, element));
}

QString IDicomDataSet::GetValueByTag(quint32 tag) const
{
    OFString value;
    // A missing element and one with no string form both give an empty string, just like an empty
    // value; TagExists tells the cases apart.
    if (Dataset().findAndGetOFStringArray(KeyOf(tag), value).bad())
        return {};
    return dicom::DecodeValue(QByteArray(value.c_str(), static_cast<qsizetype>(value.length())), CharacterSet());
}

void IDicomDataSet::SetValue(int group, int element, const QString& value, bool overwrite)
{
    SetValueByTag(dicom::PackTag(group, element), value, overwrite);
}

void IDicomDataSet::SetValueByTag(quint32 tag, const QString& value, bool overwrite)
{
    const DcmTagKey key = KeyOf(tag);
    // An empty value stores a zero-length element, and `overwrite` decides whether one already
    // there is replaced. A non-empty value with overwrite false leaves an existing element alone.
    if (value.isEmpty()) {
        Check(Dataset().insertEmptyElement(key, overwrite), "SetValue");
        return;
    }
    if (!overwrite && Dataset().tagExists(key))
        return;
    const QByteArray bytes = dicom::EncodeValue(value, CharacterSet());
    // Replacing is always allowed here, because the existence check above has already decided.
    Check(Dataset().putAndInsertString(key, bytes.constData(), true), "SetValue");
}

// Binary integer VRs are read directly. Otherwise the string form is trimmed and parsed, so an IS
// value " 512 " gives 512. A missing element throws through Check, and text that is not a number
// throws too.
long IDicomDataSet::GetIntByTag(quint32 tag) const
{
    const DcmTagKey key = KeyOf(tag);
    long int value = 0;
    if (Dataset().findAndGetLongInt(key, value).good())
        return value;
    OFString text;
    Check(Dataset().findAndGetOFString(key, text), "GetIntByTag");
    bool ok = false;
    const long parsed = QString::fromLatin1(text.c_str()).trimmed().toLong(&ok);
    if (!ok)
        throw DicomError("GetIntByTag: not a number");
    return parsed;
}

long IDicomDataSet::IntValueOrZero(quint32 tag) const
{
    // A missing tag, an empty value and text that is not a number all come back as 0.
    if (!TagHasValue(tag))
        return 0;
    try {
        return GetIntByTag(tag);
    } catch (const DicomError&) {
        return 0;
    }
}

bool IDicomDataSet::TagExists(quint32 tag) const
{
    return Dataset().tagExists(KeyOf(tag));
}

bool IDicomDataSet::TagHasValue(quint32 tag) const
{
    return Dataset().tagExistsWithValue(KeyOf(tag));
}

// The name comes from DCMTK's dictionary, whether or not the data set holds the element.
QString IDicomDataSet::GetName(int group, int element) const
{
    DcmTag tag(static_cast<Uint16>(group), static_cast<Uint16>(element));
    return QString::fromLatin1(tag.getTagName());
}

// `group` and `element` are written only when true is returned.
bool IDicomDataSet::TagByKeyword(const QString& keyword, int& group, int& element) const
{
    if (keyword.trimmed().isEmpty())
        return false;
    DcmTag tag;
    if (DcmTag::findTagFromName(keyword.trimmed().toLatin1().constData(), tag).bad())
        return false;
    group = tag.getGTag();
    element = tag.getETag();
    return true;
}

// The VR of the element actually held in the data set comes first; for an absent element the
// dictionary's VR is returned, as an int of DcmEVR.
int IDicomDataSet::GetVR(int group, int element) const
{
    const DcmTagKey key(static_cast<Uint16>(group), static_cast<Uint16>(element));
    DcmElement* found = nullptr;
    if (Dataset().findAndGetElement(key, found).good() && found != nullptr)
        return found->getTag().getEVR();
    return DcmTag(key).getEVR();
}

std::vector<dicom::DicomAttribute> IDicomDataSet::GetAllAttributes() const
{
    std::vector<dicom::DicomAttribute> items;
    DcmDataset& dataset = Dataset();
    const QByteArray charset = CharacterSet();
    // Only top-level elements are listed, in data set order, and sequence items are not visited.
    for (unsigned long i = 0; i < dataset.card(); ++i) {
        DcmElement* element = dataset.getElement(i);
        if (element == nullptr)
            continue;
        dicom::DicomAttribute item;
        item.Group = element->getGTag();
        item.Element = element->getETag();
        item.Name = QString::fromLatin1(DcmTag(element->getTag()).getTagName());
        // Length is the element's stored length; Value stays empty when the length exceeds
        // kLongestListedValue (1024) or the element has no string form.
        item.Length = element->getLength();
        OFString value;
        // Bulk data and sequences are listed by name and length only.
        if (element->isLeaf() && item.Length <= kLongestListedValue &&
            element->getOFStringArray(value, OFFalse).good())
            item.Value = dicom::DecodeValue(QByteArray(value.c_str(), static_cast<qsizetype>(value.length())),
                                            charset);
        items.push_back(std::move(item));
    }
    return items;
}

QByteArray IDicomDataSet::GetByteArray(int group, int element) const
{
    const Uint8* bytes = nullptr;
    unsigned long count = 0;
    const DcmTagKey key(static_cast<Uint16>(group), static_cast<Uint16>(element));
    // The bytes are copied out, and a missing element or one not readable as bytes gives an empty
    // array.
    if (Dataset().findAndGetUint8Array(key, bytes, &count).bad() || bytes == nullptr)
        return {};
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count));
}

void IDicomDataSet::SetByteArrayByTag(quint32 tag, const QByteArray& bytes, bool replace)
{
    const DcmTagKey key = KeyOf(tag);
    // Empty bytes for Pixel Data delete the element and set m_pixelsDropped. For any other tag,
    // empty bytes are stored as an empty value.
    if (key == DCM_PixelData && bytes.isEmpty()) {
        Dataset().findAndDeleteElement(DCM_PixelData);
        m_pixelsDropped = true;
        return;
    }
    if (!replace && Dataset().tagExists(key))
        return;
    Check(Dataset().putAndInsertUint8Array(key, reinterpret_cast<const Uint8*>(bytes.constData()),
                                           static_cast<unsigned long>(bytes.size()), true),
          "SetByteArray");
}

int IDicomDataSet::GetTransferSyntax() const
{
    // Returns -1 when the current DCMTK syntax has no code in the mapping.
    return dicom::FromDcmtkTransferSyntax(Dataset().getCurrentXfer()).value_or(-1);
}

int IDicomDataSet::GetArrivalTransferSyntax() const
{
    return dicom::FromDcmtkTransferSyntax(ArrivalXfer()).value_or(-1);
}

// A code of -1, or one with no DCMTK syntax, writes in the arrival syntax. Pixel data are first
// converted with chooseRepresentation; a data set without pixel data goes straight to saveFile.
void IDicomDataSet::SaveToFile(const QString& path, int transferSyntaxCode)
{
    if (m_pixelsDropped)
        throw DicomError("SaveToFile: the object's pixel data were dropped");
    E_TransferSyntax xfer = dicom::ToDcmtkTransferSyntax(transferSyntaxCode);
    if (xfer == EXS_Unknown)
        xfer = ArrivalXfer();
    DcmDataset& dataset = Dataset();
    if (dataset.tagExists(DCM_PixelData)) {
        const dicom::Jpeg2000Parameter jpeg2000(m_lossyQuality, m_colourTransform);
        // JPEG quality is m_lossyQuality capped at 100, and 90 when it is 0 or less: 150 gives
        // 100, and 0 gives 90.
        const DJ_RPLossy jpeg(m_lossyQuality > 0 ? std::min(m_lossyQuality, 100) : 90);
        const DcmRepresentationParameter* parameter = nullptr;
        if (xfer == EXS_JPEG2000LosslessOnly || xfer == EXS_JPEG2000)
            parameter = &jpeg2000;
        else if (xfer == EXS_JPEGProcess1 || xfer == EXS_JPEGProcess2_4)
            parameter = &jpeg;
        // Clears any message left from an earlier call, so that the one taken after
        // chooseRepresentation belongs to this conversion and is preferred over DCMTK's condition
        // text.
        dicom::TakeJpeg2000Error();
        const OFCondition chosen = dataset.chooseRepresentation(xfer, parameter);
        const std::string reason = dicom::TakeJpeg2000Error();
        if (chosen.bad() || !dataset.canWriteXfer(xfer))
            throw DicomError(std::string("SaveToFile: cannot write ") + DcmXfer(xfer).getXferName() + ": " +
                             (reason.empty() ? chosen.text() : reason));
    }
    Check(m_file->saveFile(OFFilename(path.toLocal8Bit().constData()), xfer), "SaveToFile");
}

void IDicomDataSet::SaveToFileDefault(const QString& path)
{
    SaveToFile(path, -1);
}

dicom::WindowMode IDicomDataSet::WindowModeFromAttributes() const
{
    // Passes the standard DICOM attributes Window Center & Width Explanation, Bits Stored, Window
    // Center and Window Width, each as text.
    return dicom::WindowModeFor(GetValueByTag(dicom::PackTag(0x0028, 0x1055)),
                                GetValueByTag(dicom::PackTag(0x0028, 0x0101)),
                                GetValueByTag(dicom::PackTag(0x0028, 0x1050)),
                                GetValueByTag(dicom::PackTag(0x0028, 0x1051)));
}

void IDicomDataSet::CheckRenderable() const
{
    if (m_pixelsDropped)
        throw DicomError("The object's pixel data were dropped");
    // A limit of 0 turns the byte check off. For example, 512 rows × 512 columns × 1 sample × (16
    // + 7) / 8 = 2 bytes × 10 frames = 5,242,880 bytes.
    if (m_pixelDataLimit > 0) {
        const dicom::PixelGeometry g = dicom::CheckPixelGeometry(Dataset(), m_pixelCap);
        const std::uint64_t bytes = g.rows * g.columns * g.samples * ((g.bitsAllocated + 7) / 8) * g.frames;
        if (bytes > m_pixelDataLimit)
            throw DicomError("The pixel data (" + std::to_string(bytes) + " bytes) exceed the source's limit of " +
                             std::to_string(m_pixelDataLimit) + " bytes");
    }
}

std::unique_ptr<dicom::FrameRenderer> IDicomDataSet::FrameRendererFor(unsigned frame) const
{
    CheckRenderable();
    // The renderer gets the syntax the pixels were read in, since chooseRepresentation only runs
    // when saving.
    auto renderer = std::make_unique<dicom::FrameRenderer>(Dataset(), Dataset().getOriginalXfer(), frame, m_pixelCap);
    renderer->setWindowMode(m_windowMode);
    return renderer;
}

QImage IDicomDataSet::RenderThumbnail(int width, int height) const
{
    CheckRenderable();
    return dicom::FrameRenderer::thumbnail(Dataset(), Dataset().getOriginalXfer(), m_windowMode, width, height,
                                           m_pixelCap);
}

QImage IDicomDataSet::RenderFrame(unsigned frame) const
{
    // std::bad_alloc is translated only here, not in RenderThumbnail.
    try {
        return FrameRendererFor(frame)->render();
    } catch (const std::bad_alloc&) {
        throw DicomError("Out of memory while rendering");
    }
}

unsigned IDicomDataSet::FrameCount() const
{
    // Reads Number of Frames; a missing, zero, negative or non-numeric value counts as one frame.
    const long frames = IntValueOrZero(dicom::PackTag(0x0028, 0x0008));
    return frames > 1 ? static_cast<unsigned>(frames) : 1U;
}

template <typename Change> void IDicomDataSet::ChangePixels(Change change)
{
    CheckRenderable();
    // All frames at once in DCMTK's intermediate form: the same cap as one
    // frame is allowed when rendered.
    const dicom::PixelGeometry g = dicom::CheckPixelGeometry(Dataset(), m_pixelCap);
    // Allows four bytes per sample for every frame: 512 × 512 × 1 × 4 × 100 frames = 104,857,600
    // bytes, which must not exceed m_pixelCap.
    if (g.rows * g.columns * g.samples * 4 * g.frames > m_pixelCap)
        throw DicomError("The object's frames are too large to be changed together");
    // Frame start 0 and count 0 load every frame, so the change applies to all of them.
    DicomImage image(&Dataset(), Dataset().getOriginalXfer(), 0UL, 0UL, 0UL);
    if (image.getStatus() != EIS_Normal)
        throw DicomError(DicomImage::getString(image.getStatus()));
    if (!change(image))
        throw DicomError("DCMTK could not change the pixels");
    // Bits Stored from the values the pixels may take, not the ones they
    // happen to take: the window's grey levels must stay as they were.
    if (!image.writeImageToDataset(Dataset(), 1))
        throw DicomError("DCMTK could not write the changed pixels");
    // The pixels are held uncompressed now; the object is still written in
    // the syntax it arrived in.
    m_arrivalXfer = ArrivalXfer();
    // This has to follow the line above it, because afterwards getOriginalXfer reports the
    // uncompressed syntax and ArrivalXfer would no longer see the old one.
    Dataset().updateOriginalXfer();
    // An icon shows the picture as it is now.
    int iconWidth = 0, iconHeight = 0;
    // An icon is rebuilt, at its old width, only when the object already had one with a size.
    if (GetIconSize(iconWidth, iconHeight))
        MakeIcon(iconWidth);
}

void IDicomDataSet::Flip(bool horizontal, bool vertical)
{
    ChangePixels([&](DicomImage& image) { return image.flipImage(horizontal, vertical) != 0; });
}

void IDicomDataSet::Rotate(int degrees)
{
    ChangePixels([&](DicomImage& image) { return image.rotateImage(degrees) != 0; });
}

void IDicomDataSet::MakeIcon(int width)
{
    const long rows = IntValueOrZero(dicom::PackTag(0x0028, 0x0010));
    const long columns = IntValueOrZero(dicom::PackTag(0x0028, 0x0011));
    if (width < 1 || rows < 1 || columns < 1)
        throw DicomError("MakeIcon: the object has no picture");
    // Width `width`, height Rows / (Columns / width), rounded.
    const long height = std::lround(static_cast<double>(rows) * width / static_cast<double>(columns));
    const QImage icon = RenderThumbnail(width, static_cast<int>(std::max(1L, height)));
    const bool grey = icon.format() == QImage::Format_Grayscale8;
    QByteArray pixels;
    // Only the pixel bytes of each scan line are copied, dropping QImage's row padding; images
    // that are not Grayscale8 are taken as three bytes per pixel.
    const qsizetype rowBytes = static_cast<qsizetype>(icon.width()) * (grey ? 1 : 3);
    for (int y = 0; y < icon.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(icon.constScanLine(y)), rowBytes);

    // Any old icon sequence is removed, so the new item is created as item 0, the one IconItem
    // reads.
    Dataset().findAndDeleteElement(DCM_IconImageSequence);
    DcmItem* item = nullptr;
    Check(Dataset().findOrCreateSequenceItem(DCM_IconImageSequence, item, 0), "MakeIcon");
    item->putAndInsertUint16(DCM_SamplesPerPixel, grey ? 1 : 3);
    item->putAndInsertString(DCM_PhotometricInterpretation, grey ? "MONOCHROME2" : "RGB");
    if (!grey)
        item->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    // The icon's sizes are stored as Uint16 values.
    item->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(icon.height()));
    item->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(icon.width()));
    item->putAndInsertUint16(DCM_BitsAllocated, 8);
    item->putAndInsertUint16(DCM_BitsStored, 8);
    item->putAndInsertUint16(DCM_HighBit, 7);
    item->putAndInsertUint16(DCM_PixelRepresentation, 0);
    Check(item->putAndInsertUint8Array(DCM_PixelData, reinterpret_cast<const Uint8*>(pixels.constData()),
                                       static_cast<unsigned long>(pixels.size())),
          "MakeIcon");
}

DcmItem* IDicomDataSet::IconItem() const
{
    DcmItem* item = nullptr;
    if (Dataset().findAndGetSequenceItem(DCM_IconImageSequence, item, 0).bad())
        return nullptr;
    return item;
}

// Returns true if either dimension is nonzero. The outputs are written even when both are zero.
bool IDicomDataSet::GetIconSize(int& width, int& height) const
{
    DcmItem* item = IconItem();
    Uint16 rows = 0;
    Uint16 columns = 0;
    if (item == nullptr || item->findAndGetUint16(DCM_Rows, rows).bad() ||
        item->findAndGetUint16(DCM_Columns, columns).bad())
        return false;
    width = columns;
    height = rows;
    return width > 0 || height > 0;
}

QImage IDicomDataSet::RenderIcon() const
{
    DcmItem* item = IconItem();
    if (item == nullptr)
        throw DicomError("The object has no icon");
    // Icons are always held uncompressed.
    // and already windowed to 8 bits.
    dicom::FrameRenderer renderer(*item, EXS_LittleEndianExplicit, 0, m_pixelCap);
    // Unlike frames, the icon ignores m_windowMode and is shown with the default mode.
    renderer.setWindowMode(dicom::WindowMode::Default);
    return renderer.render();
}
