// libFuzzer target: a JPEG 2000 code stream as the pixel data of a DICOM
// object whose rows, columns, samples and bits follow the stream's own header,
// so the input reaches the decoder. Rendered as the image data renders it and
// decoded whole as a store to another syntax does. Errors are expected;
// crashes, hangs and huge allocations are not.

#include "dicom/DicomSetup.h"
#include "dicom/FrameRenderer.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include <cstddef>
#include <cstdint>

namespace {

std::uint32_t Big32(const uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dicom::RegisterCodecs();
    // SOC, SIZ, Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, tiles (16), Csiz, Ssiz.
    if (size < 43 || data[0] != 0xFF || data[1] != 0x4F || data[2] != 0xFF || data[3] != 0x51)
        return 0;
    const std::uint32_t x = Big32(data + 8), y = Big32(data + 12), x0 = Big32(data + 16), y0 = Big32(data + 20);
    if (x <= x0 || y <= y0 || x - x0 > 1024 || y - y0 > 1024)
        return 0;
    const unsigned components = (unsigned{data[40]} << 8) | data[41];
    if (components != 1 && components != 3)
        return 0;
    const unsigned precision = (data[42] & 0x7F) + 1;
    const bool signedSamples = (data[42] & 0x80) != 0;
    if (precision > 16)
        return 0;

    DcmDataset dataset;
    dataset.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(y - y0));
    dataset.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(x - x0));
    dataset.putAndInsertUint16(DCM_SamplesPerPixel, static_cast<Uint16>(components));
    dataset.putAndInsertString(DCM_PhotometricInterpretation, components == 3 ? "YBR_RCT" : "MONOCHROME2");
    if (components == 3)
        dataset.putAndInsertUint16(DCM_PlanarConfiguration, 0);
    dataset.putAndInsertUint16(DCM_BitsAllocated, precision > 8 ? 16 : 8);
    dataset.putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(precision));
    dataset.putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(precision - 1));
    dataset.putAndInsertUint16(DCM_PixelRepresentation, signedSamples ? 1 : 0);
    auto* sequence = new DcmPixelSequence(DCM_PixelSequenceTag);
    sequence->insert(new DcmPixelItem(DCM_PixelItemTag));
    auto* fragment = new DcmPixelItem(DCM_PixelItemTag);
    fragment->putUint8Array(data, static_cast<unsigned long>(size));
    sequence->insert(fragment);
    auto* pixels = new DcmPixelData(DCM_PixelData);
    pixels->putOriginalRepresentation(EXS_JPEG2000, nullptr, sequence);
    dataset.insert(pixels);

    try {
        dicom::FrameRenderer renderer(dataset, EXS_JPEG2000, 0, std::uint64_t{64} << 20);
        renderer.setWindowMode(dicom::WindowMode::Automatic);
        (void)renderer.render();
    } catch (const dicom::DicomError&) {
    }
    (void)dataset.chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
    return 0;
}
