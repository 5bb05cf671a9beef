#pragma once
// JPEG 2000 pixel data for DCMTK, on OpenJPEG. Objects in either JPEG 2000
// syntax (lossless only, lossless or lossy) decode like any other syntax, and
// uncompressed objects can be written in both.

#include <dcmtk/dcmdata/dcpixel.h>

#include <string>

namespace dicom {

// How an object is written as JPEG 2000. Lossless uses the reversible 5/3
// wavelet; lossy the 9/7 wavelet at the compression ratio of `quality`
// (1..100). With `colourTransform` colour objects are coded with the
// component transform and stored as YBR_RCT (lossless) or YBR_ICT (lossy).
// The lossless-only syntax ignores the lossy setting.
class Jpeg2000Parameter : public DcmRepresentationParameter {
public:
    explicit Jpeg2000Parameter(int quality = 0, bool colourTransform = true);
    DcmRepresentationParameter* clone() const override;
    const char* className() const override;
    OFBool operator==(const DcmRepresentationParameter& other) const override;

    bool lossless() const { return quality_ <= 0; }
    int quality() const { return quality_; }
    bool colourTransform() const { return colourTransform_; }

private:
    int quality_;
    bool colourTransform_;
};

// The compression ratio a lossy quality asks for (quality 80 gives about 12:1).
double Jpeg2000Ratio(int quality);

// Registers the decoders and encoders of both syntaxes with DCMTK's codec
// list. Called once by RegisterCodecs.
void RegisterJpeg2000Codecs();

// Why the last JPEG 2000 decode or encode on this thread failed; empty when
// none failed since the last call. DCMTK passes only its own error codes on,
// so callers fetch the reason here.
std::string TakeJpeg2000Error();

} // namespace dicom
