// A JPEG 2000 DICOM object of 1000 x 1300, 12 of 16 bits, lossless: read and
// rendered through DCMTK and our codec, against OpenJPEG decoding the same
// code stream from memory with nothing around it; and our lossless encoding.

#include "dicom/DicomDataSet.h"

#include <QTemporaryDir>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <openjpeg.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kRows = 1300;
constexpr int kColumns = 1000;

// Fills ds as an unsigned MONOCHROME2 object with 12 stored bits in 16-bit samples and one stored
// window of centre 2000 and width 3000.
void FillXRay(DcmDataset& ds)
{
    ds.putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds.putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.99.77");
    ds.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds.putAndInsertUint16(DCM_Rows, kRows);
    ds.putAndInsertUint16(DCM_Columns, kColumns);
    ds.putAndInsertUint16(DCM_BitsAllocated, 16);
    ds.putAndInsertUint16(DCM_BitsStored, 12);
    ds.putAndInsertUint16(DCM_HighBit, 11);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds.putAndInsertString(DCM_WindowCenter, "2000");
    ds.putAndInsertString(DCM_WindowWidth, "3000");
    // Smooth shading with a little noise, as an intraoral X-ray.
    std::vector<Uint16> pixels(static_cast<size_t>(kRows) * kColumns);
    Uint32 state = 12345;
    for (size_t i = 0; i < pixels.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const double x = double(i % kColumns) / kColumns;
        const double y = double(i / kColumns) / kRows;
        // x and y each run from 0 to about 0.999; the top-left pixel is 600 plus 0 to 15 of noise
        // from the state's top 4 bits, and min keeps every value at or below 4095, the 12-bit
        // limit.
        pixels[i] = static_cast<Uint16>(std::min(4095.0, 600 + 2400 * x * (1 - y) + 800 * y + (state >> 28)));
    }
    ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
}

struct Object {
    QTemporaryDir dir;
    // dir is declared first, so it already exists when path and native are made from it.
    QString path = dir.filePath(QStringLiteral("j2k.dcm"));
    QString native = dir.filePath(QStringLiteral("native.dcm"));
    std::vector<Uint8> stream;
    Object()
    {
        DcmFileFormat file;
        FillXRay(*file.getDataset());
        // The native object goes to native.dcm, uncompressed; the encoding benchmark also uses it
        // as input.
        file.saveFile(native.toLocal8Bit().constData(), EXS_LittleEndianExplicit);
        IDicomDataSet ds;
        ds.LoadFile(native);
        // Re-encoded through SaveToFile into j2k.dcm, the file that the load-and-render benchmark
        // reads.
        ds.SaveToFile(path, 26);
        DcmFileFormat back;
        back.loadFile(path.toLocal8Bit().constData());
        DcmElement* element = nullptr;
        // The pixel data read back is encapsulated; its current representation key selects the
        // pixel sequence to fetch.
        back.getDataset()->findAndGetElement(DCM_PixelData, element);
        auto* pixels = static_cast<DcmPixelData*>(element);
        E_TransferSyntax xfer = EXS_Unknown;
        const DcmRepresentationParameter* param = nullptr;
        DcmPixelSequence* sequence = nullptr;
        pixels->getCurrentRepresentationKey(xfer, param);
        pixels->getEncapsulatedRepresentation(xfer, param, sequence);
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        // Item 0 of an encapsulated pixel sequence is the offset table, so item 1 is the first
        // fragment; its bytes are copied into stream for OpenJPEG.
        sequence->getItem(item, 1);
        item->getUint8Array(bytes);
        stream.assign(bytes, bytes + item->getLength());
    }
};

Object& TheObject()
{
    // Built on first use and shared, so writing and encoding the files stay outside every timed
    // loop.
    static Object object;
    return object;
}

void BM_Jpeg2000LoadAndRender_Ours(benchmark::State& state)
{
    Object& object = TheObject();
    for (auto _ : state) {
        IDicomDataSet ds;
        ds.LoadFile(object.path);
        ds.SetWindowMode(ds.WindowModeFromAttributes());
        QImage picture = ds.RenderFrame(0);
        benchmark::DoNotOptimize(picture.constBits());
    }
    // Reports the code stream's size beside the timings.
    state.counters["stream_bytes"] = double(object.stream.size());
}
BENCHMARK(BM_Jpeg2000LoadAndRender_Ours)->Unit(benchmark::kMillisecond);

struct Input {
    // The memory the callbacks read: data is the code stream, and pos is the cursor that the read,
    // skip and seek callbacks all move.
    const std::vector<Uint8>* data;
    size_t pos;
};

void BM_Jpeg2000Decode_OpenJpeg(benchmark::State& state)
{
    Object& object = TheObject();
    for (auto _ : state) {
        Input input{&object.stream, 0};
        // An input stream whose length is the code stream's size; no free function is given
        // because input lives on this iteration's stack.
        opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
        opj_stream_set_user_data(stream, &input, nullptr);
        opj_stream_set_user_data_length(stream, object.stream.size());
        opj_stream_set_read_function(stream, [](void* buffer, OPJ_SIZE_T count, void* user) {
            auto& in = *static_cast<Input*>(user);
            // Past the end, (OPJ_SIZE_T)-1 tells OpenJPEG that the stream is exhausted.
            if (in.pos >= in.data->size())
                return OPJ_SIZE_T(-1);
            // count is cut to what remains: with 100 bytes left and 4096 asked for, 100 are copied
            // and returned.
            count = std::min(count, in.data->size() - in.pos);
            std::memcpy(buffer, in.data->data() + in.pos, count);
            in.pos += count;
            return count;
        });
        opj_stream_set_skip_function(stream, [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
            auto& in = *static_cast<Input*>(user);
            // Moves pos, clamped to the range 0 to size.
            in.pos = size_t(std::clamp<OPJ_OFF_T>(OPJ_OFF_T(in.pos) + count, 0, OPJ_OFF_T(in.data->size())));
            return count;
        });
        opj_stream_set_seek_function(stream, [](OPJ_OFF_T position, void* user) -> OPJ_BOOL {
            static_cast<Input*>(user)->pos = size_t(position);
            return OPJ_TRUE;
        });
        // J2K means a bare code stream without JP2 boxes, which is what the fragment is decoded
        // as.
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        opj_setup_decoder(codec, &parameters);
        opj_image_t* image = nullptr;
        opj_read_header(stream, codec, &image);
        opj_decode(codec, stream, image);
        opj_end_decompress(codec, stream);
        // Keeps the decoded first component in use; the image, codec and stream are destroyed on
        // each iteration, so nothing carries over.
        benchmark::DoNotOptimize(image->comps[0].data);
        opj_image_destroy(image);
        opj_destroy_codec(codec);
        opj_stream_destroy(stream);
    }
}
BENCHMARK(BM_Jpeg2000Decode_OpenJpeg)->Unit(benchmark::kMillisecond);

void BM_Jpeg2000EncodeLossless_Ours(benchmark::State& state)
{
    Object& object = TheObject();
    // Each iteration loads native.dcm afresh and saves over out.dcm, so the time includes the load
    // and the write as well as the encoding.
    const QString out = object.dir.filePath(QStringLiteral("out.dcm"));
    for (auto _ : state) {
        IDicomDataSet ds;
        ds.LoadFile(object.native);
        ds.SaveToFile(out, 26);
    }
}
BENCHMARK(BM_Jpeg2000EncodeLossless_Ours)->Unit(benchmark::kMillisecond);

} // namespace
