#include "BridgeProtocol.h"

#include <algorithm>
#include <cstring>

namespace platform::bridge {

namespace {

constexpr std::uint8_t kMagic0 = 'Q', kMagic1 = 'B';
constexpr std::size_t kMaxNameBytes = 1024;   // message names, class names
constexpr std::size_t kMaxPathBytes = 32768;  // files, parameters, folders
constexpr int kMaxCaptureSide = 16384;

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void writeRect(Writer& w, const std::optional<Rect>& r)
{
    w.u8(r ? 1 : 0);
    if (r)
        w.u32(static_cast<std::uint32_t>(r->left))
            .u32(static_cast<std::uint32_t>(r->top))
            .u32(static_cast<std::uint32_t>(r->right))
            .u32(static_cast<std::uint32_t>(r->bottom));
}

std::string errorPayload(const std::string& reason)
{
    return Writer().text(reason).data();
}

} // namespace

bool isKnownOp(std::uint8_t op)
{
    return (op >= static_cast<std::uint8_t>(Op::Hello) && op <= static_cast<std::uint8_t>(Op::RunProgram)) ||
           op == static_cast<std::uint8_t>(Op::Error);
}

HeaderCheck parseHeader(const std::uint8_t* bytes, std::uint32_t maxPayload, Header& out)
{
    if (bytes[0] != kMagic0 || bytes[1] != kMagic1)
        return HeaderCheck::BadMagic;
    if (bytes[2] != kVersion)
        return HeaderCheck::BadVersion;
    if (!isKnownOp(bytes[3]))
        return HeaderCheck::UnknownOp;
    const std::uint32_t length = le32(bytes + 8);
    if (length > maxPayload)
        return HeaderCheck::TooLong;
    out.op = static_cast<Op>(bytes[3]);
    out.seq = le32(bytes + 4);
    out.length = length;
    return HeaderCheck::Ok;
}

std::string describe(HeaderCheck check)
{
    switch (check) {
    case HeaderCheck::Ok:
        return "ok";
    case HeaderCheck::BadMagic:
        return "not a bridge frame";
    case HeaderCheck::BadVersion:
        return "unsupported protocol version";
    case HeaderCheck::UnknownOp:
        return "unknown operation";
    case HeaderCheck::TooLong:
        return "frame too long";
    }
    return "invalid frame";
}

std::string encodeFrame(Op op, std::uint32_t seq, std::string_view payload)
{
    Writer w;
    w.u8(kMagic0).u8(kMagic1).u8(kVersion).u8(static_cast<std::uint8_t>(op)).u32(seq).u32(
        static_cast<std::uint32_t>(payload.size()));
    std::string frame = w.data();
    frame.append(payload);
    return frame;
}

Writer& Writer::u8(std::uint8_t v)
{
    data_.push_back(static_cast<char>(v));
    return *this;
}

Writer& Writer::u32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        data_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
}

Writer& Writer::u64(std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        data_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
}

Writer& Writer::text(std::string_view s)
{
    u32(static_cast<std::uint32_t>(s.size()));
    data_.append(s);
    return *this;
}

Writer& Writer::bytes(const std::uint8_t* p, std::size_t n)
{
    data_.append(reinterpret_cast<const char*>(p), n);
    return *this;
}

Writer& Writer::ids(const std::vector<WindowId>& ids)
{
    u32(static_cast<std::uint32_t>(ids.size()));
    for (WindowId id : ids)
        u64(id);
    return *this;
}

bool Reader::take(std::size_t n)
{
    if (!ok_ || data_.size() - pos_ < n) {
        ok_ = false;
        return false;
    }
    return true;
}

std::uint8_t Reader::u8()
{
    if (!take(1))
        return 0;
    return static_cast<std::uint8_t>(data_[pos_++]);
}

std::uint32_t Reader::u32()
{
    if (!take(4))
        return 0;
    const std::uint32_t v = le32(reinterpret_cast<const std::uint8_t*>(data_.data() + pos_));
    pos_ += 4;
    return v;
}

std::uint64_t Reader::u64()
{
    if (!take(8))
        return 0;
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(data_[pos_ + i]);
    pos_ += 8;
    return v;
}

bool Reader::boolean()
{
    const std::uint8_t v = u8();
    if (v > 1)
        ok_ = false;
    return ok_ && v == 1;
}

std::string Reader::text(std::size_t maxBytes)
{
    const std::uint32_t n = u32();
    if (n > maxBytes)
        ok_ = false;
    if (!take(n))
        return {};
    std::string s(data_.substr(pos_, n));
    pos_ += n;
    return s;
}

std::vector<std::uint8_t> Reader::bytes(std::size_t count)
{
    if (!take(count))
        return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(data_.data() + pos_);
    pos_ += count;
    return std::vector<std::uint8_t>(p, p + count);
}

std::vector<WindowId> Reader::ids(std::size_t maxCount)
{
    const std::uint32_t n = u32();
    if (n > maxCount || !take(std::size_t(n) * 8)) {
        ok_ = false;
        return {};
    }
    std::vector<WindowId> out(n);
    for (auto& id : out)
        id = u64();
    return out;
}

void writeFactRequest(Writer& w, const FactRequest& r)
{
    w.u8(r.className ? 1 : 0).u32(static_cast<std::uint32_t>(std::min<std::size_t>(r.textChars, kMaxTextChars)))
        .u8(r.visible ? 1 : 0);
}

FactRequest readFactRequest(Reader& r)
{
    FactRequest f;
    f.className = r.boolean();
    f.textChars = r.u32();
    if (f.textChars > kMaxTextChars)
        f.textChars = kMaxTextChars;
    f.visible = r.boolean();
    return f;
}

void writeFacts(Writer& w, const std::vector<WindowFacts>& facts)
{
    w.u32(static_cast<std::uint32_t>(facts.size()));
    for (const WindowFacts& f : facts)
        w.text(f.className).text(f.text).u8(f.visible ? 1 : 0);
}

std::vector<WindowFacts> readFacts(Reader& r, std::size_t count, std::size_t maxTextBytes)
{
    const std::uint32_t n = r.u32();
    // One fact per window asked about, no more and no fewer.
    if (n != count) {
        r.fail();
        return {};
    }
    std::vector<WindowFacts> out;
    out.reserve(std::min<std::size_t>(n, 4096));
    for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
        WindowFacts f;
        f.className = r.text(kMaxNameBytes);
        f.text = r.text(maxTextBytes);
        f.visible = r.boolean();
        out.push_back(std::move(f));
    }
    return r.ok() ? out : std::vector<WindowFacts>{};
}

void writeCapture(Writer& w, const std::optional<Capture>& c)
{
    const bool whole = c && c->width > 0 && c->height > 0 &&
                       c->bgr.size() == std::size_t(c->stride) * std::size_t(c->height);
    w.u8(whole ? 1 : 0);
    if (whole)
        w.u32(static_cast<std::uint32_t>(c->width))
            .u32(static_cast<std::uint32_t>(c->height))
            .u32(static_cast<std::uint32_t>(c->stride))
            .bytes(c->bgr.data(), c->bgr.size());
}

std::optional<Capture> readCapture(Reader& r, bool& valid)
{
    valid = false;
    const bool has = r.boolean();
    if (!r.ok())
        return std::nullopt;
    if (!has) {
        valid = r.done();
        return std::nullopt;
    }
    Capture c;
    const std::uint32_t w = r.u32(), h = r.u32(), stride = r.u32();
    if (!r.ok() || w == 0 || h == 0 || w > kMaxCaptureSide || h > kMaxCaptureSide ||
        stride < w * 3 || stride > w * 3 + 3)
        return std::nullopt;
    c.width = static_cast<int>(w);
    c.height = static_cast<int>(h);
    c.stride = static_cast<int>(stride);
    c.bgr = r.bytes(std::size_t(stride) * h);
    if (!r.done())
        return std::nullopt;
    valid = true;
    return c;
}

std::string Server::answer(const Header& header, std::string_view payload)
{
    Reader in(payload);
    std::optional<std::string> out = dispatch(header.op, in);
    if (!out)
        return encodeFrame(Op::Error, header.seq, errorPayload("malformed request"));
    if (!in.done())
        return encodeFrame(Op::Error, header.seq, errorPayload("malformed request"));
    return encodeFrame(header.op, header.seq, *out);
}

std::optional<std::string> Server::dispatch(Op op, Reader& in)
{
    Writer out;
    // Every branch reads its whole request first and answers only when the
    // request was well formed: a half-read request never reaches the desktop.
    switch (op) {
    case Op::Hello: {
        const std::uint8_t version = in.u8();
        if (!in.done() || version != kVersion)
            return std::nullopt;
        out.u8(kVersion).text("q7bridge");
        break;
    }
    case Op::TopLevelWindows:
        if (!in.done())
            return std::nullopt;
        out.ids(desktop_.topLevelWindows());
        break;
    case Op::Children:
    case Op::Descendants: {
        const WindowId w = in.u64();
        if (!in.done())
            return std::nullopt;
        std::vector<WindowId> ids = op == Op::Children ? desktop_.children(w) : desktop_.descendants(w);
        if (ids.size() > kMaxWindows)
            ids.resize(kMaxWindows);
        out.ids(ids);
        break;
    }
    case Op::ClassName: {
        const WindowId w = in.u64();
        if (!in.done())
            return std::nullopt;
        out.text(desktop_.className(w));
        break;
    }
    case Op::WindowText: {
        const WindowId w = in.u64();
        const std::uint32_t maxChars = in.u32();
        if (!in.done() || maxChars > kMaxTextChars)
            return std::nullopt;
        out.text(desktop_.windowText(w, maxChars));
        break;
    }
    case Op::IsVisible:
    case Op::IsMinimized: {
        const WindowId w = in.u64();
        if (!in.done())
            return std::nullopt;
        out.u8((op == Op::IsVisible ? desktop_.isVisible(w) : desktop_.isMinimized(w)) ? 1 : 0);
        break;
    }
    case Op::WindowRect: {
        const WindowId w = in.u64();
        if (!in.done())
            return std::nullopt;
        writeRect(out, desktop_.windowRect(w));
        break;
    }
    case Op::MdiActiveChild: {
        const WindowId w = in.u64();
        if (!in.done())
            return std::nullopt;
        out.u64(desktop_.mdiActiveChild(w));
        break;
    }
    case Op::WindowFacts: {
        const FactRequest request = readFactRequest(in);
        const std::vector<WindowId> ids = in.ids(kMaxRequestPayload / 8);
        if (!in.done())
            return std::nullopt;
        // In slices, so that a session full of slow windows cannot hold the
        // reply past its budget.
        // The reply says how many windows were read, so that a partial list
        // is never taken for the whole.
        const auto deadline = std::chrono::steady_clock::now() + factBudget_;
        std::vector<WindowFacts> facts;
        facts.reserve(ids.size());
        constexpr std::size_t kSlice = 16;
        for (std::size_t i = 0; i < ids.size(); i += kSlice) {
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            const std::size_t end = std::min(ids.size(), i + kSlice);
            const auto part = desktop_.windowFacts(
                std::vector<WindowId>(ids.begin() + std::ptrdiff_t(i), ids.begin() + std::ptrdiff_t(end)), request);
            facts.insert(facts.end(), part.begin(), part.end());
        }
        const auto answered = static_cast<std::uint32_t>(std::min(facts.size(), ids.size()));
        facts.resize(ids.size());
        out.u32(answered);
        writeFacts(out, facts);
        break;
    }
    case Op::RegisterMessage:
    case Op::AddAtom: {
        const std::string name = in.text(kMaxNameBytes);
        if (!in.done())
            return std::nullopt;
        out.u32(op == Op::RegisterMessage ? desktop_.registerMessage(name) : desktop_.addAtom(name));
        break;
    }
    case Op::AtomName: {
        const AtomId atom = in.u32();
        const std::uint32_t maxChars = in.u32();
        if (!in.done() || maxChars > kMaxTextChars)
            return std::nullopt;
        out.text(desktop_.atomName(atom, maxChars));
        break;
    }
    case Op::DeleteAtom: {
        const AtomId atom = in.u32();
        if (!in.done())
            return std::nullopt;
        desktop_.deleteAtom(atom);
        break;
    }
    case Op::SendMessage: {
        const WindowId w = in.u64();
        const MessageId msg = in.u32();
        const std::int64_t wParam = in.i64(), lParam = in.i64();
        if (!in.done())
            return std::nullopt;
        out.u8(desktop_.sendMessage(w, msg, wParam, lParam) ? 1 : 0);
        break;
    }
    case Op::SendPrivateText: {
        const WindowId w = in.u64();
        const MessageId msg = in.u32();
        const std::int64_t wParam = in.i64();
        const std::string text = in.text(kMaxNameBytes);
        if (!in.done())
            return std::nullopt;
        out.u8(desktop_.sendPrivateText(w, msg, wParam, text) ? 1 : 0);
        break;
    }
    case Op::RestoreWindow:
    case Op::RaiseWindow: {
        const WindowId w = in.u64();
        if (!in.done())
            return std::nullopt;
        if (op == Op::RestoreWindow)
            desktop_.restoreWindow(w);
        else
            desktop_.raiseWindow(w);
        break;
    }
    case Op::CaptureWindow: {
        const WindowId w = in.u64();
        if (!in.done())
            return std::nullopt;
        std::optional<Capture> c = desktop_.captureWindow(w);
        if (c && c->bgr.size() + 64 > kMaxReplyPayload)
            c.reset();
        writeCapture(out, c);
        break;
    }
    case Op::ShellOpen: {
        const std::string file = in.text(kMaxPathBytes), dir = in.text(kMaxPathBytes);
        if (!in.done())
            return std::nullopt;
        out.u8(desktop_.shellOpen(file, dir) ? 1 : 0);
        break;
    }
    case Op::RunProgram: {
        const std::string file = in.text(kMaxPathBytes), params = in.text(kMaxPathBytes),
                          dir = in.text(kMaxPathBytes);
        if (!in.done())
            return std::nullopt;
        out.u8(desktop_.runProgram(file, params, dir) ? 1 : 0);
        break;
    }
    case Op::Error:
        return std::nullopt;
    }
    return out.data();
}

int serveStream(Server& server, const std::function<std::size_t(std::uint8_t*, std::size_t)>& read,
                const std::function<bool(std::string_view)>& write)
{
    auto readAll = [&](std::uint8_t* p, std::size_t n) {
        std::size_t got = 0;
        while (got < n) {
            const std::size_t k = read(p + got, n - got);
            if (k == 0)
                return got;
            got += k;
        }
        return got;
    };
    std::vector<std::uint8_t> payload;
    for (;;) {
        std::uint8_t head[kHeaderSize];
        const std::size_t got = readAll(head, kHeaderSize);
        if (got == 0)
            return 0;
        if (got < kHeaderSize)
            return 2; // cut off inside a header
        Header h;
        const HeaderCheck check = parseHeader(head, kMaxRequestPayload, h);
        if (check != HeaderCheck::Ok) {
            write(encodeFrame(Op::Error, le32(head + 4), errorPayload(describe(check))));
            return 2;
        }
        payload.resize(h.length);
        if (readAll(payload.data(), h.length) < h.length)
            return 2;
        const std::string reply =
            server.answer(h, std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
        if (!write(reply))
            return 3;
    }
}

} // namespace platform::bridge
