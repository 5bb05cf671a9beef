// JPEG 2000 objects: written by our encoder and read back bit for bit,
// checked both ways against OpenJPEG's own command-line tools, rendered like
// every other syntax, and damaged code streams refused with a reason.

#include "TestObjects.h"

#include "dicom/DicomDataSet.h"
#include "dicom/Jpeg2000Codec.h"

#include <QFile>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using dicom::PackTag;
using dicomtest::ObjectFolder;
using dicomtest::PixelSpec;
using dicomtest::Spec;

namespace {

// A grey spec with a frame count.
PixelSpec Mono(int rows, int columns, int allocated, int stored, int frames = 1)
{
    PixelSpec s = Spec(rows, columns, allocated, stored);
    s.frames = frames;
    return s;
}

// An 8-bit RGB spec with three samples per pixel.
PixelSpec Rgb(int rows, int columns, int frames = 1)
{
    PixelSpec s = Spec(rows, columns, 8, 8);
    s.samples = 3;
    s.photometric = "RGB";
    s.frames = frames;
    return s;
}

DcmPixelData* PixelDataOf(DcmDataset& dataset)
{
    DcmElement* element = nullptr;
    // Returns nullptr when the dataset has no pixel data. The cast takes the element found under
    // PixelData to be a DcmPixelData.
    if (dataset.findAndGetElement(DCM_PixelData, element).bad())
        return nullptr;
    return static_cast<DcmPixelData*>(element);
}

// The compressed fragments of a file, offset table left out.
std::vector<QByteArray> Fragments(const QString& path)
{
    // Returns an empty vector when there is no pixel data or no encapsulated representation.
    DcmFileFormat file;
    EXPECT_TRUE(file.loadFile(path.toLocal8Bit().constData()).good());
    DcmPixelData* pixels = PixelDataOf(*file.getDataset());
    E_TransferSyntax xfer = EXS_Unknown;
    const DcmRepresentationParameter* param = nullptr;
    DcmPixelSequence* sequence = nullptr;
    std::vector<QByteArray> out;
    if (pixels == nullptr)
        return out;
    // The current representation key selects which encapsulated representation is read back.
    pixels->getCurrentRepresentationKey(xfer, param);
    if (pixels->getEncapsulatedRepresentation(xfer, param, sequence).bad() || sequence == nullptr)
        return out;
    // Item 0 is the basic offset table, so the loop starts at 1. Each later item is returned as
    // one fragment.
    for (unsigned long i = 1; i < sequence->card(); ++i) {
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        sequence->getItem(item, i);
        item->getUint8Array(bytes);
        out.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(item->getLength()));
    }
    return out;
}

// Writes `source`'s attributes with `fragments` as JPEG 2000 pixel data (an
// empty offset table), optionally with another photometric interpretation.
QString Wrap(const QString& source, const std::vector<QByteArray>& fragments, const QString& target,
             E_TransferSyntax xfer = EXS_JPEG2000LosslessOnly, const char* photometric = nullptr)
{
    DcmFileFormat file;
    EXPECT_TRUE(file.loadFile(source.toLocal8Bit().constData()).good());
    DcmDataset& dataset = *file.getDataset();
    if (photometric != nullptr)
        dataset.putAndInsertString(DCM_PhotometricInterpretation, photometric);
    // The first item stays empty, so the offset table is empty and a reader must find frames by
    // their code streams.
    auto* sequence = new DcmPixelSequence(DCM_PixelSequenceTag);
    sequence->insert(new DcmPixelItem(DCM_PixelItemTag));
    for (const QByteArray& fragment : fragments) {
        auto* item = new DcmPixelItem(DCM_PixelItemTag);
        item->putUint8Array(reinterpret_cast<const Uint8*>(fragment.constData()),
                            static_cast<unsigned long>(fragment.size()));
        sequence->insert(item);
    }
    // The sequence is handed over to the pixel data element, which takes ownership of it; that is
    // why it is made with new and never deleted here.
    PixelDataOf(dataset)->putOriginalRepresentation(xfer, nullptr, sequence);
    // The file is saved in the given transfer syntax.
    EXPECT_TRUE(file.saveFile(target.toLocal8Bit().constData(), xfer).good());
    return target;
}

// The native pixel bytes of an object after decoding it to explicit little
// endian, with its photometric interpretation.
QByteArray NativePixels(ObjectFolder& folder, const QString& object, QString* photometric = nullptr)
{
    IDicomDataSet ds;
    // The object is saved in syntax 2 and reloaded, and syntax 2 is checked on arrival, so the
    // returned bytes are decoded pixels, not fragments.
    ds.LoadFile(object);
    const QString native = object + ".native.dcm";
    ds.SaveToFile(native, 2);
    IDicomDataSet back;
    back.LoadFile(native);
    EXPECT_EQ(back.GetArrivalTransferSyntax(), 2);
    if (photometric != nullptr)
        *photometric = back.GetValue(0x0028, 0x0004);
    (void)folder;
    return back.GetByteArray(0x7FE0, 0x0010);
}

// A binary PGM/PPM as samples (maxval above 255: 16-bit big endian).
std::vector<int> ReadPnm(const QString& path, int& width, int& height, int& channels)
{
    // Four header fields are read: magic, width, height and maxval. Whitespace and '#' comment
    // lines are skipped between them. For example, "P5\n3 2\n4095\n" gives 6 samples of 2 bytes
    // each, because 4095 > 255.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    std::vector<QByteArray> fields;
    qsizetype at = 0;
    while (fields.size() < 4 && at < bytes.size()) {
        while (at < bytes.size() && QChar(bytes[at]).isSpace())
            ++at;
        if (at < bytes.size() && bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
            continue;
        }
        const qsizetype start = at;
        while (at < bytes.size() && !QChar(bytes[at]).isSpace())
            ++at;
        fields.push_back(bytes.mid(start, at - start));
    }
    ++at; // the one blank before the samples
    // "P6" means three channels; any other magic is taken as one.
    channels = fields[0] == "P6" ? 3 : 1;
    width = fields[1].toInt();
    height = fields[2].toInt();
    const bool wide = fields[3].toInt() > 255;
    std::vector<int> samples;
    const qsizetype count = qsizetype(width) * height * channels;
    for (qsizetype i = 0; i < count; ++i) {
        if (wide)
            samples.push_back((uchar(bytes[at + 2 * i]) << 8) | uchar(bytes[at + 2 * i + 1]));
        else
            samples.push_back(uchar(bytes[at + i]));
    }
    return samples;
}

// The samples of frame 0 of a spec, unsigned, interleaved.
std::vector<int> SpecSamples(const PixelSpec& spec)
{
    // Only frame 0 is read, since count is rows × columns × samples. 16-bit samples are little
    // endian: bytes 0x34 0x12 give 0x1234.
    const QByteArray bytes = dicomtest::PatternPixels(spec);
    const int size = spec.bitsAllocated / 8;
    std::vector<int> out;
    const int count = spec.rows * spec.columns * spec.samples;
    for (int i = 0; i < count; ++i)
        out.push_back(size == 1 ? uchar(bytes[i]) : (uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
    return out;
}

// Writes frame 0 of a spec as a PGM/PPM for opj_compress.
QString WritePnm(const PixelSpec& spec, const QString& path)
{
    // maxval is (1 << bitsStored) - 1; 12 bits give 4095, which makes PNM readers take 2-byte
    // samples. Above 8 bits the high byte is written first, as PNM wants.
    QByteArray out = QStringLiteral("%1\n%2 %3\n%4\n")
                         .arg(spec.samples == 3 ? "P6" : "P5")
                         .arg(spec.columns)
                         .arg(spec.rows)
                         .arg((1 << spec.bitsStored) - 1)
                         .toLatin1();
    for (int v : SpecSamples(spec)) {
        if (spec.bitsStored > 8)
            out.append(char(v >> 8));
        out.append(char(v & 0xFF));
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(out);
    return path;
}

// code is the transfer syntax passed to SaveToFile and expected back from
// GetArrivalTransferSyntax. storedPhotometric is what the written file carries.
struct RoundTripRow {
    const char* name;
    PixelSpec spec;
    int code;
    bool colourTransform;
    const char* storedPhotometric;
};

TEST(Jpeg2000, LosslessObjectsComeBackBitForBitAndRenderAsTheirSource)
{
    PixelSpec ct = Mono(19, 23, 16, 12);
    ct.signedPixels = true;
    ct.attributes = {"(0028,1052) DS [-1024]", "(0028,1053) DS [1]", "(0028,1050) DS [-600]",
                     "(0028,1051) DS [1500]"};
    PixelSpec io = Mono(29, 37, 16, 12);
    io.attributes = {"(0028,1050) DS [1000]", "(0028,1051) DS [500]"};
    // For RGB, a colour transform stores YBR_RCT and no transform keeps RGB. Grey rows store
    // MONOCHROME2 either way.
    const RoundTripRow rows[] = {
        {"8-bit grey, lossless only", Mono(10, 9, 8, 8), 26, true, "MONOCHROME2"},
        {"12 of 16 bits grey, stored window", io, 26, true, "MONOCHROME2"},
        {"16 of 16 bits, lossless in the lossy syntax", Mono(17, 13, 16, 16), 27, true, "MONOCHROME2"},
        {"signed 12 bits with rescale", ct, 26, true, "MONOCHROME2"},
        {"8-bit RGB with the component transform", Rgb(11, 14), 26, true, "YBR_RCT"},
        {"8-bit RGB kept RGB", Rgb(11, 14), 27, false, "RGB"},
        {"8-bit grey, 3 frames", Mono(9, 5, 8, 8, 3), 26, true, "MONOCHROME2"},
        {"12 of 16 bits, 4 frames", Mono(9, 7, 16, 12, 4), 27, true, "MONOCHROME2"},
        {"RGB, 2 frames", Rgb(6, 10, 2), 26, true, "YBR_RCT"},
    };
    for (const RoundTripRow& row : rows) {
        SCOPED_TRACE(row.name);
        ObjectFolder folder;
        const QString source = folder.make("source.dcm", row.spec);
        IDicomDataSet original;
        original.LoadFile(source);
        // The conversion setting must be made before SaveToFile, which is where it takes effect.
        original.SetColorSpaceConversion(row.colourTransform);
        const QString j2k = folder.path("j2k.dcm");
        original.SaveToFile(j2k, row.code);

        IDicomDataSet back;
        back.LoadFile(j2k);
        EXPECT_EQ(back.GetArrivalTransferSyntax(), row.code);
        EXPECT_EQ(back.GetValue(0x0028, 0x0004), row.storedPhotometric);
        // (0028,2110) is Lossy Image Compression. It must be absent after a lossless write.
        EXPECT_FALSE(back.TagHasValue(PackTag(0x0028, 0x2110))) << "marked lossy";
        // One fragment per frame.
        EXPECT_EQ(Fragments(j2k).size(), size_t(row.spec.frames));

        // Decoded whole, the pixels are the source's, and RGB again.
        // An odd byte count comes back padded to an even length.
        QString photometric;
        const QByteArray expected = dicomtest::PatternPixels(row.spec);
        const QByteArray decoded = NativePixels(folder, j2k, &photometric);
        // Mono(9, 5, 8, 8, 3) has 135 bytes and comes back as 136. The other rows are already even
        // and come back the same length.
        EXPECT_EQ(decoded.size(), expected.size() + (expected.size() & 1));
        EXPECT_EQ(decoded.left(expected.size()), expected);
        // A file stored as YBR_RCT decodes back to the source's RGB.
        EXPECT_EQ(photometric, row.spec.photometric);

        // Frame by frame through the renderer, as the source renders.
        IDicomDataSet native;
        native.LoadFile(source);
        // Both datasets take their window mode from their own attributes, so the renders compare
        // like with like.
        native.SetWindowMode(native.WindowModeFromAttributes());
        back.SetWindowMode(back.WindowModeFromAttributes());
        for (unsigned frame = 0; frame < unsigned(row.spec.frames); ++frame)
            EXPECT_EQ(dicomtest::MaxDifference(back.RenderFrame(frame), native.RenderFrame(frame)), 0)
                << "frame " << frame;
        // When the stored window is in use, dcm2pnm is told to use the first stored window as
        // well. A difference of 1 is allowed against that reference.
        const QStringList window = back.GetWindowMode() == dicom::WindowMode::Stored ? QStringList{"+Wi", "1"}
                                                                                      : QStringList{};
        EXPECT_LE(dicomtest::MaxDifference(back.RenderFrame(0), folder.reference("dcm2pnm", window, source)), 1);
        back.MakeIcon(170);
        int width = 0;
        int height = 0;
        EXPECT_TRUE(back.GetIconSize(width, height));
        EXPECT_EQ(width, 170);
    }
}

TEST(Jpeg2000, OurCodeStreamsDecodeWithOpenJpegsOwnTool)
{
    for (const PixelSpec& spec : {Mono(21, 34, 16, 12), Mono(16, 15, 8, 8), Rgb(12, 17)}) {
        // The trace shows samples × 100 + bits stored, for example 112, 108 or 308.
        SCOPED_TRACE(spec.samples * 100 + spec.bitsStored);
        ObjectFolder folder;
        IDicomDataSet ds;
        ds.LoadFile(folder.make("source.dcm", spec));
        ds.SaveToFile(folder.path("j2k.dcm"), 26);
        const std::vector<QByteArray> fragments = Fragments(folder.path("j2k.dcm"));
        // A single frame gives one fragment. It is written raw as a .j2k file for opj_decompress,
        // which picks its output format from the file extension.
        ASSERT_EQ(fragments.size(), 1U);
        QFile stream(folder.path("frame.j2k"));
        ASSERT_TRUE(stream.open(QIODevice::WriteOnly));
        stream.write(fragments[0]);
        stream.close();
        const QString decoded = folder.path(spec.samples == 3 ? "frame.ppm" : "frame.pgm");
        folder.run("opj_decompress", {"-quiet", "-i", stream.fileName(), "-o", decoded});
        int width = 0;
        int height = 0;
        int channels = 0;
        const std::vector<int> samples = ReadPnm(decoded, width, height, channels);
        EXPECT_EQ(width, spec.columns);
        EXPECT_EQ(height, spec.rows);
        EXPECT_EQ(channels, spec.samples);
        // The samples must equal the pattern exactly.
        EXPECT_EQ(samples, SpecSamples(spec));
    }
}

TEST(Jpeg2000, OpenJpegsCodeStreamsDecodeAsItsToolDecodesThem)
{
    struct Row {
        const char* name;
        PixelSpec spec;
        QStringList options;
        const char* photometric;
        E_TransferSyntax xfer;
    };
    // OpenJPEG options used: -t tile size, -n resolution count, -r compression ratio, -I
    // irreversible transform. A photometric of nullptr keeps the source's value.
    const Row rows[] = {
        {"12-bit grey, lossless", Mono(33, 40, 16, 12), {}, nullptr, EXS_JPEG2000LosslessOnly},
        {"8-bit grey, 4 tiles", Mono(40, 40, 8, 8), {"-t", "20,20", "-n", "3"}, nullptr, EXS_JPEG2000LosslessOnly},
        {"RGB with the component transform", Rgb(24, 30), {"-n", "4"}, "YBR_RCT", EXS_JPEG2000LosslessOnly},
        {"12-bit grey, lossy 20:1", Mono(48, 64, 16, 12), {"-r", "20"}, nullptr, EXS_JPEG2000},
        {"RGB lossy", Rgb(32, 32), {"-r", "10", "-I"}, "YBR_ICT", EXS_JPEG2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ObjectFolder folder;
        const QString source = folder.make("source.dcm", row.spec);
        const QString input = WritePnm(row.spec, folder.path(row.spec.samples == 3 ? "in.ppm" : "in.pgm"));
        folder.run("opj_compress", QStringList{"-i", input, "-o", folder.path("in.j2k")} << row.options);
        const QString expected = folder.path(row.spec.samples == 3 ? "out.ppm" : "out.pgm");
        folder.run("opj_decompress", {"-quiet", "-i", folder.path("in.j2k"), "-o", expected});
        QFile stream(folder.path("in.j2k"));
        ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
        const QString wrapped = Wrap(source, {stream.readAll()}, folder.path("wrapped.dcm"), row.xfer, row.photometric);

        const QByteArray ours = NativePixels(folder, wrapped);
        int width = 0;
        int height = 0;
        int channels = 0;
        const std::vector<int> theirs = ReadPnm(expected, width, height, channels);
        // ours holds little-endian bytes, so its size is the sample count times the bytes per
        // sample.
        ASSERT_EQ(size_t(ours.size()), theirs.size() * (row.spec.bitsAllocated / 8));
        int worst = 0;
        for (size_t i = 0; i < theirs.size(); ++i) {
            const int v = row.spec.bitsAllocated == 8 ? uchar(ours[qsizetype(i)])
                                                       : uchar(ours[qsizetype(2 * i)]) |
                                                             (uchar(ours[qsizetype(2 * i + 1)]) << 8);
            worst = std::max(worst, std::abs(v - theirs[i]));
        }
        // Lossy rows must match too, because our decode is compared with OpenJPEG's decode of the
        // same stream, not with the source.
        EXPECT_EQ(worst, 0);
        // Only lossless rows can be expected to render like the source.
        if (row.xfer == EXS_JPEG2000LosslessOnly) {
            IDicomDataSet native;
            native.LoadFile(source);
            IDicomDataSet ds;
            ds.LoadFile(wrapped);
            EXPECT_EQ(dicomtest::MaxDifference(ds.RenderFrame(0), native.RenderFrame(0)), 0);
        }
    }
}

TEST(Jpeg2000, FramesSplitOverFragmentsAreFoundByTheirCodeStreams)
{
    ObjectFolder folder;
    const PixelSpec spec = Mono(40, 50, 16, 12, 3);
    const QString source = folder.make("source.dcm", spec);
    IDicomDataSet ds;
    ds.LoadFile(source);
    ds.SaveToFile(folder.path("j2k.dcm"), 26);
    // Each frame's code stream cut in three fragments, no offset table.
    std::vector<QByteArray> split;
    for (const QByteArray& stream : Fragments(folder.path("j2k.dcm"))) {
        ASSERT_GT(stream.size(), 60);
        // The cut is rounded down to an even size: a 301-byte stream gives pieces of 100, 100 and
        // 101.
        const qsizetype third = (stream.size() / 3) & ~qsizetype(1);
        split.push_back(stream.left(third));
        split.push_back(stream.mid(third, third));
        split.push_back(stream.mid(2 * third));
    }
    const QString wrapped = Wrap(source, split, folder.path("split.dcm"));
    EXPECT_EQ(NativePixels(folder, wrapped), dicomtest::PatternPixels(spec));
    IDicomDataSet native;
    native.LoadFile(source);
    IDicomDataSet back;
    back.LoadFile(wrapped);
    // Frames are rendered out of order, so each frame must be found on its own without a
    // sequential pass.
    for (unsigned frame : {2U, 0U, 1U})
        EXPECT_EQ(dicomtest::MaxDifference(back.RenderFrame(frame), native.RenderFrame(frame)), 0) << frame;
}

TEST(Jpeg2000, LossyWritingIsMarkedAndStaysClose)
{
    ObjectFolder folder;
    // A smooth picture, as X-rays are: a lossy coder keeps it close.
    const int side = 64;
    QByteArray original;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // v runs from 400 to 400 + 2520 + 945 + 6 = 3871, inside 12 bits. It is appended
            // little endian.
            const int v = 400 + 40 * x + 15 * y + ((x * y) % 7);
            original.append(char(v & 0xFF)).append(char(v >> 8));
        }
    const QString source = folder.makeFromDump(
        "source.dcm",
        {"(0008,0016) UI =SecondaryCaptureImageStorage", "(0008,0018) UI [1.2.3.4]", "(0028,0002) US 1",
         "(0028,0004) CS [MONOCHROME2]", "(0028,0010) US 64", "(0028,0011) US 64", "(0028,0100) US 16",
         "(0028,0101) US 12", "(0028,0102) US 11", "(0028,0103) US 0"},
        original);
    {
        IDicomDataSet ds;
        ds.LoadFile(source);
        // Quality 80 is set before the write to syntax 27.
        ds.SetLossyCompression(80);
        ds.SaveToFile(folder.path("lossy.dcm"), 27);
        // The lossless-only syntax never takes the lossy setting.
        ds.LoadFile(source);
        ds.SaveToFile(folder.path("only.dcm"), 26);
    }
    {
        IDicomDataSet ds;
        ds.LoadFile(source);
        ds.SaveToFile(folder.path("lossless.dcm"), 27);
    }

    IDicomDataSet lossy;
    lossy.LoadFile(folder.path("lossy.dcm"));
    // (0028,2110) Lossy Image Compression must be "01", (0028,2114) the method ISO_15444_1, and
    // (0028,2112) the ratio above 2.
    EXPECT_EQ(lossy.GetValue(0x0028, 0x2110), "01");
    EXPECT_EQ(lossy.GetValue(0x0028, 0x2114), "ISO_15444_1");
    EXPECT_GT(lossy.GetValue(0x0028, 0x2112).toDouble(), 2.0);
    EXPECT_LT(Fragments(folder.path("lossy.dcm"))[0].size(), Fragments(folder.path("lossless.dcm"))[0].size());
    const QByteArray decoded = NativePixels(folder, folder.path("lossy.dcm"));
    ASSERT_EQ(decoded.size(), original.size());
    double error = 0;
    for (qsizetype i = 0; i < original.size(); i += 2) {
        const int a = uchar(original[i]) | (uchar(original[i + 1]) << 8);
        const int b = uchar(decoded[i]) | (uchar(decoded[i + 1]) << 8);
        error += std::abs(a - b);
    }
    // This is the mean absolute error per sample, and it must stay under 40.96.
    error /= double(original.size() / 2);
    EXPECT_GT(error, 0.0);
    EXPECT_LT(error, 4096 * 0.01); // mean error under 1 % of the range

    IDicomDataSet only;
    only.LoadFile(folder.path("only.dcm"));
    EXPECT_FALSE(only.TagHasValue(PackTag(0x0028, 0x2110)));
    EXPECT_EQ(NativePixels(folder, folder.path("only.dcm")), original);
}

TEST(Jpeg2000, DamagedCodeStreamsAreRefusedWithAReason)
{
    ObjectFolder folder;
    const PixelSpec spec = Mono(32, 32, 16, 12);
    const QString source = folder.make("source.dcm", spec);
    IDicomDataSet ds;
    ds.LoadFile(source);
    ds.SaveToFile(folder.path("good.dcm"), 26);
    const QByteArray good = Fragments(folder.path("good.dcm"))[0];
    // A code stream of another size, for the header check.
    IDicomDataSet small;
    small.LoadFile(folder.make("small.dcm", Mono(16, 16, 16, 12)));
    small.SaveToFile(folder.path("small-j2k.dcm"), 26);
    const QByteArray other = Fragments(folder.path("small-j2k.dcm"))[0];
    // 0xFF93 is the JPEG 2000 start-of-data marker. Everything before it is the main header.
    const qsizetype sod = good.indexOf(QByteArray("\xFF\x93", 2));
    ASSERT_GT(sod, 0);

    struct Row {
        const char* name;
        QByteArray fragment;
        const char* reason;
    };
    // Every cut length is rounded to even. reason is a substring the error text must contain.
    const Row rows[] = {
        {"cut in half", good.left((good.size() / 2) & ~1), "damaged"},
        {"main header only", good.left(sod & ~1), "damaged"},
        {"cut inside the header", good.left(20), "header"},
        {"not a code stream", QByteArray(200, '\x5A'), "no JPEG 2000 code stream"},
        {"empty fragment", QByteArray(), "no JPEG 2000 code stream"},
        {"another picture's size", other, "16 x 16"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString damaged = Wrap(source, {row.fragment}, folder.path("damaged.dcm"));
        IDicomDataSet bad;
        bad.LoadFile(damaged);
        // Rendering must throw DicomError with the reason. A fresh load must also fail when saved
        // to syntax 2.
        try {
            bad.RenderFrame(0);
            ADD_FAILURE() << "rendered";
        } catch (const dicom::DicomError& e) {
            EXPECT_NE(std::string(e.what()).find(row.reason), std::string::npos) << e.what();
        }
        IDicomDataSet again;
        again.LoadFile(damaged);
        EXPECT_THROW(again.SaveToFile(folder.path("out.dcm"), 2), dicom::DicomError);
    }
}

} // namespace

namespace {

TEST(Jpeg2000, TranscodesFromAndToOtherCompressedSyntaxes)
{
    ObjectFolder folder;
    const PixelSpec spec = Mono(12, 15, 16, 12);
    const QString source = folder.make("source.dcm", spec);
    // Native → JPEG lossless → JPEG 2000 → JPEG-LS lossless → RLE, each read back.
    QString previous = source;
    // Each step loads the previous step's output, so every save decodes one compressed syntax and
    // encodes another. The pixels are checked against the pattern at each step.
    for (int code : {21, 26, 23, 27, 22}) {
        SCOPED_TRACE(code);
        IDicomDataSet ds;
        ds.LoadFile(previous);
        const QString next = folder.path(QStringLiteral("step%1.dcm").arg(code));
        ds.SaveToFile(next, code);
        IDicomDataSet back;
        back.LoadFile(next);
        EXPECT_EQ(back.GetArrivalTransferSyntax(), code);
        EXPECT_EQ(NativePixels(folder, next), dicomtest::PatternPixels(spec));
        previous = next;
    }
}

} // namespace
