// Thumbnails read straight from the stored values against the full decode
// plus DicomImage's scaling, for the kinds of object either path takes.

#include "TestObjects.h"

#include "dicom/DicomDataSet.h"
#include "dicom/DicomSetup.h"
#include "dicom/FrameRenderer.h"

#include <QFile>
#include <QTemporaryDir>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <gtest/gtest.h>

#include <vector>

using dicom::WindowMode;

namespace {

// One generated single-frame object. Most fields go straight into the attributes that Fill writes,
// and direct is the answer thumbnailReadsDirectly must give for it.
struct ThumbRow {
    const char* name;
    int rows;
    int columns;
    int samples;
    int allocated;
    int stored;
    bool signedPixels;
    const char* photometric;
    const char* center; // empty: no window attributes
    const char* width;
    const char* intercept; // empty: no rescale
    bool direct;           // read directly rather than fully decoded
};

// Noise over the whole stored range with a ramp under it, so averages and
// window edges are both exercised.
void Fill(DcmDataset& ds, const ThumbRow& row)
{
    // A fixed instance UID, since nothing here compares identities.
    ds.putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds.putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.77.1");
    ds.putAndInsertUint16(DCM_SamplesPerPixel, static_cast<Uint16>(row.samples));
    ds.putAndInsertString(DCM_PhotometricInterpretation, row.photometric);
    if (row.samples == 3)
        ds.putAndInsertUint16(DCM_PlanarConfiguration, 0);
    ds.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(row.rows));
    ds.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(row.columns));
    ds.putAndInsertUint16(DCM_BitsAllocated, static_cast<Uint16>(row.allocated));
    ds.putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(row.stored));
    ds.putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(row.stored - 1));
    ds.putAndInsertUint16(DCM_PixelRepresentation, row.signedPixels ? 1 : 0);
    if (*row.center != '\0') {
        ds.putAndInsertString(DCM_WindowCenter, row.center);
        ds.putAndInsertString(DCM_WindowWidth, row.width);
    }
    if (*row.intercept != '\0') {
        ds.putAndInsertString(DCM_RescaleIntercept, row.intercept);
        ds.putAndInsertString(DCM_RescaleSlope, "1");
    }
    // One value per sample, so an RGB row has three times rows times columns.
    const size_t count = static_cast<size_t>(row.rows) * row.columns * row.samples;
    // Two to the power of Bits Stored; 12 bits give 4096.
    const Uint32 range = Uint32{1} << row.stored;
    Uint32 state = 12345;
    std::vector<Uint16> values(count);
    for (size_t i = 0; i < count; ++i) {
        // A linear congruential step from a fixed seed, so every run and every call to Fill writes
        // the same values.
        state = state * 1664525u + 1013904223u;
        const Uint32 ramp = static_cast<Uint32>((i * 7919) % range);
        // Bits above Bits Stored carry rubbish that must be masked off.
        values[i] = static_cast<Uint16>(((ramp / 2 + (state >> 8) % (range / 2)) % range) | (state & ~(range - 1)));
    }
    if (row.allocated == 16) {
        ds.putAndInsertUint16Array(DCM_PixelData, values.data(), static_cast<unsigned long>(count));
    } else {
        // Each value is narrowed to its low byte, so only the 7-bit row keeps a rubbish bit above
        // Bits Stored.
        std::vector<Uint8> bytes(values.begin(), values.end());
        ds.putAndInsertUint8Array(DCM_PixelData, bytes.data(), static_cast<unsigned long>(count));
    }
}

// Written as native explicit little endian, the syntax the direct thumbnail path may read.
// EXPECT_TRUE is used because gtest's ASSERT macros cannot be used in a function that returns a
// value.
QString Write(const QTemporaryDir& dir, const ThumbRow& row)
{
    DcmFileFormat file;
    Fill(*file.getDataset(), row);
    const QString path = dir.filePath(QString::fromLatin1(row.name) + ".dcm");
    EXPECT_TRUE(file.saveFile(path.toLocal8Bit().constData(), EXS_LittleEndianExplicit).good());
    return path;
}

struct Size {
    int width;
    int height;
};

// Each of the 14 rows is rendered in 3 modes at 3 sizes, 9 comparisons per row. The sizes do not
// follow the pictures' shapes, and the 7 by 5 row is always enlarged. Only the rescaled and RGB
// rows take the full decode.
TEST(Thumbnails, EqualTheFullDecodeScaledByDicomImage)
{
    const ThumbRow rows[] = {
        {"mono16_12", 301, 257, 1, 16, 12, false, "MONOCHROME2", "", "", "", true},
        {"mono16_16_window", 300, 260, 1, 16, 16, false, "MONOCHROME2", "30000", "20000", "", true},
        {"mono16_window_fraction", 123, 301, 1, 16, 12, false, "MONOCHROME2", "1000.5", "333.3", "", true},
        {"mono8", 200, 173, 1, 8, 8, false, "MONOCHROME2", "", "", "", true},
        {"mono8_window", 200, 173, 1, 8, 8, false, "MONOCHROME2", "100", "50", "", true},
        {"mono8_7bits", 64, 90, 1, 8, 7, false, "MONOCHROME2", "", "", "", true},
        {"mono1", 257, 301, 1, 16, 12, false, "MONOCHROME1", "2000", "1000", "", true},
        {"mono1_no_window", 257, 301, 1, 16, 12, false, "MONOCHROME1", "", "", "", true},
        {"signed16", 250, 199, 1, 16, 16, true, "MONOCHROME2", "0", "2000", "", true},
        {"signed12_no_window", 250, 199, 1, 16, 12, true, "MONOCHROME2", "", "", "", true},
        {"signed8", 90, 64, 1, 8, 8, true, "MONOCHROME2", "-20", "100", "", true},
        {"small", 7, 5, 1, 16, 12, false, "MONOCHROME2", "", "", "", true}, // enlarged
        {"rescaled", 120, 100, 1, 16, 12, false, "MONOCHROME2", "0", "400", "-1024", false},
        {"rgb", 120, 100, 3, 8, 8, false, "RGB", "", "", "", false},
    };
    const Size sizes[] = {{170, 221}, {64, 40}, {170, 100}};
    const WindowMode modes[] = {WindowMode::Default, WindowMode::Stored, WindowMode::Automatic};
    QTemporaryDir dir;
    for (const ThumbRow& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = Write(dir, row);
        IDicomDataSet ds;
        ds.LoadFile(path);
        // The expected answer is checked first, so a row can never compare a path against itself
        // without being noticed.
        EXPECT_EQ(dicom::FrameRenderer::thumbnailReadsDirectly(ds.Dataset(), ds.Dataset().getOriginalXfer()),
                  row.direct);
        for (const WindowMode mode : modes)
            for (const Size size : sizes) {
                SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + " " + std::to_string(size.width) + "x" +
                             std::to_string(size.height));
                ds.SetWindowMode(mode);
                const QImage fast = ds.RenderThumbnail(size.width, size.height);
                // The reference is the frame renderer's own scaled output for frame 0.
                const QImage full = ds.FrameRendererFor(0)->renderScaled(size.width, size.height);
                // These are asserted, because MaxDifference only means anything for images of the
                // same size and format.
                ASSERT_EQ(fast.size(), QSize(size.width, size.height));
                ASSERT_EQ(fast.format(), full.format());
                // The same scaler over the same values and the same window:
                // not a grey level apart.
                EXPECT_EQ(dicomtest::MaxDifference(fast, full), 0);
            }
    }
}

TEST(Thumbnails, CompressedObjectsAreDecodedAndShowTheSame)
{
    // This row is direct as plain native data; below, the same values are written RLE-compressed.
    const ThumbRow row{"rle", 260, 301, 1, 16, 12, false, "MONOCHROME2", "1500", "900", "", true};
    QTemporaryDir dir;
    const QString plain = Write(dir, row);
    // The codecs must be registered before chooseRepresentation, or the RLE encoding below is not
    // available.
    dicom::RegisterCodecs(); // the RLE encoder
    DcmFileFormat file;
    // Fill starts from the same seed, so the compressed object carries exactly the pixels of the
    // plain file.
    Fill(*file.getDataset(), row);
    ASSERT_TRUE(file.getDataset()->chooseRepresentation(EXS_RLELossless, nullptr).good());
    const QString rle = dir.filePath("rle-compressed.dcm");
    ASSERT_TRUE(file.saveFile(rle.toLocal8Bit().constData(), EXS_RLELossless).good());

    IDicomDataSet direct;
    direct.LoadFile(plain);
    IDicomDataSet compressed;
    compressed.LoadFile(rle);
    EXPECT_FALSE(
        dicom::FrameRenderer::thumbnailReadsDirectly(compressed.Dataset(), compressed.Dataset().getOriginalXfer()));
    for (const WindowMode mode : {WindowMode::Stored, WindowMode::Automatic}) {
        direct.SetWindowMode(mode);
        compressed.SetWindowMode(mode);
        const QImage decoded = compressed.RenderThumbnail(170, 147);
        EXPECT_EQ(dicomtest::MaxDifference(decoded, compressed.FrameRendererFor(0)->renderScaled(170, 147)), 0);
        // The same pixels read directly from the uncompressed copy.
        EXPECT_EQ(dicomtest::MaxDifference(decoded, direct.RenderThumbnail(170, 147)), 0);
    }
}

TEST(Thumbnails, WindowModesStillDiffer)
{
    // Guards the comparison above against a thumbnail that ignores the mode.
    const ThumbRow row{"modes", 200, 150, 1, 16, 12, false, "MONOCHROME2", "1000", "200", "", true};
    QTemporaryDir dir;
    IDicomDataSet ds;
    ds.LoadFile(Write(dir, row));
    ds.SetWindowMode(WindowMode::Stored);
    const QImage stored = ds.RenderThumbnail(170, 227);
    ds.SetWindowMode(WindowMode::Automatic);
    const QImage automatic = ds.RenderThumbnail(170, 227);
    // A window of 1000/200 against the automatic window must differ by more than 10 grey levels
    // somewhere.
    EXPECT_GT(dicomtest::MaxDifference(stored, automatic), 10);
}

TEST(Thumbnails, ShortOrCutPixelDataFailAsTheFullDecodeDoes)
{
    const ThumbRow row{"cut", 300, 200, 1, 16, 12, false, "MONOCHROME2", "", "", "", true};
    QTemporaryDir dir;

    // Pixel Data shorter than the frame, declared so.
    {
        DcmFileFormat file;
        Fill(*file.getDataset(), row);
        // 300 by 100 values fill half of the 300 by 200 frame, and the element length states that
        // shorter size.
        std::vector<Uint16> half(300 * 100, 7);
        file.getDataset()->putAndInsertUint16Array(DCM_PixelData, half.data(), static_cast<unsigned long>(half.size()));
        const QString path = dir.filePath("short.dcm");
        ASSERT_TRUE(file.saveFile(path.toLocal8Bit().constData(), EXS_LittleEndianExplicit).good());
        IDicomDataSet ds;
        ds.LoadFile(path);
        // The thumbnail must fail in the same way as the full decode on the next line.
        EXPECT_THROW(ds.RenderThumbnail(170, 255), dicom::DicomError);
        EXPECT_THROW(ds.FrameRendererFor(0)->renderScaled(170, 255), dicom::DicomError);
    }

    // The file cut off inside Pixel Data is refused on loading.
    const QString path = Write(dir, row);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 whole = file.size();
    // Removing 60,000 bytes removes half of the 120,000 pixel bytes, so the file ends inside Pixel
    // Data.
    ASSERT_TRUE(file.resize(whole - 300 * 100 * 2));
    {
        IDicomDataSet ds;
        EXPECT_THROW(ds.LoadFile(path), dicom::DicomError);
    }

    // Cut off after loading, while the pixels are still read from the file:
    // no picture, an error.
    ASSERT_TRUE(file.resize(whole));
    IDicomDataSet ds;
    ds.LoadFile(path);
    // Cutting the file after it has loaded must still make both render paths throw rather than
    // return a picture.
    ASSERT_TRUE(file.resize(whole - 300 * 100 * 2));
    file.close();
    EXPECT_THROW(ds.RenderThumbnail(170, 255), dicom::DicomError);
    EXPECT_THROW(ds.FrameRendererFor(0)->renderScaled(170, 255), dicom::DicomError);
}

} // namespace
