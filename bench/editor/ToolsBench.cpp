// The editor's tool windows on a 12-megapixel picture: a quick brightness
// step from the click to the repainted main view (goal: 50 ms of CPU, the
// working copy changed in place), a quick filter click, one move of a free
// rotation drag in the editor (goal: 30 frames a second) and its press and
// release, and the library's rotation at display size against the whole
// picture. Times are CPU time of the whole process.

#include "editor/display/MagnifierImage.h"
#include "editor/effects/Geometry.h"
#include "editor/effects/Ops32.h"
#include "editor/tools/EditorTools.h"
#include "editor/window/BildEditorForm3.h"
#include "images/PictureFileImageData.h"
#include "BenchEditor.h"
#include "toolkit/core/Settings.h"

#include "BenchPicture.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {


using benchsupport::MakePicture;

// An editor on the picture with the quick tools shown.
struct Editor : benchsupport::BenchEditor {
    Editor()
        : BenchEditor([](const QTemporaryDir& dir) {
              const QString file = dir.filePath("1_1.bmp");
              MakePicture().convertToFormat(QImage::Format_RGB32).save(file, "BMP");
              return images::MakeJournalPictureImage(file, 1);
          })
    {
        QAction* quick = form->Action(QStringLiteral("Ljusstyrka/kontrast"));
        if (quick && !quick->isChecked())
            quick->trigger();
        QApplication::processEvents();
    }
};

Editor& TheEditor()
{
    static Editor editor;
    return editor;
}

// Click on "+1" of the brightness row, then the main view repaints.
void QuickBrightnessClickToRepaint(benchmark::State& state)
{
    Editor& e = TheEditor();
    QPushButton* plus = e.form->Tools()->QuickTools()->BrightnessButton(4);
    const uchar* before = e.form->WorkingBitmap().constBits();
    for (auto _ : state) {
        plus->click();
        e.form->Display()->repaint();
    }
    state.counters["detached"] = e.form->WorkingBitmap().constBits() != before ? 1 : 0;
    state.counters["MP"] = double(e.form->WorkingBitmap().width()) * e.form->WorkingBitmap().height() / 1e6;
}

// Click on a quick filter button ("Blur", 3 x 3), then the repaint.
void QuickFilterClickToRepaint(benchmark::State& state)
{
    Editor& e = TheEditor();
    QPushButton* blur = e.form->Tools()->QuickTools()->FilterButton(5);
    for (auto _ : state) {
        blur->click();
        e.form->Display()->repaint();
    }
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The editor's free rotation: one mouse move of the drag and its repaint.
void EditorRotationDragMove(benchmark::State& state)
{
    Editor& e = TheEditor();
    QWidget* display = e.form->Display();
    const QPoint press(900, 400);
    e.form->SetEffectType(editor::kxeftRotate);
    SendMouse(display, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    int dx = 2;
    for (auto _ : state) {
        SendMouse(display, QEvent::MouseMove, press - QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
        display->repaint();
        dx = dx % 60 + 2;
    }
    // After the timed loop: the release turns the whole picture once.
    SendMouse(display, QEvent::MouseButtonRelease, press - QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Press and release of a free rotation: the reduced copy made, the whole
// picture turned once.
void EditorRotationPressAndRelease(benchmark::State& state)
{
    Editor& e = TheEditor();
    QWidget* display = e.form->Display();
    const QPoint press(900, 400);
    for (auto _ : state) {
        e.form->SetEffectType(editor::kxeftRotate);
        SendMouse(display, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        SendMouse(display, QEvent::MouseMove, press - QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
        SendMouse(display, QEvent::MouseButtonRelease, press - QPoint(10, 0), Qt::LeftButton, Qt::NoButton);
        display->repaint();
    }
}

// One frame of a rotation drag: the picture turned by a few degrees, either
// as large as the main view shows it (Arg 1) or whole (Arg 0).
void RotationDragFrame(benchmark::State& state)
{
    static const QImage full = MakePicture();
    static const QImage shown = full.scaled(1440, 1080, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QImage& src = state.range(0) ? shown : full;
    QImage dst;
    int angle = 1;
    for (auto _ : state) {
        effects::Rotate32(src, dst, angle, src.width() / 2, src.height() / 2, false, 0xFF000000u);
        angle = angle % 30 + 1;
        benchmark::DoNotOptimize(dst.constBits());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(QuickBrightnessClickToRepaint)->Unit(benchmark::kMillisecond)->Iterations(20)->MeasureProcessCPUTime();
BENCHMARK(QuickFilterClickToRepaint)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(EditorRotationDragMove)->Unit(benchmark::kMillisecond)->Iterations(30)->MeasureProcessCPUTime();
BENCHMARK(EditorRotationPressAndRelease)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(RotationDragFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10)->MeasureProcessCPUTime();
