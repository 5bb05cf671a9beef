#pragma once
// The desktop bridge's wire format: how the floater on Linux asks a bridge
// program inside a Wine session about that session's windows, over the
// bridge's standard input and output.
//
// A frame is a 12-byte header and a payload:
//   bytes 0-1  'Q' 'B'
//   byte  2    protocol version (kVersion)
//   byte  3    operation (Op)
//   bytes 4-7  sequence number, little-endian; a reply carries its request's
//   bytes 8-11 payload length, little-endian
// Payload fields are little-endian integers; a text is a 32-bit byte count
// and UTF-8 bytes; a list is a 32-bit count and its items. A reader never
// trusts a count: it must fit in what is left of the payload.
// Requests are small (kMaxRequestPayload); replies may carry a capture
// (kMaxReplyPayload). A reply with Op::Error carries one text, the reason.

#include "platform/Desktop.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::bridge {

inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::uint32_t kMaxRequestPayload = 64 * 1024;
inline constexpr std::uint32_t kMaxReplyPayload = 48 * 1024 * 1024;
// Texts asked for are cut to this many characters at most.
inline constexpr std::uint32_t kMaxTextChars = 4096;
// The most windows one reply lists.
inline constexpr std::uint32_t kMaxWindows = 100000;

enum class Op : std::uint8_t {
    Hello = 1,
    TopLevelWindows,
    Children,
    Descendants,
    ClassName,
    WindowText,
    IsVisible,
    IsMinimized,
    WindowRect,
    MdiActiveChild,
    WindowFacts,
    RegisterMessage,
    AddAtom,
    AtomName,
    DeleteAtom,
    SendMessage,
    SendPrivateText,
    RestoreWindow,
    RaiseWindow,
    CaptureWindow,
    ShellOpen,
    RunProgram,
    Error = 0xFF,
};
bool isKnownOp(std::uint8_t op);

struct Header {
    Op op = Op::Error;
    std::uint32_t seq = 0;
    std::uint32_t length = 0;
};

enum class HeaderCheck { Ok, BadMagic, BadVersion, UnknownOp, TooLong };
// Checks a header's bytes (at least kHeaderSize of them) against the largest
// payload the reader accepts.
HeaderCheck parseHeader(const std::uint8_t* bytes, std::uint32_t maxPayload, Header& out);
std::string describe(HeaderCheck check);

// A whole frame, header and payload.
std::string encodeFrame(Op op, std::uint32_t seq, std::string_view payload);

class Writer {
public:
    Writer& u8(std::uint8_t v);
    Writer& u32(std::uint32_t v);
    Writer& u64(std::uint64_t v);
    Writer& i64(std::int64_t v) { return u64(static_cast<std::uint64_t>(v)); }
    Writer& text(std::string_view s);
    Writer& bytes(const std::uint8_t* p, std::size_t n);
    Writer& ids(const std::vector<WindowId>& ids);
    const std::string& data() const { return data_; }

private:
    std::string data_;
};

// Reads a payload; after the first field that does not fit, ok() stays false
// and every further read gives zero or empty.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}
    std::uint8_t u8();
    std::uint32_t u32();
    std::uint64_t u64();
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    bool boolean();
    std::string text(std::size_t maxBytes);
    std::vector<std::uint8_t> bytes(std::size_t count);
    std::vector<WindowId> ids(std::size_t maxCount);
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }
    // Everything read, nothing left over: a well-formed payload.
    bool done() const { return ok_ && pos_ == data_.size(); }

private:
    bool take(std::size_t n);
    std::string_view data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Payload codecs for what more than one side needs.
void writeFactRequest(Writer& w, const FactRequest& r);
FactRequest readFactRequest(Reader& r);
void writeFacts(Writer& w, const std::vector<WindowFacts>& facts);
std::vector<WindowFacts> readFacts(Reader& r, std::size_t count, std::size_t maxTextBytes);
void writeCapture(Writer& w, const std::optional<Capture>& capture);
std::optional<Capture> readCapture(Reader& r, bool& valid);

// The bridge program's side: answers one request with a whole reply frame.
// Invalid requests get an Error reply. Reading facts of many windows stops at
// the deadline: the reply counts the windows read before the facts of all.
class Server {
public:
    explicit Server(Desktop& desktop, std::chrono::milliseconds factBudget = std::chrono::milliseconds(400))
        : desktop_(desktop), factBudget_(factBudget)
    {
    }
    std::string answer(const Header& header, std::string_view payload);

private:
    std::optional<std::string> dispatch(Op op, Reader& in);
    Desktop& desktop_;
    std::chrono::milliseconds factBudget_;
};

// Runs a server on a byte stream until its end: read(buf, n) gives up to n
// bytes (0 at the end), write(data) writes all or returns false. A frame that
// cannot be read (bad header, too long) is answered with an Error reply and
// ends the loop, since the stream can no longer be trusted. Returns 0 at a
// clean end of input, 2 after a bad frame, 3 when the output broke.
int serveStream(Server& server, const std::function<std::size_t(std::uint8_t*, std::size_t)>& read,
                const std::function<bool(std::string_view)>& write);

} // namespace platform::bridge
