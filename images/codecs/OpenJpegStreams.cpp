/*
 * Connects OpenJPEG stream callbacks to plain memory. InputStream reads from a MemoryInput and
 * OutputStream writes into a growing MemoryOutput. Each stream keeps a pointer to its struct as
 * user data, so the struct must outlive the stream.
 */
#include "images/codecs/OpenJpegStreams.h"

#include <algorithm>
#include <cstring>

namespace images::openjpeg {

Stream InputStream(MemoryInput& input)
{
    Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        return stream;
    opj_stream_set_user_data(stream.get(), &input, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(input.size));
    opj_stream_set_read_function(stream.get(), [](void* buffer, OPJ_SIZE_T count, void* user) {
        auto& in = *static_cast<MemoryInput*>(user);
        // OpenJPEG takes -1 as the end of the data.
        if (in.pos >= in.size)
            return OPJ_SIZE_T(-1);
        count = std::min<OPJ_SIZE_T>(count, in.size - in.pos);
        std::memcpy(buffer, in.data + in.pos, count);
        in.pos += count;
        // After a seek back `pos` can fall below `used`, which keeps the furthest byte handed out.
        in.used = std::max(in.used, in.pos);
        return count;
    });
    opj_stream_set_skip_function(stream.get(), [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
        auto& in = *static_cast<MemoryInput*>(user);
        // Skips are clamped to the data and return the distance actually moved: 50 from position
        // 980 in 1000 bytes returns 20.
        const OPJ_OFF_T target = std::clamp<OPJ_OFF_T>(OPJ_OFF_T(in.pos) + count, 0, OPJ_OFF_T(in.size));
        const OPJ_OFF_T skipped = target - OPJ_OFF_T(in.pos);
        in.pos = std::size_t(target);
        return skipped;
    });
    opj_stream_set_seek_function(stream.get(), [](OPJ_OFF_T position, void* user) -> OPJ_BOOL {
        auto& in = *static_cast<MemoryInput*>(user);
        // Seeking to exactly the end is allowed.
        if (position < 0 || std::size_t(position) > in.size)
            return OPJ_FALSE;
        in.pos = std::size_t(position);
        return OPJ_TRUE;
    });
    return stream;
}

Stream OutputStream(MemoryOutput& output)
{
    Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream)
        return stream;
    opj_stream_set_user_data(stream.get(), &output, nullptr);
    opj_stream_set_write_function(stream.get(), [](void* buffer, OPJ_SIZE_T count, void* user) {
        auto& out = *static_cast<MemoryOutput*>(user);
        // Writes after a seek back overwrite existing bytes; writes past the end grow the buffer.
        if (out.pos + count > out.data.size())
            out.data.resize(out.pos + count);
        std::memcpy(out.data.data() + out.pos, buffer, count);
        out.pos += count;
        return count;
    });
    opj_stream_set_skip_function(stream.get(), [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
        auto& out = *static_cast<MemoryOutput*>(user);
        if (OPJ_OFF_T(out.pos) + count < 0)
            return -1;
        out.pos = std::size_t(OPJ_OFF_T(out.pos) + count);
        // Skipping or seeking past the end pads with zeros, so the gap holds defined bytes in the
        // final output.
        if (out.pos > out.data.size())
            out.data.resize(out.pos, 0);
        return count;
    });
    opj_stream_set_seek_function(stream.get(), [](OPJ_OFF_T position, void* user) -> OPJ_BOOL {
        auto& out = *static_cast<MemoryOutput*>(user);
        if (position < 0)
            return OPJ_FALSE;
        out.pos = std::size_t(position);
        if (out.pos > out.data.size())
            out.data.resize(out.pos, 0);
        return OPJ_TRUE;
    });
    return stream;
}

} // namespace images::openjpeg
