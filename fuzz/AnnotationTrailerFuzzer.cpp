// Feeds the annotation trailer reader, the per-object row reader and the
// stamp bitmap reader with arbitrary bytes, then saves what was read and reads it back: whatever
// loaded must store and load again whole.

#include "editor/annotations/Stamps.h"
#include "editor/annotations/Storage.h"

#include <cstddef>
#include <cstdint>

using namespace editor::annotations;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const LoadedAnnotations loaded = ReadAnnotationElement(bytes);
    if (loaded.read > loaded.declared || int(loaded.objects.size()) > loaded.read)
        __builtin_trap();
    std::vector<const AnnotationObject*> objects;
    for (const auto& o : loaded.objects)
        objects.push_back(o.get());
    if (const auto again = BuildTrailer(objects)) {
        const LoadedAnnotations reread = ReadTrailer(*again);
        if (reread.objects.size() != objects.size() || !reread.problem.isEmpty())
            __builtin_trap();
    }
    // The same bytes as one row's compressed values.
    for (const char* name : {"TDCMeasureMouseSampleObjOnImg", "TDCFreeMouseSampleObjOnImg", "TDCImage32ObjOnImg"})
        LoadRows({DrawLayerRow{0, QStringLiteral("x"), QString::fromLatin1(name), bytes.toByteArray()}});
    // And as a journal stamp's stored bitmap.
    const QImage stamp = ReadStampBitmap(bytes.toByteArray());
    if (!stamp.isNull())
        StampIcon(stamp);
    return 0;
}
