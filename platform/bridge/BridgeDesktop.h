#pragma once
// The desktop of a Wine session, seen from Linux: every call goes to the
// bridge program (q7bridge.exe) that runs inside the session as our child
// process, through its standard input and output. Nothing else can reach it.
//
// The bridge starts at the first call and again after it died, hung or
// answered garbage: restartDelay after the last try, twice as long after each
// further failure in a row (up to maxRestartDelay), so a bridge that cannot
// run does not cost a Wine start every second.
// A call waits at most requestTimeout for its answer. An answer that comes
// later (a program in the session that is busy for a moment) is taken off the
// stream by a later call; until then calls give empty answers at once, and
// after hangTimeout without it the bridge counts as hung. While the bridge is
// still starting, calls give empty answers at once too (after one short wait
// a second). So the floater's pass goes on with the windows it can see.
// problem() says in the floater's words what went wrong.

#include "platform/Desktop.h"
#include "BridgeProtocol.h"

#include <chrono>
#include <string>
#include <vector>

namespace platform {

struct BridgeSettings {
    // The program and its arguments, e.g. {"wine", "/opt/tervalen/q7bridge.exe"}.
    std::vector<std::string> command;
    // WINEPREFIX for the bridge; empty keeps the environment's. It must exist:
    // Wine would otherwise make a new, empty session.
    std::string winePrefix;
    std::chrono::milliseconds requestTimeout{700};
    std::chrono::milliseconds hangTimeout{5000};
    std::chrono::milliseconds startTimeout{30000};
    // How long a call waits for a bridge that is still starting; once a second.
    std::chrono::milliseconds startWait{300};
    std::chrono::milliseconds restartDelay{1000};
    std::chrono::milliseconds maxRestartDelay{60000};
};

class BridgeDesktop : public Desktop {
public:
    explicit BridgeDesktop(BridgeSettings settings);
    ~BridgeDesktop() override;
    BridgeDesktop(const BridgeDesktop&) = delete;
    BridgeDesktop& operator=(const BridgeDesktop&) = delete;

    // Starts the bridge if needed and waits up to timeout for it to answer.
    bool waitUntilReady(std::chrono::milliseconds timeout);
    bool ready() const { return state_ == State::Ready; }
    // The last thing that went wrong, for the message line; empty while the
    // bridge answers.
    const std::string& problem() const { return problem_; }
    // The bridge's process id, 0 when none runs.
    int processId() const { return pid_; }
    // How many times a bridge process was started.
    int starts() const { return starts_; }
    // How long after the last failure the next start waits.
    std::chrono::milliseconds currentRestartDelay() const;

    std::vector<WindowId> topLevelWindows() override;
    std::vector<WindowId> children(WindowId parent) override;
    std::vector<WindowId> descendants(WindowId parent) override;
    std::vector<WindowFacts> windowFacts(const std::vector<WindowId>& windows,
                                         const FactRequest& request) override;
    std::string className(WindowId w) override;
    std::string windowText(WindowId w, std::size_t maxChars) override;
    bool isVisible(WindowId w) override;
    bool isMinimized(WindowId w) override;
    std::optional<Rect> windowRect(WindowId w) override;
    WindowId mdiActiveChild(WindowId mdiClient) override;
    MessageId registerMessage(const std::string& name) override;
    AtomId addAtom(const std::string& text) override;
    std::string atomName(AtomId atom, std::size_t maxChars) override;
    void deleteAtom(AtomId atom) override;
    bool sendMessage(WindowId target, MessageId msg, std::int64_t wParam,
                     std::int64_t lParam) override;
    bool sendPrivateText(WindowId target, MessageId msg, std::int64_t wParam,
                         const std::string& text) override;
    void restoreWindow(WindowId w) override;
    void raiseWindow(WindowId w) override;
    std::optional<Capture> captureWindow(WindowId w) override;
    // The session's windows are not ours: our own windows live on X11.
    WindowId createApplicationWindow(const std::string& cls, const std::string& title) override;
    void setWindowIdentity(WindowId w, const std::string& cls, const std::string& title) override;
    void destroyWindow(WindowId w) override;
    // Both run inside the session; a Linux path becomes one on drive Z:.
    bool shellOpen(const std::string& file, const std::string& workingDir) override;
    bool runProgram(const std::string& file, const std::string& parameters,
                    const std::string& workingDir) override;

private:
    enum class State { Idle, Starting, Ready };
    using Clock = std::chrono::steady_clock;

    // The reply payload to a request, or nullopt (the reason is in problem_).
    std::optional<std::string> call(bridge::Op op, const std::string& payload,
                                    std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
    // The one value the reply to `op` holds, as `read` takes it; the type's
    // empty value when the call fails or the reply holds anything else.
    template <class Read>
    auto answer(bridge::Op op, const std::string& payload, const char* what, Read read,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
    bool ensureReady();
    void start();
    void stop(const std::string& reason);
    void failed(const std::string& reason);
    bool writeAll(const std::string& bytes);
    // Reads one reply frame until the deadline; on failure stops the bridge.
    // At the deadline it sets *timedOut when given, else stops the bridge too.
    std::optional<std::string> readReply(bridge::Op op, std::uint32_t seq, Clock::time_point deadline,
                                         bool* timedOut = nullptr);
    // Takes a late answer off the stream; false while it is still out.
    bool finishLateReply();
    bool readExactly(std::string& out, std::size_t n, Clock::time_point deadline);
    void garbage(const std::string& what);

    BridgeSettings settings_;
    State state_ = State::Idle;
    int pid_ = 0;
    int in_ = -1;  // the bridge's standard input
    int out_ = -1; // its standard output
    std::uint32_t seq_ = 0;
    std::uint32_t helloSeq_ = 0;
    std::string buffer_; // bytes read beyond the frame being read
    Clock::time_point startedAt_{};
    Clock::time_point nextStart_{};
    Clock::time_point lastStartWait_{};
    std::string problem_;
    int starts_ = 0;
    int failures_ = 0; // in a row, since the bridge last answered its greeting
    struct Late {
        bridge::Op op;
        std::uint32_t seq;
        Clock::time_point since;
    };
    std::optional<Late> late_; // a request whose answer is still out
};

// A program path as a Windows program under Wine sees it (drive Z: is the
// root of the Linux file system); other paths stay as they are.
std::string wineProgramPath(const std::string& path);

} // namespace platform
