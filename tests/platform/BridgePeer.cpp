// Plays the bridge program for the Linux side's tests: serves an in-memory
// Q7 over standard input and output, or misbehaves in one chosen way.
// Usage: bridge_peer MODE
//   serve          answers everything
//   garbage        greets, then answers with bytes that are no frame
//   oversized      greets, then announces a reply larger than any allowed
//   wrong-seq      greets, then answers with another request's number
//   bad-payload    greets, then answers a window list with a cut-off list
//   hang           greets, then reads requests and never answers
//   slow-once      greets, answers the first request after 800 ms, then serves
//   exit-after-1   greets, answers one request and ends
//   silent         never greets
//   old-version    greets with another protocol version
//   partial-facts  serves a document of many controls too slow to read them
//                  all within the facts budget

#include "platform/bridge/BridgeProtocol.h"
#include "platform/memory/MemoryDesktop.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

using namespace platform;
using namespace platform::bridge;

namespace {

// Each batch of facts takes a while, as in a busy session.
class SlowFactsDesktop : public MemoryDesktop {
public:
    bool slow = false;
    std::vector<WindowFacts> windowFacts(const std::vector<WindowId>& windows, const FactRequest& request) override
    {
        if (slow)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return MemoryDesktop::windowFacts(windows, request);
    }
};

std::size_t readSome(std::uint8_t* buf, std::size_t n)
{
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buf, n);
        if (got >= 0)
            return static_cast<std::size_t>(got);
    }
}

bool writeAll(std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, data.data(), data.size());
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads one request frame; false at the end of input.
bool readRequest(Header& h, std::string& payload)
{
    std::uint8_t head[kHeaderSize];
    std::size_t got = 0;
    while (got < kHeaderSize) {
        const std::size_t k = readSome(head + got, kHeaderSize - got);
        if (k == 0)
            return false;
        got += k;
    }
    if (parseHeader(head, kMaxRequestPayload, h) != HeaderCheck::Ok)
        return false;
    payload.resize(h.length);
    got = 0;
    while (got < h.length) {
        const std::size_t k = readSome(reinterpret_cast<std::uint8_t*>(payload.data()) + got, h.length - got);
        if (k == 0)
            return false;
        got += k;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "serve";
    SlowFactsDesktop desk;
    const WindowId q7 = desk.add(0, "ThunderRT6MDIForm", "Q7 peer");
    const WindowId mdi = desk.add(q7, "MDIClient", "");
    const WindowId doc = desk.add(mdi, "ThunderRT6FormDC", "Journal");
    desk.add(doc, "Edit", "19121212-1212");
    desk.window(mdi).mdiActive = doc;
    Capture c;
    c.width = 1;
    c.height = 1;
    c.stride = 4;
    c.bgr = {9, 8, 7, 0};
    desk.window(doc).pixels = c;
    const bool partial = mode == "partial-facts";
    if (partial) {
        for (int i = 0; i < 24; ++i)
            desk.add(doc, "Static", "etikett " + std::to_string(i));
        desk.slow = true;
    }
    Server server(desk, std::chrono::milliseconds(partial ? 10 : 400));

    if (mode == "serve" || partial) {
        return serveStream(server, readSome, writeAll);
    }
    Header h;
    std::string payload;
    if (mode == "silent") {
        while (readRequest(h, payload)) {
        }
        return 0;
    }
    if (!readRequest(h, payload))
        return 1;
    if (mode == "old-version") {
        std::string frame = server.answer(h, payload);
        frame[kHeaderSize] = char(kVersion + 1); // the greeting's version field
        writeAll(frame);
        while (readRequest(h, payload)) {
        }
        return 0;
    }
    writeAll(server.answer(h, payload));
    if (!readRequest(h, payload))
        return 0;
    if (mode == "garbage") {
        writeAll("HTTP/1.1 200 OK\r\n\r\n");
    } else if (mode == "oversized") {
        writeAll(encodeFrame(h.op, h.seq, "").substr(0, 8) + Writer().u32(kMaxReplyPayload + 1).data());
    } else if (mode == "wrong-seq") {
        h.seq += 7;
        writeAll(server.answer(h, payload));
    } else if (mode == "bad-payload") {
        writeAll(encodeFrame(h.op, h.seq, Writer().u32(5).u64(q7).data()));
    } else if (mode == "exit-after-1") {
        writeAll(server.answer(h, payload));
        return 0;
    } else if (mode == "slow-once") {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        writeAll(server.answer(h, payload));
        return serveStream(server, readSome, writeAll);
    }
    // hang, and the others after their one bad answer: read, never answer.
    while (readRequest(h, payload)) {
    }
    return 0;
}
