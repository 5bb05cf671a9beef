/*
 * Turns JPEG 2000 data into the member `bitmap` and back, through OpenJPEG and the memory streams
 * declared beside it. Decode picks the container by the leading bytes and reads the header. It
 * rejects oversized or tile-heavy files before decoding, then places each component in a four-byte
 * pixel buffer by its channel role, converts YCC to RGB and copies the result into a 24-bit or
 * ARGB bitmap. Other component counts become 8-bit greyscale from the first component. Encode
 * writes the bitmap as three or four 8-bit sRGB components in a JP2 file, either lossless or at a
 * rate derived from FQuality.
 */
#include "images/codecs/Jpeg2000Bitmap.h"
#include "images/codecs/OpenJpegStreams.h"

#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace images {

namespace {

using namespace openjpeg;

constexpr const char* kDecodingFailed = "JPEG 2000 image decoding failed";

// Decode compares the start of the data with these two byte sequences to choose between the JP2
// container and a bare codestream.
const QByteArray kJp2Signature("\x00\x00\x00\x0C\x6A\x50\x20\x20", 8);
const QByteArray kCodeStreamStart("\xFF\x4F\xFF\x51", 4);

bool IsYcc(const opj_image_t& image)
{
    return image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC;
}

// The pixel byte a component fills (0 blue, 1 green, 2 red, 3 alpha), by its
// channel role. OpenJPEG marks alpha; the colour space names the other roles.
int ByteOfComponent(const opj_image_t& image, int index)
{
    // Alpha is checked first, so an alpha component lands in byte 3 whatever the colour space.
    if (image.comps[index].alpha)
        return 3;
    const int count = int(image.numcomps);
    if (image.color_space == OPJ_CLRSPC_SRGB && index < 3)
        return 2 - index; // red, green, blue
    if (IsYcc(image) && index < 3)
        return 2 - index; // luminance, Cb, Cr
    if (image.color_space == OPJ_CLRSPC_GRAY && index == 0)
        return 0; // luminance of a greyscale picture
    // Other layouts map in reverse order: with three components, 0, 1 and 2 go to bytes 2, 1 and
    // 0, the same as sRGB.
    return count - 1 - index;
}

// Samples of one component as bytes.
uchar SampleToByte(qint64 sample, const opj_image_comp_t& comp)
{
    // Signed samples are shifted up by half the range, so a 12-bit value of -2048 becomes 0.
    if (comp.sgnd)
        sample += qint64(1) << (comp.prec - 1);
    // 8-bit samples are taken as they are, only masked to a byte.
    if (comp.prec == 8)
        return uchar(sample & 0xFF);
    // Other precisions scale to 0..255 with truncating division: a 12-bit 4095 gives 255 and 2048
    // gives 127.
    const qint64 maximum = (qint64(1) << comp.prec) - 1;
    return uchar(std::clamp<qint64>(sample * 255 / maximum, 0, 255));
}

// Spreads a component over the pixels of the bitmap, one byte per pixel at
// the given offset within pixels of `stride` bytes.
void SpreadComponent(const opj_image_comp_t& comp, int width, int height, uchar* pixels,
                     int stride, int offset)
{
    for (int y = 0; y < height; ++y) {
        // Subsampled components repeat each sample dx by dy times; with dx 2, x 0 and 1 both read
        // sample 0.
        const OPJ_UINT32 sy = OPJ_UINT32(y) / comp.dy;
        // Rows or columns past the component's own size keep the buffer's initial zero.
        if (sy >= comp.h)
            break;
        const OPJ_INT32* row = comp.data + std::size_t(sy) * comp.w;
        uchar* out = pixels + std::size_t(y) * width * stride + offset;
        for (int x = 0; x < width; ++x) {
            const OPJ_UINT32 sx = OPJ_UINT32(x) / comp.dx;
            if (sx >= comp.w)
                break;
            out[std::size_t(x) * stride] = SampleToByte(row[sx], comp);
        }
    }
}

uchar RoundedByte(double value)
{
    return uchar(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

void YccToRgb(uchar* pixels, qsizetype count, int stride)
{
    for (qsizetype i = 0; i < count; ++i, pixels += stride) {
        // Luminance is read from byte 2 and Cb, Cr from bytes 1 and 0, where ByteOfComponent put
        // them; red, green and blue are written back in the same places.
        const double y = pixels[2];
        const double cb = pixels[1] - 128.0;
        const double cr = pixels[0] - 128.0;
        // Y 128 with Cr 228 gives red 128 + 140.2, clamped to 255.
        pixels[2] = RoundedByte(y + 1.402 * cr);
        pixels[1] = RoundedByte(y - 0.34414 * cb - 0.71414 * cr);
        pixels[0] = RoundedByte(y + 1.772 * cb);
    }
}

bool ValidComponents(const opj_image_t& image)
{
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        // A zero dx or dy would divide by zero in SpreadComponent, and a precision of 0 or above
        // 31 would break the shifts in SampleToByte.
        if (!c.data || c.prec < 1 || c.prec > 31 || c.dx == 0 || c.dy == 0)
            return false;
    }
    return true;
}

} // namespace

// Compression ratio passed to OpenJPEG as the single layer's rate: quality 90 gives f = 100/625 =
// 0.16, and 100×100 with 3 components gives s = 30000 and 30000/(4800+550+284) ≈ 5.32. Quality 100
// gives about 2.12, so higher quality means a lower ratio.
float Jpeg2000Rate(int quality, qint64 width, qint64 height, int components)
{
    const float f = 100.0f / float((115 - quality) * (115 - quality));
    const float s = float(width) * float(height) * float(components);
    return s / (s * f + 550.0f + 142.0f * float(components - 1));
}

void TJpeg2000Bitmap::LoadFromStream(QIODevice& stream)
{
    const QByteArray data = ReadFromStart(stream);
    const qsizetype used = Decode(data);
    // Sequential streams cannot seek and stay where reading left them; other streams move to just
    // after the bytes the decoder used.
    if (!stream.isSequential())
        stream.seek(used);
}

void TJpeg2000Bitmap::SaveToStream(QIODevice& stream) const
{
    WriteFromStart(stream, Encode());
}

qsizetype TJpeg2000Bitmap::Decode(const QByteArray& data)
{
    OPJ_CODEC_FORMAT format;
    if (data.startsWith(kJp2Signature))
        format = OPJ_CODEC_JP2;
    else if (data.startsWith(kCodeStreamStart))
        format = OPJ_CODEC_J2K;
    else
        throw EJpeg2000Error("Unknown JPEG 2000 file type");

    MemoryInput input{reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())};
    Stream stream = InputStream(input);
    Codec codec(opj_create_decompress(format));
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* header = nullptr;
    if (!opj_setup_decoder(codec.get(), &parameters)
        || !opj_read_header(stream.get(), codec.get(), &header))
        throw EJpeg2000Error(kDecodingFailed);
    Image image(header);

    // Refuse sizes no real picture has before the decoder allocates for them
    // (four bytes per sample).
    const qint64 width = qint64(image->x1) - image->x0;
    const qint64 height = qint64(image->y1) - image->y0;
    // A picture is refused above kMaxBitmapPixels pixels, or above twice that many samples in
    // total; a zero size or zero components also fail.
    if (image->numcomps == 0 || width <= 0 || height <= 0 || width * height > kMaxBitmapPixels
        || width * height * image->numcomps > 2 * kMaxBitmapPixels)
        throw EJpeg2000Error(kDecodingFailed);
    // Every tile takes at least a tile-part header (SOT and SOD, 14 bytes);
    // a file promising more tiles than that would only make the decoder spin.
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get());
    const qint64 tiles = info ? qint64(info->tw) * info->th : 0;
    opj_destroy_cstr_info(&info);
    // Missing codestream info counts as 0 tiles. Otherwise a 1000-byte file may declare at most 71
    // tiles, since 71 × 14 = 994.
    if (tiles * 14 > data.size())
        throw EJpeg2000Error(kDecodingFailed);
    // ValidComponents runs after decoding because only then do the sample buffers exist.
    if (!opj_decode(codec.get(), stream.get(), image.get())
        || !opj_end_decompress(codec.get(), stream.get()) || !ValidComponents(*image))
        throw EJpeg2000Error(kDecodingFailed);

    const int count = int(image->numcomps);
    // Three or four components become one pixel each in a zero-filled four-byte buffer.
    if (count == 3 || count == 4) {
        const int stride = 4;
        std::vector<uchar> pixels(std::size_t(width * height) * stride, 0);
        for (int i = 0; i < count; ++i) {
            const int byte = ByteOfComponent(*image, i);
            // With three components an alpha component maps to byte 3 and is dropped.
            if (byte < count)
                SpreadComponent(image->comps[i], int(width), int(height), pixels.data(), stride, byte);
        }
        // The YCC conversion runs over the whole buffer before it is copied into the bitmap.
        if (IsYcc(*image))
            YccToRgb(pixels.data(), width * height, stride);
        bitmap = NewBitmap(width, height, count == 3 ? kFormat24 : QImage::Format_ARGB32,
                           kDecodingFailed);
        const uchar* p = pixels.data();
        for (int y = 0; y < height; ++y) {
            uchar* out = bitmap.scanLine(y);
            for (int x = 0; x < width; ++x, p += stride) {
                if (count == 3) {
                    // Bytes 2, 1 and 0 of each buffer pixel go to bytes 0, 1 and 2 of the
                    // scanline.
                    out[3 * x] = p[2];
                    out[3 * x + 1] = p[1];
                    out[3 * x + 2] = p[0];
                } else {
                    // qRgba takes red from byte 2, green from 1, blue from 0 and alpha from 3.
                    reinterpret_cast<QRgb*>(out)[x] = qRgba(p[2], p[1], p[0], p[3]);
                }
            }
        }
    } else {
        // One, two, or five and more components decode as greyscale from component 0 alone,
        // through the grey colour table.
        bitmap = NewBitmap(width, height, QImage::Format_Indexed8, kDecodingFailed);
        bitmap.setColorTable(GreyPalette());
        std::vector<uchar> grey(std::size_t(width * height), 0);
        SpreadComponent(image->comps[0], int(width), int(height), grey.data(), 1, 0);
        for (int y = 0; y < height; ++y)
            std::memcpy(bitmap.scanLine(y), grey.data() + std::size_t(y) * width, width);
    }
    // The furthest byte the decoder read; LoadFromStream seeks to it.
    return qsizetype(input.used);
}

QByteArray TJpeg2000Bitmap::Encode() const
{
    // Only an exact ARGB32 bitmap keeps alpha; every other format, premultiplied ARGB included, is
    // converted to kFormat24 and saved as three components.
    const bool alpha = bitmap.format() == QImage::Format_ARGB32;
    const QImage source = bitmap.convertToFormat(alpha ? QImage::Format_ARGB32 : kFormat24);
    const int count = alpha ? 4 : 3;
    const int width = source.width();
    const int height = source.height();

    std::array<opj_image_cmptparm_t, 4> parameters{};
    for (int i = 0; i < count; ++i) {
        opj_image_cmptparm_t& p = parameters[i];
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(width);
        p.h = OPJ_UINT32(height);
        p.prec = 8;
        p.sgnd = 0;
    }
    // A null bitmap creates no image and so throws like a failed create.
    Image image(source.isNull() ? nullptr
                                : opj_image_create(OPJ_UINT32(count), parameters.data(), OPJ_CLRSPC_SRGB));
    if (!image)
        throw EJpeg2000Error("Failed to create JPEG 2000 image struct for saving");
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    if (alpha)
        image->comps[3].alpha = 1;
    for (int y = 0; y < height; ++y) {
        const uchar* row = source.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(y) * width + x;
            if (alpha) {
                const QRgb c = reinterpret_cast<const QRgb*>(row)[x];
                image->comps[0].data[at] = qRed(c);
                image->comps[1].data[at] = qGreen(c);
                image->comps[2].data[at] = qBlue(c);
                image->comps[3].data[at] = qAlpha(c);
            } else {
                // The three bytes of each pixel go in order into components 0, 1 and 2.
                for (int i = 0; i < 3; ++i)
                    image->comps[i].data[at] = row[3 * x + i];
            }
        }
    }

    opj_cparameters_t encoding;
    opj_set_default_encoder_parameters(&encoding);
    encoding.cp_disto_alloc = 1;
    encoding.tcp_numlayers = 1;
    encoding.tcp_mct = 1;
    // FLossless passes rate 0; otherwise Jpeg2000Rate maps FQuality and the picture size to a
    // ratio.
    encoding.tcp_rates[0] = FLossless ? 0.0f : Jpeg2000Rate(FQuality, width, height, count);
    // Six resolution levels, fewer for pictures too small to halve five times.
    int levels = 1;
    // A smallest side of 40 gives 6 levels, 16 gives 5 and 1 gives 1.
    while (levels < 6 && (std::min(width, height) >> levels) > 0)
        ++levels;
    encoding.numresolution = levels;

    MemoryOutput output;
    Stream stream = OutputStream(output);
    Codec codec(opj_create_compress(OPJ_CODEC_JP2));
    if (!opj_setup_encoder(codec.get(), &encoding, image.get())
        || !opj_start_compress(codec.get(), image.get(), stream.get())
        || !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get()))
        throw EJpeg2000Error("JPEG 2000 image encoding failed");
    // The stream is destroyed before the buffer is copied, so nothing writes to `output`
    // afterwards.
    stream.reset();
    return QByteArray(reinterpret_cast<const char*>(output.data.data()), qsizetype(output.data.size()));
}

} // namespace images
