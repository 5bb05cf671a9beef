// libFuzzer target: a DICOM object read from a file, and every value of it
// through the attribute window's rules: "View All" text, resolution, frame
// time, categories, stored values and the value check. Errors are expected;
// crashes, hangs and huge allocations are not.

#include "dicom/DicomDataSet.h"
#include "editor/attributes/AttributeRows.h"
#include "editor/attributes/Calibration.h"
#include "editor/attributes/FramePlayer.h"
#include "editor/attributes/ValueCheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.dcm"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    IDicomDataSet ds;
    ds.SetPixelCap(std::uint64_t{64} << 20);
    try {
        ds.LoadFile(path);
    } catch (const dicom::DicomError&) {
        return 0;
    }
    const QByteArray charset = ds.GetValue(0x0008, 0x0005).toLatin1();
    for (const dicom::DicomAttribute& a : ds.GetAllAttributes()) {
        (void)editor::ViewAllText(a.Value, a.Length);
        (void)editor::AttributeValueProblem(a.Group, a.Element, editor::StoredValue(a.Value), charset);
        (void)editor::InputTypeForVr(ds.GetVR(a.Group, a.Element));
    }
    if (const auto dpi = editor::DpiFromSpacing(ds.GetValue(0x0028, 0x0030)))
        (void)editor::SpacingForDpi(*dpi);
    (void)editor::FrameTimeFromAttribute(ds.GetValue(0x0018, 0x1063));
    (void)editor::CategoryLines(ds.GetValue(0x0020, 0x4000));
    const int frames = int(std::min<unsigned>(ds.FrameCount(), 1u << 30));
    (void)editor::NextFrame(frames - 1, editor::PlayMode::PingPongForward, frames);
    return 0;
}
