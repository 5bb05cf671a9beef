#include "dicom/FrameRenderer.h"

#include "dicom/DicomSetup.h"
#include "dicom/Jpeg2000Codec.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfcache.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmimage/diregist.h> // colour images
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmimgle/discalet.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace dicom {

namespace {

std::uint64_t ReadUS(DcmItem& dataset, const DcmTagKey& tag)
{
    Uint16 value = 0;
    dataset.findAndGetUint16(tag, value);
    return value;
}

// The object's pixel data, or none when it is missing or an element of that
// tag that is no pixel data (a damaged file can hold one).
DcmPixelData* PixelDataOf(DcmItem& dataset)
{
    DcmElement* element = nullptr;
    if (dataset.findAndGetElement(DCM_PixelData, element).bad())
        return nullptr;
    return dynamic_cast<DcmPixelData*>(element);
}

std::string Describe(const PixelGeometry& g)
{
    return std::to_string(g.columns) + " x " + std::to_string(g.rows) + ", " + std::to_string(g.samples) +
           " samples of " + std::to_string(g.bitsAllocated) + " bits, " + std::to_string(g.frames) + " frames";
}

// RLE keeps each frame in one fragment, whose header gives the number of
// segments and where they start. DCMTK's decoder reads wherever the offsets
// point, so they must lie inside the fragment, in order.
void CheckRleHeaders(DcmPixelSequence& sequence, const PixelGeometry& g)
{
    if (sequence.card() - 1 != g.frames)
        throw DicomError("RLE pixel data need one fragment per frame: " + Describe(g));
    const std::uint64_t segments = g.samples * ((g.bitsAllocated + 7) / 8);
    for (unsigned long i = 1; i < sequence.card(); ++i) {
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        if (sequence.getItem(item, i).bad() || item == nullptr || item->getUint8Array(bytes).bad())
            throw DicomError("An RLE fragment cannot be read");
        const Uint32 length = item->getLength();
        if (bytes == nullptr || length < 64)
            throw DicomError("An RLE fragment has no header");
        auto word = [bytes](int index) {
            const Uint8* p = bytes + 4 * index;
            return static_cast<Uint32>(p[0]) | (static_cast<Uint32>(p[1]) << 8) | (static_cast<Uint32>(p[2]) << 16) |
                   (static_cast<Uint32>(p[3]) << 24);
        };
        if (word(0) != segments)
            throw DicomError("An RLE fragment has " + std::to_string(word(0)) + " segments, not " +
                             std::to_string(segments));
        Uint32 previous = 64;
        for (std::uint64_t s = 0; s < segments; ++s) {
            const Uint32 offset = word(static_cast<int>(s) + 1);
            if (offset < previous || offset >= length)
                throw DicomError("An RLE segment lies outside its fragment");
            previous = offset;
        }
    }
}

// `range` holds the smallest and largest value of the whole frame when `image`
// is only a reduced copy of it: its min-max window must still be the frame's.
void ApplyWindowMode(DicomImage& image, WindowMode mode, const std::optional<std::pair<double, double>>& range)
{
    if (!image.isMonochrome())
        return;
    auto minMax = [&] {
        if (!range)
            image.setMinMaxWindow();
        else // DicomImage's own min-max window formula
            image.setWindow((range->first + range->second + 1) / 2, range->second - range->first + 1);
    };
    switch (mode) {
    case WindowMode::Default:
        image.setNoVoiTransformation();
        break;
    case WindowMode::Stored:
        if (image.getWindowCount() == 0 || !image.setWindow(0))
            minMax();
        break;
    case WindowMode::Automatic:
        minMax();
        break;
    }
}

// Everything DicomImage reads to window a grey frame once its stored values
// are known, as long as DirectThumbnailFits holds.
const DcmTagKey kWindowingTags[] = {
    DCM_SamplesPerPixel, DCM_PhotometricInterpretation, DCM_BitsAllocated, DCM_BitsStored, DCM_HighBit,
    DCM_PixelRepresentation, DCM_RescaleIntercept, DCM_RescaleSlope, DCM_RescaleType, DCM_WindowCenter,
    DCM_WindowWidth, DCM_WindowCenterWidthExplanation, DCM_VOILUTFunction, DCM_PresentationLUTShape};

// Frames whose stored values are the values DicomImage scales and windows:
// grey, uncompressed little endian, 8 or 16 bits with the value in the low
// bits, and no modality table, rescale, padding or overlay in between.
bool DirectThumbnailFits(DcmItem& dataset, E_TransferSyntax xfer, const PixelGeometry& g)
{
    if ((xfer != EXS_LittleEndianExplicit && xfer != EXS_LittleEndianImplicit) || g.samples != 1 ||
        (g.bitsAllocated != 8 && g.bitsAllocated != 16))
        return false;
    OFString photometric;
    dataset.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    if (photometric != "MONOCHROME1" && photometric != "MONOCHROME2")
        return false;
    if (ReadUS(dataset, DCM_HighBit) + 1 != ReadUS(dataset, DCM_BitsStored) ||
        ReadUS(dataset, DCM_PixelRepresentation) > 1)
        return false;
    for (const DcmTagKey& tag :
         {DCM_ModalityLUTSequence, DCM_VOILUTSequence, DCM_PixelPaddingValue, DCM_PixelPaddingRangeLimit})
        if (dataset.tagExists(tag))
            return false;
    Float64 slope = 1;
    Float64 intercept = 0;
    if ((dataset.tagExists(DCM_RescaleSlope) &&
         (dataset.findAndGetFloat64(DCM_RescaleSlope, slope).bad() || slope != 1)) ||
        (dataset.tagExists(DCM_RescaleIntercept) &&
         (dataset.findAndGetFloat64(DCM_RescaleIntercept, intercept).bad() || intercept != 0)))
        return false;
    for (unsigned long i = 0; i < dataset.card(); ++i) {
        const DcmElement* element = dataset.getElement(i);
        if (element != nullptr && element->getGTag() >= 0x6000 && element->getGTag() <= 0x60FF)
            return false;
    }
    DcmPixelData* pixelData = PixelDataOf(dataset);
    if (pixelData == nullptr)
        return false; // the full decode says why
    E_TransferSyntax current = EXS_Unknown;
    const DcmRepresentationParameter* param = nullptr;
    pixelData->getCurrentRepresentationKey(current, param);
    return !DcmXfer(current).isEncapsulated() && g.rows * g.columns * g.bitsAllocated / 8 <= 0xFFFFFFFFu;
}

// DicomImage's horizontal pass (pbmplus interpolation) as a plan, the same
// for every row: target pixel q is (kHalf + sum over k < span of
// weight[q x span + k] x source[start[q] + k]) / SCALE_FACTOR. Each target
// pixel takes a run of neighbouring source pixels; runs shorter than `span`
// are padded with zero weights, so the sums have no dependencies.
struct HorizontalPlan {
    std::vector<Uint32> start;
    std::vector<Sint32> weight;
    Uint32 span = 0;
};

HorizontalPlan PlanHorizontal(Uint32 source, Uint32 target)
{
    const auto scale = static_cast<unsigned long>((static_cast<double>(target) / static_cast<double>(source)) *
                                                  SCALE_FACTOR);
    // The steps of DCMTK's loop: (source pixel, weight), a run ending at
    // each step that completes a target pixel.
    std::vector<std::pair<Uint32, Sint32>> steps;
    std::vector<std::size_t> ends;
    auto add = [&](Uint32 x, unsigned long weight, bool flush) {
        steps.emplace_back(x, static_cast<Sint32>(weight));
        if (flush)
            ends.push_back(steps.size());
    };
    unsigned long fill = SCALE_FACTOR;
    bool need = false;
    for (Uint32 x = 0; x < source; ++x) {
        unsigned long left = scale;
        while (left >= fill) {
            add(x, fill, true);
            left -= fill;
            fill = SCALE_FACTOR;
            need = true;
        }
        if (left > 0) {
            add(x, left, false);
            need = false;
            fill -= left;
        }
    }
    if (!need) // the last pixel fills what is left of the last target pixel
        add(source - 1, fill, true);
    if (ends.size() > target)
        ends.resize(target);

    HorizontalPlan plan;
    std::size_t first = 0;
    for (std::size_t end : ends) {
        plan.span = std::max(plan.span, steps[end - 1].first - steps[first].first + 1);
        first = end;
    }
    plan.span = std::min(plan.span, source);
    plan.weight.assign(ends.size() * plan.span, 0);
    first = 0;
    for (std::size_t q = 0; q < ends.size(); ++q) {
        const Uint32 start = std::min(steps[first].first, source - plan.span);
        plan.start.push_back(start);
        for (std::size_t i = first; i < ends[q]; ++i)
            plan.weight[q * plan.span + (steps[i].first - start)] += steps[i].second;
        first = ends[q];
    }
    return plan;
}

// Frame 0 scaled to width x height as DicomImage scales it (its pbmplus
// interpolation over the stored values, which are its intermediate values
// here), reading the pixel data a band of rows at a time so the frame is
// never held whole: each target row is summed up from its source rows as
// they arrive, then reduced along the row. Values are masked to
// Bits Stored and sign-extended when T is signed. `range` receives the
// smallest and largest value of the whole frame.
template <typename T, typename Raw>
std::vector<T> ScaledValues(DcmItem& dataset, const PixelGeometry& g, int width, int height,
                            std::pair<double, double>& range)
{
    DcmElement* element = nullptr;
    dataset.findAndGetElement(DCM_PixelData, element);
    const std::size_t columns = static_cast<std::size_t>(g.columns);
    const Uint32 rows = static_cast<Uint32>(g.rows);
    const Uint32 rowBytes = static_cast<Uint32>(columns * sizeof(Raw));
    const unsigned bits = static_cast<unsigned>(ReadUS(dataset, DCM_BitsStored));
    const Uint32 mask = (Uint32{1} << bits) - 1;
    const Uint32 signBit = Uint32{1} << (bits - 1);

    constexpr Uint32 kBandRows = 32;
    std::vector<Raw> band(columns * std::min(kBandRows, rows));
    std::vector<T> row(columns);
    DcmFileCache cache;
    Uint32 next = 0;
    Uint32 bandStart = 0;
    Uint32 bandRows = 0;
    // The min-max is kept as signed 16 bits, unsigned values biased by
    // 0x8000: vector units compare those directly.
    auto biased = [](T v) {
        if constexpr (std::is_signed_v<T>)
            return static_cast<Sint16>(v);
        else
            return static_cast<Sint16>(v ^ 0x8000);
    };
    Sint16 low = std::numeric_limits<Sint16>::max();
    Sint16 high = std::numeric_limits<Sint16>::min();
    auto readRow = [&]() -> const T* {
        if (next >= bandStart + bandRows) {
            bandStart = next;
            bandRows = std::min(kBandRows, rows - next);
            if (element->getPartialValue(band.data(), bandStart * rowBytes, bandRows * rowBytes, &cache).bad())
                throw DicomError("The pixel data cannot be read");
        }
        const Raw* raw = band.data() + (next - bandStart) * columns;
        ++next;
        if constexpr (std::is_same_v<T, Raw>)
            if (mask == std::numeric_limits<Raw>::max())
                return raw; // nothing to mask: the row as read
        T* out = row.data();
        for (std::size_t x = 0; x < columns; ++x) {
            const Uint32 v = raw[x] & mask;
            out[x] = std::is_signed_v<T>
                         ? static_cast<T>(static_cast<Sint32>(v ^ signBit) - static_cast<Sint32>(signBit))
                         : static_cast<T>(v);
        }
        return out;
    };
    // Rows the vertical pass does not go over count for the min-max window.
    auto extend = [&](const T* values) {
        Sint16 lo = low;
        Sint16 hi = high;
        for (std::size_t x = 0; x < columns; ++x) {
            lo = std::min(lo, biased(values[x]));
            hi = std::max(hi, biased(values[x]));
        }
        low = lo;
        high = hi;
    };

    const std::size_t outRows = static_cast<std::size_t>(height);
    const std::size_t outColumns = static_cast<std::size_t>(width);
    constexpr Sint32 kScale = SCALE_FACTOR;
    constexpr Sint32 kHalf = HALFSCALE_FACTOR;
    constexpr Sint32 maxValue = std::is_signed_v<T> ? 32767 : 65535;
    const HorizontalPlan plan = columns == outColumns ? HorizontalPlan{}
                                                      : PlanHorizontal(static_cast<Uint32>(columns),
                                                                       static_cast<Uint32>(width));
    std::vector<T> vertical(columns);
    std::vector<T> scaled(outColumns * outRows);
    auto reduceRow = [&](const T* in, std::size_t y) {
        T* out = scaled.data() + y * outColumns;
        if (columns == outColumns) {
            std::copy_n(in, columns, out);
            return;
        }
        const Sint32* weight = plan.weight.data();
        for (std::size_t q = 0; q < plan.start.size(); ++q, weight += plan.span) {
            const T* run = in + plan.start[q];
            Sint32 v = kHalf;
            for (Uint32 k = 0; k < plan.span; ++k)
                v += weight[k] * run[k];
            out[q] = static_cast<T>(std::min(v / kScale, maxValue));
        }
    };
    if (rows == outRows) {
        for (std::size_t y = 0; y < outRows; ++y) {
            const T* values = readRow();
            extend(values);
            reduceRow(values, y);
        }
    } else {
        // DCMTK's fixed-point weights. No weight exceeds kScale, so weights
        // fit T and every sum stays within 32 bits; T x T products let the
        // compiler use 16-bit multiplies. The min-max runs along.
        using Wide = std::conditional_t<std::is_signed_v<T>, Sint32, Uint32>;
        const auto scale = static_cast<unsigned long>((static_cast<double>(height) / static_cast<double>(rows)) *
                                                      SCALE_FACTOR);
        std::vector<Sint32> sum(columns, kHalf);
        unsigned long fill = SCALE_FACTOR;
        unsigned long left = scale;
        bool need = true;
        const T* source = nullptr;
        for (std::size_t y = 0; y < outRows; ++y) {
            while (left < fill) {
                if (need && next < rows)
                    source = readRow();
                const auto weight = static_cast<T>(left);
                Sint32* total = sum.data();
                Sint16 lo = low;
                Sint16 hi = high;
                for (std::size_t x = 0; x < columns; ++x) {
                    total[x] += static_cast<Sint32>(static_cast<Wide>(weight) * static_cast<Wide>(source[x]));
                    lo = std::min(lo, biased(source[x]));
                    hi = std::max(hi, biased(source[x]));
                }
                low = lo;
                high = hi;
                fill -= left;
                left = scale;
                need = true;
            }
            if (need && next < rows) {
                source = readRow();
                need = false;
            }
            const auto weight = static_cast<T>(fill);
            T* out = vertical.data();
            Sint32* total = sum.data();
            Sint16 lo = low;
            Sint16 hi = high;
            for (std::size_t x = 0; x < columns; ++x) {
                const auto product = static_cast<Sint32>(static_cast<Wide>(weight) * static_cast<Wide>(source[x]));
                out[x] = static_cast<T>(std::min((total[x] + product) / kScale, maxValue));
                total[x] = kHalf;
                lo = std::min(lo, biased(source[x]));
                hi = std::max(hi, biased(source[x]));
            }
            low = lo;
            high = hi;
            reduceRow(out, y);
            left -= fill;
            if (left == 0) {
                left = scale;
                need = true;
            }
            fill = SCALE_FACTOR;
        }
    }
    while (next < rows)
        extend(readRow());
    const auto unbiased = [](Sint16 v) {
        return std::is_signed_v<T> ? static_cast<double>(v) : static_cast<double>(static_cast<Uint16>(v) ^ 0x8000);
    };
    range = {unbiased(low), unbiased(high)};
    return scaled;
}

// Fills `small` with frame 0 reduced to width x height, stored as the object
// stores its values, and the attributes DicomImage windows it by. Returns
// the smallest and largest value of the whole frame.
template <typename T, typename Raw>
std::pair<double, double> ReducedFrame(DcmItem& dataset, const PixelGeometry& g, int width, int height,
                                       DcmDataset& small)
{
    std::pair<double, double> range;
    const std::vector<T> scaled = ScaledValues<T, Raw>(dataset, g, width, height, range);
    for (const DcmTagKey& tag : kWindowingTags) {
        DcmElement* element = nullptr;
        if (dataset.findAndGetElement(tag, element).good() && element != nullptr)
            small.insert(static_cast<DcmElement*>(element->clone()));
    }
    small.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(height));
    small.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(width));
    // Negative values go back to their two's complement, as stored.
    std::vector<Raw> stored(scaled.size());
    std::transform(scaled.begin(), scaled.end(), stored.begin(), [](T v) { return static_cast<Raw>(v); });
    const auto count = static_cast<unsigned long>(stored.size());
    if constexpr (sizeof(Raw) == 2)
        small.putAndInsertUint16Array(DCM_PixelData, stored.data(), count);
    else
        small.putAndInsertUint8Array(DCM_PixelData, stored.data(), count);
    return range;
}

} // namespace

PixelGeometry CheckPixelGeometry(DcmItem& dataset, std::uint64_t cap)
{
    PixelGeometry g;
    g.rows = ReadUS(dataset, DCM_Rows);
    g.columns = ReadUS(dataset, DCM_Columns);
    g.samples = ReadUS(dataset, DCM_SamplesPerPixel);
    g.bitsAllocated = ReadUS(dataset, DCM_BitsAllocated);
    const std::uint64_t bitsStored = ReadUS(dataset, DCM_BitsStored);
    Sint32 frames = 1;
    if (dataset.tagExistsWithValue(DCM_NumberOfFrames) &&
        dataset.findAndGetSint32(DCM_NumberOfFrames, frames).bad())
        throw DicomError("Number of Frames is not a number");
    if (frames < 1)
        throw DicomError("Number of Frames is " + std::to_string(frames));
    g.frames = static_cast<std::uint64_t>(frames);

    if (g.rows == 0 || g.columns == 0)
        throw DicomError("The object has no rows or columns");
    if (g.samples != 1 && g.samples != 3)
        throw DicomError("Samples per Pixel is " + std::to_string(g.samples));
    if (g.bitsAllocated != 1 && g.bitsAllocated != 8 && g.bitsAllocated != 16 && g.bitsAllocated != 32)
        throw DicomError("Bits Allocated is " + std::to_string(g.bitsAllocated));
    if (bitsStored == 0 || bitsStored > g.bitsAllocated)
        throw DicomError("Bits Stored is " + std::to_string(bitsStored));

    // All factors are below 2^16, so the products of one frame fit 64 bits.
    const std::uint64_t pixels = g.rows * g.columns * g.samples;
    if (pixels * 4 > cap)
        throw DicomError("The image is too large: " + Describe(g));

    DcmPixelData* pixelData = PixelDataOf(dataset);
    if (pixelData == nullptr)
        throw DicomError("The object has no pixel data");
    E_TransferSyntax xfer = EXS_Unknown;
    const DcmRepresentationParameter* param = nullptr;
    pixelData->getCurrentRepresentationKey(xfer, param);
    if (DcmXfer(xfer).isEncapsulated()) {
        DcmPixelSequence* sequence = nullptr;
        if (pixelData->getEncapsulatedRepresentation(xfer, param, sequence).bad() || sequence == nullptr)
            throw DicomError("The compressed pixel data cannot be read");
        // The first item is the offset table; every frame needs an item of its own.
        const unsigned long items = sequence->card();
        if (items < 2 || g.frames > items - 1)
            throw DicomError("The pixel data hold fewer fragments than frames: " + Describe(g));
        if (xfer == EXS_RLELossless)
            CheckRleHeaders(*sequence, g);
    } else {
        const std::uint64_t frameBytes = (pixels * g.bitsAllocated + 7) / 8;
        const std::uint64_t length = pixelData->getLengthField();
        if (length / frameBytes < g.frames)
            throw DicomError("The pixel data are shorter than " + Describe(g));
    }
    return g;
}

FrameRenderer::FrameRenderer(DcmItem& dataset, E_TransferSyntax xfer, unsigned frame, std::uint64_t cap)
{
    RegisterCodecs();
    const PixelGeometry g = CheckPixelGeometry(dataset, cap);
    if (frame >= g.frames)
        throw DicomError("The object has no frame " + std::to_string(frame));
    TakeJpeg2000Error();
    try {
        image_ = std::make_unique<DicomImage>(&dataset, xfer,
                                              CIF_UsePartialAccessToPixelData, frame, 1);
    } catch (const std::bad_alloc&) {
        throw DicomError("Out of memory for " + Describe(g));
    }
    // DCMTK passes only its own status on; a JPEG 2000 decoder says why.
    const std::string reason = TakeJpeg2000Error();
    if (image_->getStatus() != EIS_Normal)
        throw DicomError(reason.empty() ? DicomImage::getString(image_->getStatus()) : reason);
    if (image_->getFrameCount() < 1)
        throw DicomError(reason.empty() ? "The frame could not be decoded" : reason);
}

FrameRenderer::FrameRenderer(std::unique_ptr<DicomImage> image) : image_(std::move(image)) {}

FrameRenderer::~FrameRenderer() = default;

int FrameRenderer::width() const
{
    return static_cast<int>(image_->getWidth());
}

int FrameRenderer::height() const
{
    return static_cast<int>(image_->getHeight());
}

bool FrameRenderer::isMonochrome() const
{
    return image_->isMonochrome();
}

void FrameRenderer::setWindowMode(WindowMode mode)
{
    ApplyWindowMode(*image_, mode, std::nullopt);
}

void FrameRenderer::setWindow(double center, double width)
{
    if (image_->isMonochrome())
        image_->setWindow(center, width);
}

QImage FrameRenderer::render() const
{
    return Output(*image_);
}

QImage FrameRenderer::renderScaled(int width, int height) const
{
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        throw DicomError("Bad icon size");
    std::unique_ptr<DicomImage> scaled(
        image_->createScaledImage(static_cast<unsigned long>(width), static_cast<unsigned long>(height), 1, 0));
    if (!scaled || scaled->getStatus() != EIS_Normal)
        throw DicomError("The frame could not be scaled");
    return Output(*scaled);
}

std::unique_ptr<FrameRenderer> FrameRenderer::reduced(int left, int top, int partWidth, int partHeight, int width,
                                                      int height) const
{
    if (left < 0 || top < 0 || partWidth < 1 || partHeight < 1 || left + partWidth > this->width() ||
        top + partHeight > this->height() || width < 1 || height < 1 || width > 65535 || height > 65535)
        throw DicomError("Bad part of the frame");
    std::unique_ptr<DicomImage> small;
    // DCMTK's averaging reduction, the one of its scalers that also clips.
    try {
        small.reset(image_->createScaledImage(left, top, static_cast<unsigned long>(partWidth),
                                              static_cast<unsigned long>(partHeight), static_cast<unsigned long>(width),
                                              static_cast<unsigned long>(height), 2, 0));
    } catch (const std::bad_alloc&) {
        throw DicomError("Out of memory for the reduced frame");
    }
    if (!small || small->getStatus() != EIS_Normal)
        throw DicomError("The frame could not be scaled");
    return std::unique_ptr<FrameRenderer>(new FrameRenderer(std::move(small)));
}

QImage FrameRenderer::thumbnail(DcmItem& dataset, E_TransferSyntax xfer, WindowMode mode, int width, int height,
                                std::uint64_t cap)
{
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        throw DicomError("Bad icon size");
    RegisterCodecs();
    const PixelGeometry g = CheckPixelGeometry(dataset, cap);
    if (!DirectThumbnailFits(dataset, xfer, g)) {
        FrameRenderer renderer(dataset, xfer, 0, cap);
        renderer.setWindowMode(mode);
        return renderer.renderScaled(width, height);
    }
    try {
        // The small frame is windowed by DicomImage as the whole one would be.
        DcmDataset small;
        const bool isSigned = ReadUS(dataset, DCM_PixelRepresentation) == 1;
        const bool wide = g.bitsAllocated == 16;
        const std::pair<double, double> range =
            isSigned ? (wide ? ReducedFrame<Sint16, Uint16>(dataset, g, width, height, small)
                             : ReducedFrame<Sint16, Uint8>(dataset, g, width, height, small))
                     : (wide ? ReducedFrame<Uint16, Uint16>(dataset, g, width, height, small)
                             : ReducedFrame<Uint16, Uint8>(dataset, g, width, height, small));
        DicomImage image(&small, EXS_LittleEndianExplicit, 0UL, 0UL, 1UL);
        if (image.getStatus() != EIS_Normal)
            throw DicomError(DicomImage::getString(image.getStatus()));
        ApplyWindowMode(image, mode, range);
        return Output(image);
    } catch (const std::bad_alloc&) {
        throw DicomError("Out of memory for " + Describe(g));
    }
}

bool FrameRenderer::thumbnailReadsDirectly(DcmItem& dataset, E_TransferSyntax xfer, std::uint64_t cap)
{
    return DirectThumbnailFits(dataset, xfer, CheckPixelGeometry(dataset, cap));
}

QImage FrameRenderer::Output(DicomImage& image)
{
    const bool grey = image.isMonochrome();
    const int w = static_cast<int>(image.getWidth());
    const int h = static_cast<int>(image.getHeight());
    QImage out(w, h, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (out.isNull())
        throw DicomError("Out of memory for the picture");
    const size_t rowBytes = static_cast<size_t>(w) * (grey ? 1 : 3);
    if (static_cast<size_t>(out.bytesPerLine()) == rowBytes) {
        // Unpadded rows: DCMTK writes straight into the picture.
        if (!image.getOutputData(out.bits(), out.sizeInBytes(), 8, 0, 0))
            throw DicomError("The frame could not be rendered");
        return out;
    }
    const auto* data = static_cast<const uchar*>(image.getOutputData(8, 0, 0));
    if (data == nullptr)
        throw DicomError("The frame could not be rendered");
    for (int y = 0; y < h; ++y)
        std::memcpy(out.scanLine(y), data + rowBytes * static_cast<size_t>(y), rowBytes);
    return out;
}

} // namespace dicom
