// The desktop bridge's frames and the serving side, against the in-memory
// desktop: well-formed requests are answered from the desktop, everything
// else gets an error and never reaches it.

#include "platform/bridge/BridgeProtocol.h"
#include "platform/memory/MemoryDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace platform;
using namespace platform::bridge;

namespace {

// One reply frame split off the server's output: its parsed header and its payload bytes.
struct Reply {
    Header header;
    std::string payload;
};

// Runs the server over the given input bytes; the replies it wrote and its result.
struct Session {
    int rc = -1;
    std::vector<Reply> replies;
};

// Runs a Server over the desktop until the input is used up. It then cuts the collected output
// back into reply frames by each header's length; a header that fails the check or a short payload
// fails the test.
Session serveBytes(Desktop& desktop, const std::string& input)
{
    Server server(desktop);
    std::size_t pos = 0;
    std::string output;
    Session s;
    s.rc = serveStream(
        server,
        [&](std::uint8_t* buf, std::size_t n) {
            // At most 5 bytes per read: frames arrive in pieces, as from a pipe.
            const std::size_t k = std::min({n, input.size() - pos, std::size_t(5)});
            std::memcpy(buf, input.data() + pos, k);
            pos += k;
            // Once every input byte is given out this returns 0, the same end-of-input signal the
            // peer's readSome gives at end of file.
            return k;
        },
        [&](std::string_view data) {
            output.append(data);
            return true;
        });
    std::size_t at = 0;
    // Fewer bytes than a header left over means trailing bytes, which the check after the loop
    // reports.
    while (output.size() - at >= kHeaderSize) {
        Reply r;
        EXPECT_EQ(parseHeader(reinterpret_cast<const std::uint8_t*>(output.data() + at), kMaxReplyPayload,
                              r.header),
                  HeaderCheck::Ok);
        // substr stops at the end of the output, so a payload cut short shows up as a size
        // mismatch below.
        r.payload = output.substr(at + kHeaderSize, r.header.length);
        EXPECT_EQ(r.payload.size(), r.header.length);
        at += kHeaderSize + r.header.length;
        s.replies.push_back(r);
    }
    EXPECT_EQ(at, output.size()) << "trailing bytes after the last reply";
    return s;
}

std::string errorText(const Reply& r)
{
    // An error payload is one text of at most 1024 bytes with nothing after it.
    Reader in(r.payload);
    std::string reason = in.text(1024);
    EXPECT_TRUE(in.done());
    return reason;
}

class BridgeServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        q7 = desk.add(0, "ThunderRT6MDIForm", "Q7");
        mdi = desk.add(q7, "MDIClient", "");
        doc = desk.add(mdi, "ThunderRT6FormDC", "Journal");
        edit = desk.add(doc, "Edit", "19121212-1212");
        // The fourth argument false gives this Edit the false visible flag that the facts checks
        // below expect.
        hidden = desk.add(doc, "Edit", "Åsa", false);
        desk.window(mdi).mdiActive = doc;
        desk.window(doc).rect = Rect{10, 20, 610, 420};
        Capture c;
        c.width = 2;
        c.height = 2;
        // Two pixels of three bytes make 6 bytes per row; the stride of 8 adds 2 padding bytes, so
        // two rows take 16 bytes.
        c.stride = 8;
        c.bgr = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
        desk.window(doc).pixels = c;
    }

    MemoryDesktop desk;
    WindowId q7 = 0, mdi = 0, doc = 0, edit = 0, hidden = 0;
};

TEST_F(BridgeServer, AnswersEachRequestFromTheDesktopInOrder)
{
    std::string in;
    // The pre-increment makes the first sequence 41, so the ten replies must carry 41 to 50 in
    // order.
    std::uint32_t seq = 40;
    auto ask = [&](Op op, const Writer& w) { in += encodeFrame(op, ++seq, w.data()); };
    ask(Op::Hello, Writer().u8(kVersion));
    ask(Op::TopLevelWindows, Writer());
    ask(Op::Descendants, Writer().u64(q7));
    Writer facts;
    writeFactRequest(facts, {.className = true, .textChars = 8, .visible = true});
    // 0xDEAD is no window of the fixture, so its entry comes back as the empty facts value.
    facts.ids({edit, hidden, 0xDEAD});
    ask(Op::WindowFacts, facts);
    ask(Op::MdiActiveChild, Writer().u64(mdi));
    ask(Op::WindowRect, Writer().u64(doc));
    ask(Op::CaptureWindow, Writer().u64(doc));
    // A limit of 4 characters cuts the Edit's text to 1912.
    ask(Op::WindowText, Writer().u64(edit).u32(4));
    // The message id comes from this desktop's own registration and the text rides in the request;
    // the checks at the end read what the desktop recorded.
    ask(Op::SendPrivateText, Writer().u64(q7).u32(desk.registerMessage("M")).i64(7).text("PNR=1"));
    ask(Op::RunProgram, Writer().text("orvana.exe").text("PNR=1").text("C:\\"));

    const Session s = serveBytes(desk, in);
    EXPECT_EQ(s.rc, 0);
    ASSERT_EQ(s.replies.size(), 10u);
    for (std::size_t i = 0; i < s.replies.size(); ++i)
        EXPECT_EQ(s.replies[i].header.seq, 41 + i) << i;

    Reader hello(s.replies[0].payload);
    EXPECT_EQ(hello.u8(), kVersion);
    EXPECT_EQ(hello.text(64), "q7bridge");
    EXPECT_TRUE(hello.done());

    Reader top(s.replies[1].payload);
    EXPECT_EQ(top.ids(10), std::vector<WindowId>{q7});
    Reader all(s.replies[2].payload);
    // All descendants of the top window, depth first: the MDI client, the document, then both Edit
    // controls in the order they were added.
    EXPECT_EQ(all.ids(10), (std::vector<WindowId>{mdi, doc, edit, hidden}));

    Reader f(s.replies[3].payload);
    // The answered count comes before the facts; the visible Edit's text is cut to 8 characters,
    // and the unknown id gives empty facts.
    EXPECT_EQ(f.u32(), 3u) << "every window was read";
    const auto got = readFacts(f, 3, 32);
    EXPECT_TRUE(f.done());
    EXPECT_EQ(got, (std::vector<WindowFacts>{{"Edit", "19121212", true}, {"Edit", "Åsa", false}, {}}));

    Reader active(s.replies[4].payload);
    EXPECT_EQ(active.u64(), doc);
    Reader rect(s.replies[5].payload);
    // A rectangle reply starts with a flag saying whether there is one, then its four values in
    // the order the fixture's Rect was built.
    EXPECT_TRUE(rect.boolean());
    EXPECT_EQ(std::vector<std::uint32_t>({rect.u32(), rect.u32(), rect.u32(), rect.u32()}),
              (std::vector<std::uint32_t>{10, 20, 610, 420}));

    Reader cap(s.replies[6].payload);
    bool valid = false;
    const auto c = readCapture(cap, valid);
    ASSERT_TRUE(valid);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->bgr, desk.window(doc).pixels->bgr);
    // The stride survives the trip, so the 2 padding bytes per row are part of the bytes compared
    // above.
    EXPECT_EQ(c->stride, 8);

    Reader text(s.replies[7].payload);
    EXPECT_EQ(text.text(64), "1912");

    ASSERT_EQ(desk.sent.size(), 1u);
    EXPECT_EQ(desk.sent[0].atomText, "PNR=1");
    EXPECT_EQ(desk.sent[0].message.wParam, 7);
    EXPECT_EQ(desk.liveAtoms(), 0u) << "the atom outlived its message";
    ASSERT_EQ(desk.shellCalls.size(), 1u);
    EXPECT_EQ(desk.shellCalls[0].parameters, "PNR=1");
}

TEST_F(BridgeServer, MalformedRequestsGetAnErrorAndTheStreamGoesOn)
{
    struct Case {
        const char* name;
        Op op;
        std::string payload;
    };
    Writer tooManyChars;
    tooManyChars.u64(edit).u32(kMaxTextChars + 1);
    Writer countBeyondPayload;
    writeFactRequest(countBeyondPayload, {.className = true});
    countBeyondPayload.u32(1000).u64(edit);
    Writer badBool;
    badBool.u8(2).u32(8).u8(0).ids({edit});
    Writer textLongerThanPayload;
    textLongerThanPayload.u32(50).data();
    // Each payload is wrong in one way: a missing char limit, one trailing byte, a limit over
    // kMaxTextChars, 1000 ids claimed with one present, a first fact flag of 2, a text claiming 50
    // bytes with 3 present, the next hello version, an Error op as a request, and a send without
    // its text.
    const std::vector<Case> cases{
        {"missing field", Op::WindowText, Writer().u64(edit).data()},
        {"trailing bytes", Op::ClassName, Writer().u64(edit).u8(0).data()},
        {"text limit", Op::WindowText, tooManyChars.data()},
        {"count beyond payload", Op::WindowFacts, countBeyondPayload.data()},
        {"not a boolean", Op::WindowFacts, badBool.data()},
        {"text beyond payload", Op::RegisterMessage, textLongerThanPayload.data() + "abc"},
        {"wrong hello version", Op::Hello, Writer().u8(kVersion + 1).data()},
        {"an error as a request", Op::Error, Writer().text("x").data()},
        {"send without its text", Op::SendPrivateText, Writer().u64(q7).u32(1).i64(0).data()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good ClassName request with sequence 10 follows each bad one, to prove that the server
        // keeps reading after the error reply.
        const std::string in = encodeFrame(c.op, 9, c.payload) +
                               encodeFrame(Op::ClassName, 10, Writer().u64(edit).data());
        const Session s = serveBytes(desk, in);
        EXPECT_EQ(s.rc, 0);
        ASSERT_EQ(s.replies.size(), 2u);
        EXPECT_EQ(s.replies[0].header.op, Op::Error);
        EXPECT_EQ(s.replies[0].header.seq, 9u);
        EXPECT_EQ(errorText(s.replies[0]), "malformed request");
        EXPECT_EQ(s.replies[1].header.op, Op::ClassName);
        Reader r(s.replies[1].payload);
        EXPECT_EQ(r.text(64), "Edit");
    }
    // Checked after all cases, so no malformed request, including the send without its text,
    // produced a sent message.
    EXPECT_TRUE(desk.sent.empty()) << "a malformed request reached the desktop";
}

TEST_F(BridgeServer, UnreadableFramesEndTheStream)
{
    const std::string good = encodeFrame(Op::ClassName, 1, Writer().u64(edit).data());
    std::string badMagic = good;
    // Byte 0 belongs to the magic, byte 2 is the version and byte 3 the operation.
    badMagic[0] = 'X';
    std::string badVersion = good;
    badVersion[2] = char(kVersion + 1);
    std::string unknownOp = good;
    unknownOp[3] = char(200);
    // The first 8 header bytes of a good frame, followed by a length one over the request limit.
    std::string oversized = good.substr(0, 8) + Writer().u32(kMaxRequestPayload + 1).data();
    struct Case {
        const char* name;
        std::string bytes;
        int rc;
        std::string error; // empty: no reply at all
    };
    // Every case ends serving with result 2, and at most one Error reply is written.
    const std::vector<Case> cases{
        {"bad magic", badMagic, 2, "not a bridge frame"},
        {"other version", badVersion, 2, "unsupported protocol version"},
        {"unknown operation", unknownOp, 2, "unknown operation"},
        {"oversized", oversized, 2, "frame too long"},
        {"cut in the header", good.substr(0, 7), 2, ""},
        {"cut in the payload", good.substr(0, good.size() - 3), 2, ""},
        {"random bytes", std::string("\x00\xff\x13garbage-garbage", 18), 2, "not a bridge frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A frame cut off by the end of input gets no reply. After any other
        // bad frame a good one is never answered: the stream is lost.
        const Session s = serveBytes(desk, c.error.empty() ? c.bytes : c.bytes + good);
        EXPECT_EQ(s.rc, c.rc);
        if (c.error.empty()) {
            EXPECT_TRUE(s.replies.empty());
        } else {
            ASSERT_EQ(s.replies.size(), 1u);
            EXPECT_EQ(s.replies[0].header.op, Op::Error);
            EXPECT_EQ(errorText(s.replies[0]), c.error);
        }
    }
}

TEST(BridgeFrames, HeaderChecksTakeTheReadersLimit)
{
    const std::string frame = encodeFrame(Op::CaptureWindow, 0x01020304, std::string(300, 'x'));
    ASSERT_EQ(frame.size(), kHeaderSize + 300);
    Header h;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
    // The limit is inclusive: a 300-byte payload passes a limit of 300 and fails a limit of 299.
    EXPECT_EQ(parseHeader(bytes, 300, h), HeaderCheck::Ok);
    EXPECT_EQ(h.seq, 0x01020304u);
    EXPECT_EQ(h.length, 300u);
    EXPECT_EQ(h.op, Op::CaptureWindow);
    EXPECT_EQ(parseHeader(bytes, 299, h), HeaderCheck::TooLong);
    std::string zeroOp = frame;
    // Operation 0 is not a valid operation either.
    zeroOp[3] = 0;
    EXPECT_EQ(parseHeader(reinterpret_cast<const std::uint8_t*>(zeroOp.data()), 300, h),
              HeaderCheck::UnknownOp);
}

TEST(BridgeFrames, ReaderNeverReadsPastItsPayload)
{
    // A text that claims more bytes than there are, and one beyond its limit.
    Reader a(Writer().u32(0xFFFFFFFF).data() + "ab");
    EXPECT_EQ(a.text(1 << 30), "");
    EXPECT_FALSE(a.ok());
    EXPECT_EQ(a.u64(), 0u) << "reads after a failure give zero";

    Reader b(Writer().text("abcdef").data());
    // Six characters against a limit of 5: the text is refused whole, not cut.
    EXPECT_EQ(b.text(5), "");
    EXPECT_FALSE(b.ok());

    Reader c(Writer().u32(3).u64(1).u64(2).data());
    // Three ids are claimed but only two are present, so none are returned.
    EXPECT_TRUE(c.ids(100).empty());
    EXPECT_FALSE(c.ok());

    Reader d(Writer().u32(2).u64(1).u64(2).data());
    EXPECT_EQ(d.ids(1), std::vector<WindowId>{}) << "more windows than allowed";
    EXPECT_FALSE(d.ok());
}

TEST(BridgeFrames, CapturesWithImpossibleShapesAreRefused)
{
    struct Case {
        const char* name;
        std::uint32_t width, height, stride;
        std::size_t bytes;
        bool valid;
    };
    // In the whole case, 3 pixels of 3 bytes need 9 bytes per row, the stride of 12 covers them,
    // and 12 times 2 rows gives the 24 bytes. Each other case breaks one of these, or asks for an
    // impossible size.
    const std::vector<Case> cases{
        {"whole", 3, 2, 12, 24, true},
        {"rows narrower than pixels", 3, 2, 8, 16, false},
        {"rows far wider", 3, 2, 64, 128, false},
        {"pixels missing", 3, 2, 12, 23, false},
        {"extra bytes", 3, 2, 12, 25, false},
        {"zero width", 0, 2, 0, 0, false},
        {"huge", 100000, 100000, 300000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w;
        // A leading 1 says a capture follows, with width, height and stride before the pixel
        // bytes.
        w.u8(1).u32(c.width).u32(c.height).u32(c.stride);
        const std::vector<std::uint8_t> pixels(c.bytes, 7);
        w.bytes(pixels.data(), pixels.size());
        Reader r(w.data());
        // It starts true, so a refusal shows only if readCapture sets it false.
        bool valid = true;
        const auto cap = readCapture(r, valid);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(cap.has_value(), c.valid);
    }
    Reader none(Writer().u8(0).data());
    bool valid = false;
    EXPECT_FALSE(readCapture(none, valid).has_value());
    EXPECT_TRUE(valid) << "no capture is a valid answer";
}

// A session whose windows answer slowly.
class SlowDesktop : public MemoryDesktop {
public:
    // Every facts batch costs 150 ms, whatever its size.
    std::vector<WindowFacts> windowFacts(const std::vector<WindowId>& windows,
                                         const FactRequest& request) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return MemoryDesktop::windowFacts(windows, request);
    }
};

TEST(BridgeFacts, ManySlowWindowsStopAtTheBudgetWithEveryWindowAnswered)
{
    SlowDesktop desk;
    std::vector<WindowId> ids;
    for (int i = 0; i < 48; ++i) // three slices
        ids.push_back(desk.add(0, "Edit", "t" + std::to_string(i)));
    // With a 200 ms budget, the first slice ends at 150 ms and the second starts inside the budget
    // and ends at 300 ms. The third would start after the budget, so 32 of 48 are answered, within
    // the 16 to 47 the checks allow.
    Server server(desk, std::chrono::milliseconds(200));
    Writer w;
    writeFactRequest(w, {.className = true});
    w.ids(ids);
    const std::string frame = server.answer(Header{Op::WindowFacts, 1, 0}, w.data());
    Header h;
    ASSERT_EQ(parseHeader(reinterpret_cast<const std::uint8_t*>(frame.data()), kMaxReplyPayload, h),
              HeaderCheck::Ok);
    Reader r(std::string_view(frame).substr(kHeaderSize));
    // The reply's first field is how many windows were read; the facts that follow still cover all
    // 48, with the unread ones empty.
    const std::uint32_t answered = r.u32();
    EXPECT_GE(answered, 16u) << "the first slice is read before any budget is spent";
    EXPECT_LT(answered, ids.size()) << "the last slice starts after the budget";
    const auto facts = readFacts(r, ids.size(), 64);
    ASSERT_TRUE(r.done());
    ASSERT_EQ(facts.size(), ids.size());
    EXPECT_EQ(facts.front().className, "Edit") << "the first slice is read before any budget is spent";
    EXPECT_EQ(facts.back(), WindowFacts{}) << "the last slice starts after the budget";
}

} // namespace
