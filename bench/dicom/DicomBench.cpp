// DICOM rendering next to DCMTK's DicomImage in the same run:
// - a window change on a decoded 3000 x 3000 16-bit frame (the editor's
//   window drag) against DicomImage::setWindow + getOutputData(8);
// - 170-pixel thumbnails of 20 objects of 1000 x 1300, 16 bits, read from
//   files (IDicomDataSet::RenderThumbnail, which icons are made with),
//   against DicomImage construct + createScaledImage.

#include "dicom/DicomDataSet.h"
#include "dicom/FrameRenderer.h"

#include <QTemporaryDir>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Builds an unsigned MONOCHROME2 object of rows by columns in ds, using all 16 bits (high bit 15),
// with one stored window of centre 30000 and width 20000; seed varies the pixels and ends the SOP
// instance UID, so each object gets its own.
void FillGrey16(DcmDataset& ds, int rows, int columns, unsigned seed)
{
    ds.putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds.putAndInsertString(DCM_SOPInstanceUID, ("1.2.826.0.1.99." + std::to_string(seed)).c_str());
    ds.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(rows));
    ds.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(columns));
    ds.putAndInsertUint16(DCM_BitsAllocated, 16);
    ds.putAndInsertUint16(DCM_BitsStored, 16);
    ds.putAndInsertUint16(DCM_HighBit, 15);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds.putAndInsertString(DCM_WindowCenter, "30000");
    ds.putAndInsertString(DCM_WindowWidth, "20000");
    std::vector<Uint16> pixels(static_cast<size_t>(rows) * columns);
    // Each pixel is a ramp across and down plus the top 8 bits of a linear congruential state (0
    // to 255 of noise); on 3000 by 3000 the largest sum is 2999·13 + 2999·7 + 255 = 60235, which
    // fits in 16 bits without wrapping.
    Uint32 state = seed * 2654435761u + 1;
    for (size_t i = 0; i < pixels.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        pixels[i] = static_cast<Uint16>((i % columns) * 13 + (i / columns) * 7 + (state >> 24));
    }
    ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
}

// Window centres swept through like a drag.
double Centre(int64_t i)
{
    // i = 0 gives 20000, i = 199 gives 39900, and i = 200 starts over at 20000, so the sweep
    // repeats every 200 iterations.
    return 20000.0 + static_cast<double>(i % 200) * 100.0;
}

void BM_WindowChange_Ours(benchmark::State& state)
{
    IDicomDataSet ds;
    FillGrey16(ds.Dataset(), 3000, 3000, 1);
    // The frame and its renderer for frame 0 are made once, before the timed loop, so each
    // iteration times only setWindow and render at width 8000.
    auto renderer = ds.FrameRendererFor(0);
    int64_t i = 0;
    for (auto _ : state) {
        renderer->setWindow(Centre(i++), 8000);
        QImage picture = renderer->render();
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_WindowChange_Ours)->Unit(benchmark::kMillisecond);

void BM_WindowChange_DicomImage(benchmark::State& state)
{
    DcmFileFormat file;
    FillGrey16(*file.getDataset(), 3000, 3000, 1);
    // Frame 0, one frame; the object exists only in memory, so its transfer syntax is given here.
    DicomImage image(file.getDataset(), EXS_LittleEndianExplicit, CIF_UsePartialAccessToPixelData, 0, 1);
    int64_t i = 0;
    for (auto _ : state) {
        image.setWindow(Centre(i++), 8000);
        // Asks for the windowed frame at 8 bits per sample.
        const void* data = image.getOutputData(8);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_WindowChange_DicomImage)->Unit(benchmark::kMillisecond);

constexpr int kObjects = 20;

// Twenty files of 1000 columns by 1300 rows, written once into a temporary directory that goes
// away with the object at exit.
struct Study {
    QTemporaryDir dir;
    std::vector<std::string> files;
    Study()
    {
        for (int n = 0; n < kObjects; ++n) {
            DcmFileFormat file;
            FillGrey16(*file.getDataset(), 1300, 1000, static_cast<unsigned>(n + 10));
            files.push_back(dir.filePath(QStringLiteral("%1.dcm").arg(n)).toStdString());
            file.saveFile(files.back().c_str(), EXS_LittleEndianExplicit);
        }
    }
};

Study& TheStudy()
{
    // Built on the first call, before either thumbnail loop starts, so writing the files is never
    // timed and both benchmarks read the same files.
    static Study study;
    return study;
}

void BM_Thumbnails20_Ours(benchmark::State& state)
{
    Study& study = TheStudy();
    for (auto _ : state)
        for (const std::string& path : study.files) {
            // A fresh data set for each file, so loading, choosing the window from the file's
            // attributes and scaling are all timed.
            IDicomDataSet ds;
            ds.LoadFile(QString::fromStdString(path));
            ds.SetWindowMode(ds.WindowModeFromAttributes());
            // 170 by 221 keeps the objects' 1000 to 1300 shape, with both sides scaled by 0.17.
            QImage icon = ds.RenderThumbnail(170, 221);
            benchmark::DoNotOptimize(icon.constBits());
        }
}
BENCHMARK(BM_Thumbnails20_Ours)->Unit(benchmark::kMillisecond);

void BM_Thumbnails20_DicomImage(benchmark::State& state)
{
    Study& study = TheStudy();
    for (auto _ : state)
        for (const std::string& path : study.files) {
            DcmFileFormat file;
            file.loadFile(path.c_str());
            DicomImage image(file.getDataset(), file.getDataset()->getOriginalXfer(),
                             CIF_UsePartialAccessToPixelData, 0, 1);
            // Index 0 picks the first window stored in the data set, which FillGrey16 wrote as
            // centre 30000 and width 20000.
            image.setWindow(0);
            // Interpolation is on and the aspect flag is 0 because both sides are given; the
            // scaled image is owned here and freed on each pass.
            std::unique_ptr<DicomImage> scaled(image.createScaledImage(170UL, 221UL, 1, 0));
            benchmark::DoNotOptimize(scaled->getOutputData(8));
        }
}
BENCHMARK(BM_Thumbnails20_DicomImage)->Unit(benchmark::kMillisecond);

} // namespace
