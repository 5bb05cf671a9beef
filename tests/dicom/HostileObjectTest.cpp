// Hostile objects: every one is refused with an error the caller turns into
// its placeholder, without a crash and without allocating what the object
// claims.

#include "TestObjects.h"

#include "dicom/DicomDataSet.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <QtEndian>

#include <sys/resource.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <iostream>
#include <random>

using dicomtest::ObjectFolder;
using dicomtest::PixelSpec;

namespace {
// Largest size requested through the nothrow array new since the last reset. The deflated test
// resets it before loading.
std::atomic<std::size_t> largestNothrowArray{0};
} // namespace

// DCMTK allocates element values with new (std::nothrow) []: the largest
// request shows what a broken length made the reader ask for.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    // compare_exchange_weak reloads seen when it fails, so the loop ends once size is stored or is
    // no longer larger. For example, with seen 100 and size 500, the value 500 is stored.
    std::size_t seen = largestNothrowArray.load();
    while (size > seen && !largestNothrowArray.compare_exchange_weak(seen, size)) {
    }
    // A zero-size request still gets a distinct non-null pointer, as operator new[] must return
    // one.
    return std::malloc(size != 0 ? size : 1);
}

namespace {

// On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB. It is a process-wide peak that
// never falls.
long PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Same seed, same bytes, so a failing row reproduces. Each byte is the low eight bits of one
// generator output.
QByteArray Random(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    QByteArray bytes;
    for (size_t i = 0; i < size; ++i)
        bytes.append(static_cast<char>(generator() & 0xFF));
    return bytes;
}

// Returns an empty array if the file cannot be opened, after recording the failure.
QByteArray Read(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The bytes of a good 16-bit object, for patching.
QByteArray GoodObject(ObjectFolder& folder)
{
    // A patient name is set so the PN element that WithLength patches exists in the file.
    PixelSpec spec;
    spec.rows = 16;
    spec.columns = 16;
    spec.attributes = {"(0010,0010) PN [Patient^Name]"};
    return Read(folder.make("good.dcm", spec));
}

// Overwrites the little-endian length of the first element `tag` + `vr`
// (explicit VR, short or long length form).
QByteArray WithLength(QByteArray bytes, const QByteArray& tagAndVr, quint32 length, bool longForm)
{
    // Patches only the first occurrence. The length field sits 8 bytes past the tag in the long
    // form (tag, VR, two reserved bytes) and 6 bytes past it in the short form. For example,
    // 0x7FF0 in short form writes F0 7F at offset at + 6.
    const qsizetype at = bytes.indexOf(tagAndVr);
    EXPECT_GE(at, 0);
    const qsizetype field = at + (longForm ? 8 : 6);
    for (int i = 0; i < (longForm ? 4 : 2); ++i)
        bytes[field + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return bytes;
}

// Search patterns for WithLength. The pixel pattern runs 8 bytes and is used with the long form;
// the other two run 6 bytes and are used with the short form.
const QByteArray kPixelDataOW("\xe0\x7f\x10\x00OW\x00\x00", 8);
const QByteArray kPatientNamePN("\x10\x00\x10\x00PN", 6);
const QByteArray kRowsUS("\x28\x00\x10\x00US", 6);

// Adds class and instance UID so each dumped object differs from a good one only in the lines
// passed.
QByteArray Dumped(ObjectFolder& folder, const QString& name, QStringList lines, const QByteArray& pixels)
{
    lines.prepend("(0008,0016) UI =SecondaryCaptureImageStorage");
    lines.prepend("(0008,0018) UI [1.2.3.4.5]");
    return Read(folder.makeFromDump(name, lines, pixels));
}

// Takes values as text so out-of-range values can be written. An empty samples string omits
// Samples per Pixel entirely.
QStringList Geometry(const char* rows, const char* columns, const char* samples, const char* bitsStored)
{
    QStringList lines = {"(0028,0004) CS [MONOCHROME2]", "(0028,0100) US 16", "(0028,0103) US 0"};
    lines << QStringLiteral("(0028,0010) US %1").arg(rows) << QStringLiteral("(0028,0011) US %1").arg(columns);
    if (*samples)
        lines << QStringLiteral("(0028,0002) US %1").arg(samples);
    lines << QStringLiteral("(0028,0101) US %1").arg(bitsStored);
    return lines;
}

// sizeAttack marks rows whose attributes claim a huge image. Peak memory is sampled after each of
// those rows.
struct HostileRow {
    const char* name;
    std::function<QByteArray(ObjectFolder&)> bytes;
    bool sizeAttack = false;
};

TEST(HostileObjects, AreRefusedWithoutCrashOrHugeAllocation)
{
    // 16 * 16 * 2 = 512 bytes. This matches a 16 x 16 image at 16 bits, so the geometry rows lie
    // only in what they claim.
    const QByteArray pixels(16 * 16 * 2, '\x11');
    const HostileRow rows[] = {
        {"empty", [](ObjectFolder&) { return QByteArray(); }},
        {"text", [](ObjectFolder&) { return QByteArray("Patient: Test\r\nNothing to see here.\r\n"); }},
        {"random", [](ObjectFolder&) { return Random(4096, 1); }},
        {"DICM and random",
         [](ObjectFolder&) { return QByteArray(128, '\0') + "DICM" + Random(4096, 2); }},
        {"truncated header", [](ObjectFolder& f) { return GoodObject(f).left(200); }},
        {"truncated pixels", [](ObjectFolder& f) { return GoodObject(f).chopped(100); }},
        {"4 GB pixel length",
         [](ObjectFolder& f) { return WithLength(GoodObject(f), kPixelDataOW, 0xFFFFFFF0u, true); }},
        {"length overrun",
         [](ObjectFolder& f) { return WithLength(GoodObject(f), kPatientNamePN, 0x7FF0, false); }},
        {"odd length", [](ObjectFolder& f) { return WithLength(GoodObject(f), kRowsUS, 3, false); }},
        {"65535 x 65535",
         [pixels](ObjectFolder& f) { return Dumped(f, "huge.dcm", Geometry("65535", "65535", "1", "12"), pixels); },
         true},
        {"2^31-1 frames",
         [pixels](ObjectFolder& f) {
             return Dumped(f, "frames.dcm",
                           Geometry("16", "16", "1", "12") << "(0028,0008) IS [2147483647]", pixels);
         },
         true},
        {"negative frames",
         [pixels](ObjectFolder& f) {
             return Dumped(f, "negframes.dcm", Geometry("16", "16", "1", "12") << "(0028,0008) IS [-5]", pixels);
         }},
        {"Bits Stored 40",
         [pixels](ObjectFolder& f) { return Dumped(f, "bits40.dcm", Geometry("16", "16", "1", "40"), pixels); }},
        {"no Samples per Pixel",
         [pixels](ObjectFolder& f) { return Dumped(f, "nosamples.dcm", Geometry("16", "16", "", "12"), pixels); }},
        {"no rows",
         [pixels](ObjectFolder& f) { return Dumped(f, "norows.dcm", Geometry("0", "16", "1", "12"), pixels); }},
        {"no pixel data",
         [](ObjectFolder& f) { return Dumped(f, "nopixels.dcm", Geometry("16", "16", "1", "12"), {}); }},
    };
    // Holds the peak read after the last size-attack row. Because the peak never falls, it also
    // covers every earlier row.
    long sizeAttackPeak = 0;
    for (const HostileRow& row : rows) {
        SCOPED_TRACE(row.name);
        ObjectFolder folder;
        const QByteArray bytes = row.bytes(folder);
        QFile file(folder.path("hostile.dcm"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        bool refused = false;
        IDicomDataSet ds;
        try {
            // Loads, sets the window, and renders the last frame. A claimed frame count therefore
            // reaches the renderer's offsets and not just the reader.
            ds.LoadFile(file.fileName());
            ds.SetWindowMode(ds.WindowModeFromAttributes());
            ds.RenderFrame(ds.FrameCount() - 1);
        } catch (const dicom::DicomError& e) {
            EXPECT_STRNE(e.what(), "");
            refused = true;
        }
        // Each row must end in a DicomError. Any other exception escapes the catch and fails the
        // test.
        EXPECT_TRUE(refused);
        if (row.sizeAttack)
            sizeAttackPeak = PeakRssMiB();
    }
    std::cout << "peak RSS after the size attacks: " << sizeAttackPeak << " MiB\n";
    // A reader that allocated what the 65535 x 65535 or 2^31-1 frame rows claim would exceed this
    // bound.
    EXPECT_LT(sizeAttackPeak, 256);
}

} // namespace

namespace {

// Every input that ever made the fuzzer fail is read and rendered again.
TEST(HostileObjects, FuzzerFindingsStayHarmless)
{
    // TQ7_SOURCE_DIR is a string macro supplied at build time. An empty directory fails the test,
    // so a wrong path cannot pass silently.
    const QDir regressions(QStringLiteral(TQ7_SOURCE_DIR "/fuzz/regressions/dicom"));
    const QStringList inputs = regressions.entryList(QDir::Files);
    ASSERT_FALSE(inputs.isEmpty());
    for (const QString& name : inputs) {
        SCOPED_TRACE(name.toStdString());
        IDicomDataSet ds;
        // Each input either renders a non-null picture or throws a DicomError with a message.
        // Nothing else is accepted.
        try {
            ds.LoadFile(regressions.filePath(name));
            ds.SetWindowMode(ds.WindowModeFromAttributes());
            const QImage picture = ds.RenderFrame(0);
            EXPECT_FALSE(picture.isNull());
        } catch (const dicom::DicomError& e) {
            EXPECT_STRNE(e.what(), "");
        }
        // Tried separately, even after a failed load, so a thumbnail from a partly loaded data set
        // must also fail cleanly.
        try {
            EXPECT_FALSE(ds.RenderThumbnail(170, 221).isNull());
        } catch (const dicom::DicomError& e) {
            EXPECT_STRNE(e.what(), "");
        }
    }
}

} // namespace

namespace {

QByteArray RawDeflate(const QByteArray& bytes)
{
    z_stream z{};
    // Negative window bits give raw deflate with no zlib header or checksum, which is the form
    // this test writes after the file meta.
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Sized by deflateBound, so the single Z_FINISH call below has room to finish in one pass.
    QByteArray out(int(deflateBound(&z, uLong(bytes.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer down to the bytes actually produced.
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// A deflated object's declared lengths cannot be checked against the file
// while it is read: a broken one must not be allocated, the object is
// refused, and a good deflated object still reads and renders.
TEST(HostileObjects, ABrokenLengthInADeflatedObjectAllocatesNothingLarge)
{
    ObjectFolder folder;
    PixelSpec spec;
    spec.rows = 16;
    spec.columns = 16;
    const QString source = folder.make("good.dcm", spec);
    const QString deflated = folder.convert("dcmconv", {"+td"}, source, "deflated.dcm");
    // The native file's data set, a private element claiming 1.4 GB after it.
    const QByteArray native = Read(source);
    const qsizetype dataSet = 144 + qFromLittleEndian<quint32>(native.constData() + 140);
    QByteArray body = native.mid(dataSet);
    body.prepend(QByteArray("\x09\x00\x10\x00LO\x04\x00Test", 12)); // (0009,0010), before the rest
    // The private element claims a huge value, but only 64 zero bytes follow it.
    body.append(QByteArray("\x09\x00\x10\x10OB\x00\x00\x54\x55\x55\x55", 12)).append(QByteArray(64, '\0'));
    const QByteArray head = Read(deflated);
    const qsizetype meta = 144 + qFromLittleEndian<quint32>(head.constData() + 140);
    QFile broken(folder.path("broken.dcm"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The deflated file's own meta, followed by the broken body deflated here. The reader sees a
    // valid deflated object whose declared length it cannot check against the file size.
    broken.write(head.left(meta) + RawDeflate(body));
    broken.close();

    // Reset so the measurement covers this load alone.
    largestNothrowArray = 0;
    IDicomDataSet ds;
    EXPECT_THROW(ds.LoadFile(broken.fileName()), dicom::DicomError);
    // 64 << 20 is 64 MiB, far below the size the element claims.
    EXPECT_LT(largestNothrowArray.load(), std::size_t{64} << 20);

    IDicomDataSet good;
    good.LoadFile(deflated);
    EXPECT_EQ(good.GetArrivalTransferSyntax(), 25);
    good.SetWindowMode(dicom::WindowMode::Automatic);
    IDicomDataSet plain;
    plain.LoadFile(source);
    plain.SetWindowMode(dicom::WindowMode::Automatic);
    // The deflated object must render exactly like its native source, with a maximum difference of
    // 0.
    EXPECT_EQ(dicomtest::MaxDifference(good.RenderFrame(0), plain.RenderFrame(0)), 0);
    // Written back as it came: deflated.
    good.SaveToFileDefault(folder.path("again.dcm"));
    IDicomDataSet again;
    again.LoadFile(folder.path("again.dcm"));
    EXPECT_EQ(again.GetArrivalTransferSyntax(), 25);
    again.SetWindowMode(dicom::WindowMode::Automatic);
    EXPECT_EQ(dicomtest::MaxDifference(again.RenderFrame(0), plain.RenderFrame(0)), 0);
}

} // namespace
