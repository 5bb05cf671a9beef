#pragma once
// OpenJPEG's objects as owned handles, and its streams over memory, for the
// picture codec and the DICOM codec alike.

#include <openjpeg.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace images::openjpeg {

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using Codec = std::unique_ptr<opj_codec_t, CodecDeleter>;
using Stream = std::unique_ptr<opj_stream_t, StreamDeleter>;
using Image = std::unique_ptr<opj_image_t, ImageDeleter>;

// The bytes the decoder reads, and how far into them it got.
struct MemoryInput {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    std::size_t used = 0;
};
// Null when OpenJPEG cannot make a stream.
Stream InputStream(MemoryInput& input);

// The growing buffer the encoder writes into; `data` may reach past `pos`
// after a seek back.
struct MemoryOutput {
    std::vector<std::uint8_t> data;
    std::size_t pos = 0;
};
Stream OutputStream(MemoryOutput& output);

} // namespace images::openjpeg
