// Manual windowing in a 1920 x 1080 editor on a 16-bit 3000 x 3000 DICOM
// image: one step of the mouse drag with its repaint (goal: 30 frames a
// second of CPU time), a press and release that window the whole frame once,
// and the whole frame windowed on every step for comparison. Times are CPU
// time of the whole process.

#include "dicom/DicomDataSet.h"
#include "dicom/DicomImageData.h"
#include "editor/display/MagnifierImage.h"
#include "editor/tools/EffectType.h"
#include "editor/window/BildEditorForm3.h"
#include "BenchEditor.h"
#include "toolkit/core/Settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <memory>
#include <vector>

namespace {

constexpr int kSize = 3000;

std::shared_ptr<IDicomDataSet> MakeObject()
{
    auto data = std::make_shared<IDicomDataSet>();
    DcmDataset& ds = data->Dataset();
    ds.putAndInsertString(DCM_SOPClassUID, UID_DigitalXRayImageStorageForPresentation);
    ds.putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1143.18");
    ds.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds.putAndInsertUint16(DCM_Rows, kSize);
    ds.putAndInsertUint16(DCM_Columns, kSize);
    ds.putAndInsertUint16(DCM_BitsAllocated, 16);
    ds.putAndInsertUint16(DCM_BitsStored, 16);
    ds.putAndInsertUint16(DCM_HighBit, 15);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds.putAndInsertString(DCM_WindowCenter, "30000");
    ds.putAndInsertString(DCM_WindowWidth, "20000");
    std::vector<Uint16> pixels(std::size_t(kSize) * kSize);
    Uint32 state = 4711;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        pixels[i] = Uint16((i % kSize) * 13 + (i / kSize) * 7 + (state >> 24));
    }
    ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    return data;
}

// An editor on the object, windowing by hand.
struct Editor : benchsupport::BenchEditor {
    Editor()
        : BenchEditor([](const QTemporaryDir&) {
              return std::make_unique<dicom::DicomImageData>(nullptr, MakeObject(), QString());
          })
    {
        form->SetEffectType(editor::kxeftManualWindowing);
    }
};

Editor& TheEditor()
{
    static Editor editor;
    return editor;
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

const QPoint kPress(700, 400);

// One mouse move of a windowing drag and the repaint of the main view.
void EditorWindowingDragMove(benchmark::State& state)
{
    Editor& e = TheEditor();
    QWidget* display = e.form->Display();
    SendMouse(display, QEvent::MouseButtonPress, kPress, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        step = (step + 7) % 120;
        SendMouse(display, QEvent::MouseMove, kPress + QPoint(step - 60, 60 - step), Qt::NoButton, Qt::LeftButton);
        display->repaint();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["shown_px"] = double(e.form->Windowing().Preview().width()) * e.form->Windowing().Preview().height();
    // After the timed loop: the release windows the whole frame once.
    SendMouse(display, QEvent::MouseButtonRelease, kPress, Qt::LeftButton, Qt::NoButton);
}

// Press, one move and release: the shown part made, the whole frame
// windowed once on release, and the repaint.
void EditorWindowingPressAndRelease(benchmark::State& state)
{
    Editor& e = TheEditor();
    QWidget* display = e.form->Display();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 2;
        SendMouse(display, QEvent::MouseButtonPress, kPress, Qt::LeftButton, Qt::LeftButton);
        SendMouse(display, QEvent::MouseMove, kPress + QPoint(step ? 15 : -15, 0), Qt::NoButton, Qt::LeftButton);
        SendMouse(display, QEvent::MouseButtonRelease, kPress, Qt::LeftButton, Qt::NoButton);
        display->repaint();
    }
}

// The whole frame windowed and repainted on every step: what each move of
// the drag would cost without the shown part.
void WholeFrameWindowStep(benchmark::State& state)
{
    Editor& e = TheEditor();
    int step = 0;
    for (auto _ : state) {
        step = (step + 7) % 120;
        e.form->ShowWindow(30000 + step * 50, 20000);
        e.form->Display()->repaint();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(EditorWindowingDragMove)->Unit(benchmark::kMillisecond)->Iterations(60)->MeasureProcessCPUTime();
BENCHMARK(EditorWindowingPressAndRelease)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(WholeFrameWindowStep)->Unit(benchmark::kMillisecond)->Iterations(10)->MeasureProcessCPUTime();
