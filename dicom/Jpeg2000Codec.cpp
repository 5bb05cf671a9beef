/*
 * Connects OpenJPEG to DCMTK as a codec for the two JPEG 2000 transfer syntaxes, converting
 * between encapsulated code streams and native pixel data in both directions. Decoding reads the
 * dataset's pixel layout with ReadLayout, finds each frame's fragments with FrameFragments, joins
 * them with CodeStream and unpacks samples with DecodeStream. Encoding checks the same layout,
 * turns each frame into a J2K stream with EncodeFrame and stores the streams in a new pixel
 * sequence behind an offset table. Every failure goes through Fail, which keeps its text in a
 * per-thread slot that TakeJpeg2000Error hands out and clears. RegisterJpeg2000Codecs must run
 * before DCMTK can choose either codec.
 */
#include "dicom/Jpeg2000Codec.h"

#include "images/codecs/OpenJpegStreams.h"

#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcerror.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcstack.h>
#include <dcmtk/dcmdata/dcvrpobw.h>
#include <dcmtk/ofstd/ofstd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace dicom {

namespace {

using namespace images::openjpeg;

// Last failure text for the calling thread; Fail overwrites it and TakeJpeg2000Error empties it.
thread_local std::string lastError;

// Records the text for TakeJpeg2000Error and wraps it in a DCMTK error condition, so each failing
// path is a single return statement.
OFCondition Fail(const std::string& text)
{
    lastError = text;
    return OFCondition(OFM_dcmjp2k, 1, OF_error, text.c_str());
}

// A decoded frame may take at most this much; all frames together must fit
// a DICOM element (32-bit length).
constexpr std::uint64_t kFrameByteCap = std::uint64_t{1} << 30;
// The largest even 32-bit value, so that decode can pad an odd total to even length and still pass
// the padded size as a Uint32.
constexpr std::uint64_t kTotalByteCap = 0xFFFFFFFEu;

// A stream that starts with these bytes is decoded as a raw J2K code stream; FrameFragments also
// treats it as the start of a frame.
const Uint8 kCodeStreamStart[] = {0xFF, 0x4F, 0xFF, 0x51};
// A stream that starts with these bytes is decoded in the JP2 file format.
const Uint8 kJp2Signature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};

// False when the data are shorter than the prefix, so short or empty fragments never match.
bool StartsWith(const Uint8* data, size_t size, const Uint8* prefix, size_t length)
{
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

// What the dataset says about its pixels.
struct Layout {
    Uint16 rows = 0;
    Uint16 columns = 0;
    Uint16 samples = 0;
    Uint16 bitsAllocated = 0;
    Uint16 bitsStored = 0;
    Uint16 highBit = 0;
    Uint16 pixelRepresentation = 0;
    Uint16 planar = 0;
    Uint32 frames = 1;
    OFString photometric;
    std::uint64_t pixels = 0; // per frame
    // Bytes of one native frame: pixels × samples × bytes per sample.
    std::uint64_t frameBytes = 0;
};

// Fills the layout, using defaults for optional attributes: 1 sample, Bits Stored equal to Bits
// Allocated, High Bit one below Bits Stored, and one frame. Absent Pixel Representation and Planar
// Configuration stay 0. It then rejects layouts this codec cannot handle. Example: 512 × 512 × 3
// samples × 8 bits gives 786432 bytes per frame, well under the 2^30 cap.
OFCondition ReadLayout(DcmItem& item, Layout& l)
{
    if (item.findAndGetUint16(DCM_Rows, l.rows).bad() || item.findAndGetUint16(DCM_Columns, l.columns).bad() ||
        item.findAndGetUint16(DCM_BitsAllocated, l.bitsAllocated).bad())
        return Fail("The object lacks Rows, Columns or Bits Allocated");
    if (item.findAndGetUint16(DCM_SamplesPerPixel, l.samples).bad())
        l.samples = 1;
    if (item.findAndGetUint16(DCM_BitsStored, l.bitsStored).bad())
        l.bitsStored = l.bitsAllocated;
    if (item.findAndGetUint16(DCM_HighBit, l.highBit).bad())
        l.highBit = static_cast<Uint16>(l.bitsStored - 1);
    item.findAndGetUint16(DCM_PixelRepresentation, l.pixelRepresentation);
    item.findAndGetUint16(DCM_PlanarConfiguration, l.planar);
    item.findAndGetOFString(DCM_PhotometricInterpretation, l.photometric);
    Sint32 frames = 1;
    // An absent or empty Number of Frames keeps 1; only a value that cannot be read as a number
    // fails.
    if (item.tagExistsWithValue(DCM_NumberOfFrames) && item.findAndGetSint32(DCM_NumberOfFrames, frames).bad())
        return Fail("Number of Frames is not a number");
    if (frames < 1)
        return Fail("Number of Frames is " + std::to_string(frames));
    l.frames = static_cast<Uint32>(frames);

    if (l.rows == 0 || l.columns == 0)
        return Fail("The object has no rows or columns");
    if (l.samples != 1 && l.samples != 3)
        return Fail("JPEG 2000 pixel data need 1 or 3 samples per pixel, not " + std::to_string(l.samples));
    if (l.bitsAllocated != 8 && l.bitsAllocated != 16)
        return Fail("JPEG 2000 pixel data need 8 or 16 bits allocated, not " + std::to_string(l.bitsAllocated));
    if (l.bitsStored < 1 || l.bitsStored > l.bitsAllocated)
        return Fail("Bits Stored is " + std::to_string(l.bitsStored));
    l.pixels = std::uint64_t{l.rows} * l.columns;
    l.frameBytes = l.pixels * l.samples * (l.bitsAllocated / 8);
    // frameBytes is at most 2^30 here and frames is below 2^31, so the product cannot overflow 64
    // bits before it is compared.
    if (l.frameBytes > kFrameByteCap || l.frameBytes * l.frames > kTotalByteCap)
        return Fail("The image is too large: " + std::to_string(l.columns) + " x " + std::to_string(l.rows) +
                    ", " + std::to_string(l.frames) + " frames");
    return EC_Normal;
}

// The dataset or item that holds the pixel data element on top of the stack.
DcmItem* OwnerOf(const DcmStack& objStack)
{
    // Works on a copy so that the caller's stack is unchanged; the element just below the pixel
    // data is its owner.
    DcmStack stack(objStack);
    stack.pop(); // the pixel data
    DcmObject* owner = stack.pop();
    // Pixel data nested in anything other than a dataset or an item give null, and the callers
    // turn that into a failure.
    if (owner == nullptr || (owner->ident() != EVR_dataset && owner->ident() != EVR_item))
        return nullptr;
    return static_cast<DcmItem*>(owner);
}

// These are the photometric values encode writes when it applies the component transform; decoding
// such data yields RGB.
bool Transformed(const OFString& photometric)
{
    return photometric == "YBR_RCT" || photometric == "YBR_ICT";
}

// OpenJPEG's error messages, to tell the caller what was wrong.
void CollectMessages(opj_codec_t* codec, std::string& messages)
{
    // Only the first messages are kept: once the text reaches 500 characters further lines are
    // dropped, although the line that crosses the limit is kept whole. Trailing newlines and
    // spaces are cut and lines are joined with "; ".
    opj_set_error_handler(
        codec,
        [](const char* text, void* user) {
            auto& out = *static_cast<std::string*>(user);
            if (out.size() < 500) {
                std::string line(text);
                while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
                    line.pop_back();
                out += out.empty() ? line : "; " + line;
            }
        },
        &messages);
    // Warnings and info are discarded so that only errors reach the failure text.
    opj_set_warning_handler(codec, [](const char*, void*) {}, nullptr);
    opj_set_info_handler(codec, [](const char*, void*) {}, nullptr);
}

// The fragments [first, end) that hold one frame. Every frame starts a new
// fragment with its own code stream; with more fragments than frames the
// code-stream starts tell where each frame begins.
OFCondition FrameFragments(DcmPixelSequence& sequence, Uint32 frames, Uint32 frame, unsigned long& first,
                           unsigned long& end)
{
    // card() also counts item 0, the offset table, so the fragments are items 1 to items − 1.
    const unsigned long items = sequence.card();
    if (items < 2)
        return Fail("The JPEG 2000 pixel data hold no fragments");
    const unsigned long fragments = items - 1;
    // A single frame uses every fragment, whatever the offset table says.
    if (frames == 1) {
        first = 1;
        end = items;
        return EC_Normal;
    }
    // One fragment per frame: frame n is item n + 1, and no fragment has to be read.
    if (fragments == frames) {
        first = frame + 1;
        end = first + 1;
        return EC_Normal;
    }
    std::vector<unsigned long> starts;
    // Fragments that cannot be read are skipped here and so never count as frame starts. Example:
    // 2 frames in items 1 to 4 with code streams starting at items 1 and 3 give frame 0 = [1, 3)
    // and frame 1 = [3, 5).
    for (unsigned long i = 1; i < items; ++i) {
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        if (sequence.getItem(item, i).bad() || item == nullptr || item->getUint8Array(bytes).bad() ||
            bytes == nullptr)
            continue;
        const size_t length = item->getLength();
        if (StartsWith(bytes, length, kCodeStreamStart, 4) || StartsWith(bytes, length, kJp2Signature, 8))
            starts.push_back(i);
    }
    if (starts.size() != frames)
        return Fail("The JPEG 2000 pixel data hold " + std::to_string(starts.size()) + " code streams for " +
                    std::to_string(frames) + " frames");
    first = starts[frame];
    end = frame + 1 < frames ? starts[frame + 1] : items;
    return EC_Normal;
}

// The code stream of fragments [first, end): the fragment itself when it is
// one, else the fragments joined in `joined`.
OFCondition CodeStream(DcmPixelSequence& sequence, unsigned long first, unsigned long end, std::vector<Uint8>& joined,
                       const Uint8*& data, size_t& size)
{
    // Cleared first because decode reuses one buffer for all frames; data from an earlier call
    // become invalid here.
    joined.clear();
    for (unsigned long i = first; i < end; ++i) {
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        if (sequence.getItem(item, i).bad() || item == nullptr || item->getUint8Array(bytes).bad())
            return Fail("A JPEG 2000 fragment cannot be read");
        const size_t length = item->getLength();
        // Empty fragments are skipped; a lone empty fragment leaves size 0, which DecodeStream
        // then rejects.
        if (bytes == nullptr || length == 0)
            continue;
        // With a single fragment no copy is made: data point into the fragment, which must stay
        // alive and unchanged while the stream is decoded.
        if (end - first == 1) {
            data = bytes;
            size = length;
            return EC_Normal;
        }
        joined.insert(joined.end(), bytes, bytes + length);
    }
    data = joined.data();
    size = joined.size();
    return EC_Normal;
}

// Decodes one code stream into `out` (frameBytes bytes): samples interleaved,
// or one plane after the other when `planar`.
OFCondition DecodeStream(const Uint8* data, size_t size, const Layout& l, Uint8* out, bool planar)
{
    OPJ_CODEC_FORMAT format;
    if (StartsWith(data, size, kCodeStreamStart, 4))
        format = OPJ_CODEC_J2K;
    else if (StartsWith(data, size, kJp2Signature, 8))
        format = OPJ_CODEC_JP2;
    else
        return Fail("The pixel data hold no JPEG 2000 code stream");

    std::string messages;
    // The stream reads directly from `data`, so the buffer must stay alive until decoding ends.
    MemoryInput input{data, size};
    Stream stream = InputStream(input);
    Codec codec(opj_create_decompress(format));
    if (!stream || !codec)
        return Fail("The JPEG 2000 decoder cannot start");
    CollectMessages(codec.get(), messages);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* header = nullptr;
    // Strict: a cut-off code stream is an error, not a half-grey picture.
    if (!opj_setup_decoder(codec.get(), &parameters) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE) ||
        !opj_read_header(stream.get(), codec.get(), &header))
        return Fail("The JPEG 2000 header cannot be read: " + messages);
    // Takes ownership of the header image, which the decoder then fills in place.
    Image image(header);

    // The code stream must describe the picture the object declares, so the
    // decoder never allocates more than the checked frame size.
    const std::uint64_t width = std::uint64_t{image->x1} - image->x0;
    const std::uint64_t height = std::uint64_t{image->y1} - image->y0;
    if (image->x1 < image->x0 || image->y1 < image->y0 || width != l.columns || height != l.rows ||
        image->numcomps != l.samples)
        return Fail("The JPEG 2000 code stream is " + std::to_string(width) + " x " + std::to_string(height) +
                    " with " + std::to_string(image->numcomps) + " components; the object declares " +
                    std::to_string(l.columns) + " x " + std::to_string(l.rows) + " with " +
                    std::to_string(l.samples));
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        // Requiring 1 ≤ prec ≤ bitsAllocated keeps the clamp bounds and shifts below valid and
        // makes every clamped sample fit the allocated width.
        if (comp.dx != 1 || comp.dy != 1 || comp.prec < 1 || comp.prec > l.bitsAllocated)
            return Fail("A JPEG 2000 component has " + std::to_string(comp.prec) +
                        " bits or is subsampled; the object allocates " + std::to_string(l.bitsAllocated));
    }
    // Every tile takes a tile-part header of 14 bytes at least: more tiles
    // than that would only make the decoder spin.
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get());
    const std::uint64_t tiles = info != nullptr ? std::uint64_t{info->tw} * info->th : 0;
    opj_destroy_cstr_info(&info);
    // With no codestream info the count is 0 and the check passes. Example: 100 tiles need at
    // least 1400 bytes.
    if (tiles * 14 > size)
        return Fail("The JPEG 2000 code stream declares " + std::to_string(tiles) + " tiles in " +
                    std::to_string(size) + " bytes");
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return Fail("The JPEG 2000 code stream is damaged: " + (messages.empty() ? "decoding failed" : messages));

    const size_t bytes = l.bitsAllocated / 8;
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        // The decoder's output size is checked again, because the copy below reads exactly columns
        // × rows samples from each component.
        if (comp.data == nullptr || comp.w != l.columns || comp.h != l.rows)
            return Fail("The JPEG 2000 decoder gave no samples");
        // Bounds of a component's precision: 12 bits unsigned give [0, 4095], and 12 bits signed
        // give [-2048, 2047].
        const OPJ_INT32 low = comp.sgnd ? -(OPJ_INT32(1) << (comp.prec - 1)) : 0;
        const OPJ_INT32 high = comp.sgnd ? (OPJ_INT32(1) << (comp.prec - 1)) - 1
                                         : OPJ_INT32((std::uint64_t{1} << comp.prec) - 1);
        // Interleaved output: component c starts at byte c × bytes and moves samples × bytes per
        // pixel, so 3 samples of 16 bits move 6 bytes. Planar output: component c starts at plane
        // c × pixels and moves one sample.
        const size_t step = planar ? 1 : l.samples;
        Uint8* at = out + (planar ? c * l.pixels : c) * bytes;
        for (std::uint64_t p = 0; p < l.pixels; ++p, at += step * bytes) {
            // Signed samples are sign-extended to the allocated bits.
            const auto v = static_cast<Uint32>(std::clamp(comp.data[p], low, high));
            if (bytes == 1) {
                at[0] = static_cast<Uint8>(v);
            } else {
                const auto word = static_cast<Uint16>(v);
                // memcpy writes the word in host byte order and tolerates unaligned targets.
                std::memcpy(at, &word, 2);
            }
        }
    }
    return EC_Normal;
}

// Encodes one frame of native samples into a J2K code stream.
OFCondition EncodeFrame(const Uint8* frame, const Layout& l, const Jpeg2000Parameter& p, bool lossless,
                        bool transform, std::vector<Uint8>& out)
{
    // Three slots are enough because ReadLayout admits only 1 or 3 samples.
    opj_image_cmptparm_t parameters[3] = {};
    for (Uint16 c = 0; c < l.samples; ++c) {
        parameters[c].dx = parameters[c].dy = 1;
        parameters[c].w = l.columns;
        parameters[c].h = l.rows;
        // Precision and sign come from Bits Stored and Pixel Representation, so the code stream
        // carries only the stored bits.
        parameters[c].prec = l.bitsStored;
        parameters[c].sgnd = l.pixelRepresentation != 0;
    }
    Image image(opj_image_create(l.samples, parameters, l.samples == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    if (!image)
        return Fail("The JPEG 2000 encoder cannot allocate the picture");
    image->x0 = image->y0 = 0;
    image->x1 = l.columns;
    image->y1 = l.rows;

    const size_t bytes = l.bitsAllocated / 8;
    // encode has already required High Bit = Bits Stored − 1, so the stored bits are the low bits,
    // and the mask keeps them and drops any overlay or padding bits above.
    const Uint32 mask = (Uint32{1} << l.bitsStored) - 1;
    const Uint32 sign = Uint32{1} << (l.bitsStored - 1);
    const bool planar = l.samples == 3 && l.planar == 1;
    for (Uint16 c = 0; c < l.samples; ++c) {
        OPJ_INT32* target = image->comps[c].data;
        const size_t step = planar ? 1 : l.samples;
        const Uint8* at = frame + (planar ? c * l.pixels : c) * bytes;
        for (std::uint64_t i = 0; i < l.pixels; ++i, at += step * bytes) {
            Uint32 raw = at[0];
            if (bytes == 2) {
                Uint16 word = 0;
                std::memcpy(&word, at, 2);
                raw = word;
            }
            raw &= mask;
            auto value = static_cast<OPJ_INT32>(raw);
            // Stored values with the sign bit set are moved down by 2^bitsStored: with 12 bits,
            // raw 0xFFF becomes 4095 − 4096 = -1.
            if (l.pixelRepresentation != 0 && (raw & sign) != 0)
                value -= static_cast<OPJ_INT32>(mask) + 1;
            target[i] = value;
        }
    }

    opj_cparameters_t encoding;
    opj_set_default_encoder_parameters(&encoding);
    // A single quality layer; in lossy mode its target compression ratio comes from the quality.
    encoding.tcp_numlayers = 1;
    encoding.cp_disto_alloc = 1;
    // Reversible coding for lossless output; irreversible coding with a rate target otherwise.
    encoding.irreversible = lossless ? 0 : 1;
    encoding.tcp_rates[0] = lossless ? 0.0f : static_cast<float>(Jpeg2000Ratio(p.quality()));
    // The multiple component transform is applied only when the caller asks for it; encode allows
    // that for RGB alone.
    encoding.tcp_mct = transform ? 1 : 0;
    // Six resolution levels, fewer for pictures too small to halve five times.
    int levels = 1;
    // Example: a smallest side of 20 halves to 10, 5, 2 and 1 before reaching 0, giving 5 levels;
    // sides of 32 or more give 6, and a side of 1 gives 1.
    while (levels < 6 && (std::min(l.columns, l.rows) >> levels) > 0)
        ++levels;
    encoding.numresolution = levels;

    // Declared before the codec so that it outlives the error handler that writes into it.
    std::string messages;
    MemoryOutput output;
    Stream stream = OutputStream(output);
    Codec codec(opj_create_compress(OPJ_CODEC_J2K));
    if (!stream || !codec)
        return Fail("The JPEG 2000 encoder cannot start");
    CollectMessages(codec.get(), messages);
    if (!opj_setup_encoder(codec.get(), &encoding, image.get()) ||
        !opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get()))
        return Fail("JPEG 2000 encoding failed: " + messages);
    // The stream is released before its output is taken, so it can no longer touch the buffer once
    // the bytes move to `out`.
    stream.reset();
    // The buffer may be larger than what was written; pos is the written length.
    output.data.resize(output.pos);
    out = std::move(output.data);
    return EC_Normal;
}

// Carries no settings of its own; it only gives DCMTK the codec parameter object it requires at
// registration.
class Jpeg2000CodecParameter : public DcmCodecParameter {
public:
    DcmCodecParameter* clone() const override { return new Jpeg2000CodecParameter(*this); }
    const char* className() const override { return "dicom::Jpeg2000CodecParameter"; }
};

// One syntax: decodes it to native pixels and encodes native pixels into it.
class Jpeg2000Codec : public DcmCodec {
public:
    explicit Jpeg2000Codec(E_TransferSyntax xfer) : xfer_(xfer) {}

    // Allowed only between this codec's own syntax and a native one, in either direction; a change
    // from another encapsulated syntax is refused here.
    OFBool canChangeCoding(const E_TransferSyntax oldRepType, const E_TransferSyntax newRepType) const override
    {
        const bool oldNative = !DcmXfer(oldRepType).isEncapsulated();
        const bool newNative = !DcmXfer(newRepType).isEncapsulated();
        return (oldRepType == xfer_ && newNative) || (oldNative && newRepType == xfer_);
    }

    // Decodes every frame into one new native array that is pixel-interleaved, whatever Planar
    // Configuration the dataset declared, and then updates the dataset to match.
    OFCondition decode(const DcmRepresentationParameter*, DcmPixelSequence* pixSeq,
                       DcmPolymorphOBOW& uncompressedPixelData, const DcmCodecParameter*, const DcmStack& objStack,
                       OFBool& removeOldRep) const override
    {
        try {
            DcmItem* item = OwnerOf(objStack);
            if (item == nullptr || pixSeq == nullptr)
                return Fail("The JPEG 2000 pixel data have no dataset");
            Layout l;
            OFCondition status = ReadLayout(*item, l);
            if (status.bad())
                return status;
            const std::uint64_t total = l.frameBytes * l.frames;
            // DICOM values have even length, so an odd total gets one zero pad byte; kTotalByteCap
            // keeps the padded size within a Uint32.
            const std::uint64_t padded = total + (total & 1);
            Uint8* pixels = nullptr;
            // Eight-bit data get a byte array and others a word array of half the size; both are
            // filled bytewise through `pixels`.
            if (l.bitsAllocated == 8)
                status = uncompressedPixelData.createUint8Array(static_cast<Uint32>(padded), pixels);
            else {
                Uint16* words = nullptr;
                status = uncompressedPixelData.createUint16Array(static_cast<Uint32>(padded / 2), words);
                pixels = reinterpret_cast<Uint8*>(words);
            }
            if (status.bad() || pixels == nullptr)
                return Fail("No memory for the decoded JPEG 2000 pixels");
            if (padded != total)
                pixels[total] = 0;
            std::vector<Uint8> joined;
            // Frames are decoded in order into consecutive frameBytes slices, and the first
            // failure stops the loop and is returned.
            for (Uint32 frame = 0; frame < l.frames; ++frame) {
                unsigned long first = 0;
                unsigned long end = 0;
                const Uint8* data = nullptr;
                size_t size = 0;
                status = FrameFragments(*pixSeq, l.frames, frame, first, end);
                if (status.good())
                    status = CodeStream(*pixSeq, first, end, joined, data, size);
                if (status.good())
                    status = DecodeStream(data, size, l, pixels + frame * l.frameBytes, false);
                if (status.bad())
                    return status;
            }
            // The samples now come pixel by pixel and, after the component
            // transform, in RGB.
            if (l.samples == 3) {
                item->putAndInsertUint16(DCM_PlanarConfiguration, 0);
                if (Transformed(l.photometric)) {
                    item->putAndInsertString(DCM_PhotometricInterpretation, "RGB");
                    // After the photometric value changes, the old compressed representation no
                    // longer matches the dataset.
                    removeOldRep = OFTrue;
                }
            }
            return EC_Normal;
        } catch (const std::bad_alloc&) {
            return Fail("No memory for the decoded JPEG 2000 pixels");
        }
    }

    // Decodes one frame into the caller's buffer and leaves the dataset unchanged, so samples stay
    // planar when the dataset declares them planar.
    OFCondition decodeFrame(const DcmRepresentationParameter*, DcmPixelSequence* fromPixSeq,
                            const DcmCodecParameter*, DcmItem* dataset, Uint32 frameNo, Uint32& startFragment,
                            void* buffer, Uint32 bufSize, OFString& decompressedColorModel) const override
    {
        try {
            if (dataset == nullptr || fromPixSeq == nullptr || buffer == nullptr)
                return Fail("The JPEG 2000 pixel data have no dataset");
            Layout l;
            OFCondition status = ReadLayout(*dataset, l);
            if (status.bad())
                return status;
            if (frameNo >= l.frames)
                return Fail("The object has no frame " + std::to_string(frameNo));
            // Only a buffer smaller than one frame is refused; any extra space is left untouched.
            if (bufSize < l.frameBytes)
                return Fail("The frame buffer is too small");
            unsigned long first = 0;
            unsigned long end = 0;
            const Uint8* data = nullptr;
            size_t size = 0;
            std::vector<Uint8> joined;
            status = FrameFragments(*fromPixSeq, l.frames, frameNo, first, end);
            if (status.good())
                status = CodeStream(*fromPixSeq, first, end, joined, data, size);
            // The reader lays the samples out as the dataset says.
            if (status.good())
                status = DecodeStream(data, size, l, static_cast<Uint8*>(buffer), l.samples == 3 && l.planar == 1);
            if (status.bad())
                return status;
            // The item just past this frame, which is where the next frame's fragments begin.
            startFragment = static_cast<Uint32>(end);
            decompressedColorModel = Transformed(l.photometric) ? OFString("RGB") : l.photometric;
            return EC_Normal;
        } catch (const std::bad_alloc&) {
            return Fail("No memory for the decoded JPEG 2000 frame");
        }
    }

    // Encodes every frame of native pixels into a new pixel sequence; `pixSeq` is set only on
    // success, and until then the unique_ptr frees the partial sequence together with its offset
    // table.
    OFCondition encode(const Uint16* pixelData, const Uint32 length, const DcmRepresentationParameter* toRepParam,
                       DcmPixelSequence*& pixSeq, const DcmCodecParameter*, DcmStack& objStack,
                       OFBool& removeOldRep) const override
    {
        try {
            DcmItem* item = OwnerOf(objStack);
            if (item == nullptr || pixelData == nullptr)
                return Fail("The pixel data have no dataset");
            Layout l;
            OFCondition status = ReadLayout(*item, l);
            if (status.bad())
                return status;
            if (l.highBit != l.bitsStored - 1)
                return Fail("High Bit " + std::to_string(l.highBit) + " does not follow Bits Stored " +
                            std::to_string(l.bitsStored));
            // `length` is compared as a byte count with the declared frames; extra bytes after the
            // last frame are ignored.
            if (std::uint64_t{length} < l.frameBytes * l.frames)
                return Fail("The pixel data are shorter than the frames they declare");
            const bool colour = l.samples == 3;
            if (colour && l.photometric != "RGB" && l.photometric != "YBR_FULL")
                return Fail("JPEG 2000 cannot be written from " + std::string(l.photometric.c_str()) + " pixels");
            if (!colour && l.photometric != "MONOCHROME1" && l.photometric != "MONOCHROME2" &&
                l.photometric != "PALETTE COLOR")
                return Fail("JPEG 2000 cannot be written from " + std::string(l.photometric.c_str()) + " pixels");

            // When the requested parameter is absent or of another type, the default quality and
            // colour transform are used.
            const Jpeg2000Parameter defaults;
            const auto* chosen = dynamic_cast<const Jpeg2000Parameter*>(toRepParam);
            const Jpeg2000Parameter& p = chosen != nullptr ? *chosen : defaults;
            // The lossless-only syntax forces lossless coding even if the parameter asks for
            // lossy.
            const bool lossless = xfer_ == EXS_JPEG2000LosslessOnly || p.lossless();
            // The component transform is for RGB only; YBR is coded as it is.
            const bool transform = colour && p.colourTransform() && l.photometric == "RGB";

            auto sequence = std::make_unique<DcmPixelSequence>(DCM_PixelSequenceTag);
            // An empty first item becomes the offset table; it is filled only after all frames are
            // stored, using the offsets gathered by storeCompressedFrame.
            auto* offsetTable = new DcmPixelItem(DCM_PixelItemTag);
            sequence->insert(offsetTable);
            DcmOffsetList offsets;
            std::uint64_t compressed = 0;
            const auto* bytes = reinterpret_cast<const Uint8*>(pixelData);
            for (Uint32 frame = 0; frame < l.frames; ++frame) {
                std::vector<Uint8> stream;
                status = EncodeFrame(bytes + frame * l.frameBytes, l, p, lossless, transform, stream);
                if (status.good())
                    status = sequence->storeCompressedFrame(offsets, stream.data(), static_cast<Uint32>(stream.size()),
                                                            0);
                if (status.bad())
                    return status;
                compressed += stream.size();
            }
            status = offsetTable->createOffsetTable(offsets);
            if (status.bad())
                return status;
            // Ownership of the finished sequence moves to the caller.
            pixSeq = sequence.release();

            if (colour) {
                // Native input may have been planar, but the encoded samples decode interleaved,
                // so the dataset is set to match what decode produces.
                item->putAndInsertUint16(DCM_PlanarConfiguration, 0);
                if (transform) {
                    // Records which transform was applied, so that decoding knows the samples come
                    // back as RGB.
                    item->putAndInsertString(DCM_PhotometricInterpretation, lossless ? "YBR_RCT" : "YBR_ICT");
                    removeOldRep = OFTrue;
                }
            }
            if (!lossless) {
                // The ratio is native bytes over compressed bytes, with at least 1 as the divisor;
                // 524288 bytes coded in 43691 give about 12.
                const double ratio =
                    static_cast<double>(l.frameBytes * l.frames) / static_cast<double>(std::max<std::uint64_t>(1, compressed));
                char text[32];
                OFStandard::ftoa(text, sizeof text, ratio, OFStandard::ftoa_uppercase, 0, 6);
                item->putAndInsertString(DCM_LossyImageCompression, "01");
                item->putAndInsertString(DCM_LossyImageCompressionRatio, text);
                item->putAndInsertString(DCM_LossyImageCompressionMethod, "ISO_15444_1");
                // What stays in memory must be what was written.
                removeOldRep = OFTrue;
            }
            return EC_Normal;
        } catch (const std::bad_alloc&) {
            return Fail("No memory for JPEG 2000 encoding");
        }
    }

    OFCondition encode(const E_TransferSyntax, const DcmRepresentationParameter*, DcmPixelSequence*,
                       const DcmRepresentationParameter*, DcmPixelSequence*&, const DcmCodecParameter*, DcmStack&,
                       OFBool&) const override
    {
        // From another compressed syntax DCMTK decodes first.
        return EC_IllegalCall;
    }

    OFCondition determineDecompressedColorModel(const DcmRepresentationParameter*, DcmPixelSequence*,
                                                const DcmCodecParameter*, DcmItem* dataset,
                                                OFString& decompressedColorModel) const override
    {
        if (dataset == nullptr)
            return EC_IllegalParameter;
        OFString photometric;
        const OFCondition status = dataset->findAndGetOFString(DCM_PhotometricInterpretation, photometric);
        if (status.bad())
            return status;
        decompressedColorModel = Transformed(photometric) ? OFString("RGB") : photometric;
        return EC_Normal;
    }

private:
    E_TransferSyntax xfer_;
};

} // namespace

// Qualities outside 0 to 100 are clamped, so 150 is stored as 100.
Jpeg2000Parameter::Jpeg2000Parameter(int quality, bool colourTransform)
    : quality_(std::clamp(quality, 0, 100)), colourTransform_(colourTransform)
{
}

DcmRepresentationParameter* Jpeg2000Parameter::clone() const
{
    return new Jpeg2000Parameter(*this);
}

const char* Jpeg2000Parameter::className() const
{
    return "dicom::Jpeg2000Parameter";
}

// Equal only to another Jpeg2000Parameter with the same quality and colour transform setting.
OFBool Jpeg2000Parameter::operator==(const DcmRepresentationParameter& other) const
{
    const auto* p = dynamic_cast<const Jpeg2000Parameter*>(&other);
    return p != nullptr && p->quality_ == quality_ && p->colourTransform_ == colourTransform_;
}

double Jpeg2000Ratio(int quality)
{
    // The picture codec's scale: (115 − quality)² / 100, so 80 gives 12:1 and
    // 100 about 2:1.
    const double q = std::clamp(quality, 1, 100);
    return (115.0 - q) * (115.0 - q) / 100.0;
}

void RegisterJpeg2000Codecs()
{
    // Static so that the codecs and parameters outlive their registration with the DCMTK codec
    // list.
    static const Jpeg2000Codec losslessOnly(EXS_JPEG2000LosslessOnly);
    static const Jpeg2000Codec lossy(EXS_JPEG2000);
    static const Jpeg2000Parameter defaults;
    static const Jpeg2000CodecParameter parameter;
    DcmCodecList::registerCodec(&losslessOnly, &defaults, &parameter);
    DcmCodecList::registerCodec(&lossy, &defaults, &parameter);
}

// Returns the calling thread's last failure text and leaves the slot empty, so a second call
// returns an empty string.
std::string TakeJpeg2000Error()
{
    std::string text;
    text.swap(lastError);
    return text;
}

} // namespace dicom
