#include "BridgeDesktop.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

using bridge::Op;
using bridge::Reader;
using bridge::Writer;

namespace {

constexpr std::size_t kMaxNameBytes = 1024;
constexpr const char* kSlow = "Wine-bryggan svarar långsamt";
constexpr const char* kNoAnswer = "Wine-bryggan svarade inte i tid och startas om";
constexpr const char* kEndedAtStart =
    "Wine-bryggan avslutades vid start (fel Wine-program, Wine-prefix eller sökväg till q7bridge.exe?)";

std::string seconds(std::chrono::milliseconds ms)
{
    return std::to_string((ms.count() + 999) / 1000) + " s";
}

// Writes to a pipe whose reader may be gone, without dying of SIGPIPE: the
// signal is held back for this thread and taken off again.
bool writeWithoutSigpipe(int fd, const char* data, std::size_t size)
{
    sigset_t pipeOnly, old;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
    bool ok = true;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!ok && errno == EPIPE && !alreadyPending) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

} // namespace

std::string wineProgramPath(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return path;
    std::string out = "Z:" + path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

BridgeDesktop::BridgeDesktop(BridgeSettings settings) : settings_(std::move(settings)) {}

BridgeDesktop::~BridgeDesktop()
{
    if (state_ != State::Idle)
        stop(std::string());
}

void BridgeDesktop::start()
{
    const Clock::time_point now = Clock::now();
    if (settings_.command.empty()) {
        failed("Wine-bryggan är inte inställd: program under Wine kan inte följas!");
        return;
    }
    struct stat st {};
    if (!settings_.winePrefix.empty() &&
        (stat(settings_.winePrefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        failed("Wine-prefixet " + settings_.winePrefix + " finns inte: program under Wine kan inte följas!");
        return;
    }
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        failed(std::string("Wine-bryggan kunde inte startas: ") + std::strerror(errno));
        return;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        const int error = errno;
        close(toChild[0]);
        close(toChild[1]);
        failed(std::string("Wine-bryggan kunde inte startas: ") + std::strerror(error));
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    // Wine talks a lot on its error output; nobody reads it here.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> env;
    bool haveDebug = false;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!settings_.winePrefix.empty() && entry.rfind("WINEPREFIX=", 0) == 0)
            continue;
        haveDebug = haveDebug || entry.rfind("WINEDEBUG=", 0) == 0;
        env.push_back(entry);
    }
    if (!settings_.winePrefix.empty())
        env.push_back("WINEPREFIX=" + settings_.winePrefix);
    if (!haveDebug)
        env.push_back("WINEDEBUG=-all");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = settings_.command;
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, words[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    if (rc != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        failed("Wine-bryggan kunde inte startas (" + words[0] + "): " + std::strerror(rc));
        return;
    }
    fcntl(fromChild[0], F_SETFL, fcntl(fromChild[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    in_ = toChild[1];
    out_ = fromChild[0];
    buffer_.clear();
    state_ = State::Starting;
    startedAt_ = now;
    lastStartWait_ = {};
    ++starts_;
    helloSeq_ = ++seq_;
    if (!writeAll(bridge::encodeFrame(Op::Hello, helloSeq_, Writer().u8(bridge::kVersion).data())))
        stop(kEndedAtStart);
}

void BridgeDesktop::stop(const std::string& reason)
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (in_ >= 0)
        close(in_);
    if (out_ >= 0)
        close(out_);
    pid_ = 0;
    in_ = out_ = -1;
    buffer_.clear();
    late_.reset();
    state_ = State::Idle;
    if (!reason.empty())
        failed(reason);
}

void BridgeDesktop::failed(const std::string& reason)
{
    problem_ = reason;
    ++failures_;
    nextStart_ = Clock::now() + currentRestartDelay();
}

std::chrono::milliseconds BridgeDesktop::currentRestartDelay() const
{
    auto delay = settings_.restartDelay;
    for (int i = 1; i < failures_ && delay < settings_.maxRestartDelay; ++i)
        delay *= 2;
    return std::min(delay, settings_.maxRestartDelay);
}

bool BridgeDesktop::writeAll(const std::string& bytes)
{
    return in_ >= 0 && writeWithoutSigpipe(in_, bytes.data(), bytes.size());
}

// Copies the first n bytes of the stream into out, reading until the deadline;
// false with errno ETIMEDOUT at the deadline, with errno 0 at the stream's end.
bool BridgeDesktop::readExactly(std::string& out, std::size_t n, Clock::time_point deadline)
{
    while (buffer_.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{out_, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        char chunk[65536];
        const std::size_t want = std::min(sizeof chunk, std::max<std::size_t>(n - buffer_.size(), 4096));
        const ssize_t got = ::read(out_, chunk, want);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            errno = 0;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
    out.assign(buffer_, 0, n);
    return true;
}

void BridgeDesktop::garbage(const std::string& what)
{
    stop("Wine-bryggan svarade med ogiltiga data (" + what + ") och startas om");
}

std::optional<std::string> BridgeDesktop::readReply(Op op, std::uint32_t seq, Clock::time_point deadline,
                                                    bool* timedOut)
{
    const auto lost = [&] {
        if (errno != ETIMEDOUT)
            stop("Wine-bryggan avslutades och startas om");
        else if (timedOut)
            *timedOut = true;
        else
            stop(kNoAnswer);
    };
    std::string head;
    if (!readExactly(head, bridge::kHeaderSize, deadline)) {
        lost();
        return std::nullopt;
    }
    bridge::Header h;
    const auto check = bridge::parseHeader(reinterpret_cast<const std::uint8_t*>(head.data()),
                                           bridge::kMaxReplyPayload, h);
    if (check != bridge::HeaderCheck::Ok) {
        garbage(bridge::describe(check));
        return std::nullopt;
    }
    if (h.seq != seq || (h.op != op && h.op != Op::Error)) {
        garbage("reply to another request");
        return std::nullopt;
    }
    std::string frame;
    if (!readExactly(frame, bridge::kHeaderSize + h.length, deadline)) {
        lost();
        return std::nullopt;
    }
    buffer_.erase(0, frame.size());
    std::string payload = frame.substr(bridge::kHeaderSize);
    if (h.op == Op::Error) {
        Reader r(payload);
        const std::string reason = r.text(kMaxNameBytes);
        if (!r.done()) {
            garbage("unreadable error");
            return std::nullopt;
        }
        // The bridge understood the frame but not the request: versions that
        // do not fit together. The stream itself is still in step.
        problem_ = "Wine-bryggan avvisade en fråga: " + reason;
        return std::nullopt;
    }
    return payload;
}

bool BridgeDesktop::ensureReady()
{
    if (state_ == State::Ready) {
        // A bridge that ended since the last call is noticed before writing to it.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = 0;
            stop("Wine-bryggan avslutades och startas om");
        } else {
            return true;
        }
    }
    const Clock::time_point now = Clock::now();
    if (state_ == State::Idle) {
        if (now < nextStart_)
            return false;
        start();
        if (state_ != State::Starting)
            return false;
    }
    // Starting: wait a little, once a second, for the greeting.
    std::chrono::milliseconds wait(0);
    if (now - lastStartWait_ >= std::chrono::seconds(1)) {
        wait = settings_.startWait;
        lastStartWait_ = now;
    }
    Clock::time_point deadline = now + wait;
    const Clock::time_point giveUp = startedAt_ + settings_.startTimeout;
    if (deadline > giveUp)
        deadline = giveUp;
    std::string head;
    if (!readExactly(head, bridge::kHeaderSize, deadline)) {
        if (errno != ETIMEDOUT)
            stop(kEndedAtStart);
        else if (Clock::now() >= giveUp)
            stop("Wine-bryggan startade inte inom " + seconds(settings_.startTimeout));
        return false;
    }
    // The greeting has begun to arrive: it is small, so it may take its full time.
    const auto reply = readReply(Op::Hello, helloSeq_, Clock::now() + settings_.requestTimeout);
    if (!reply)
        return false;
    Reader r(*reply);
    const std::uint8_t version = r.u8();
    r.text(kMaxNameBytes);
    if (!r.done() || version != bridge::kVersion) {
        stop("Wine-bryggan har en annan protokollversion");
        return false;
    }
    state_ = State::Ready;
    problem_.clear();
    failures_ = 0;
    return true;
}

bool BridgeDesktop::waitUntilReady(std::chrono::milliseconds timeout)
{
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        lastStartWait_ = {};
        if (ensureReady())
            return true;
        if (Clock::now() >= end)
            return false;
        if (state_ == State::Idle && Clock::now() < nextStart_) {
            const auto pause = std::min(nextStart_, end) - Clock::now();
            if (pause > Clock::duration::zero())
                ::usleep(static_cast<useconds_t>(
                    std::chrono::duration_cast<std::chrono::microseconds>(pause).count()));
        }
    }
}

bool BridgeDesktop::finishLateReply()
{
    const Late late = *late_;
    bool timedOut = false;
    readReply(late.op, late.seq, Clock::now(), &timedOut);
    if (timedOut) {
        if (Clock::now() - late.since >= settings_.hangTimeout)
            stop(kNoAnswer);
        return false;
    }
    late_.reset();
    if (state_ != State::Ready)
        return false; // it ended or answered garbage meanwhile
    if (problem_ == kSlow)
        problem_.clear();
    return true;
}

std::optional<std::string> BridgeDesktop::call(Op op, const std::string& payload,
                                               std::chrono::milliseconds timeout)
{
    if (!ensureReady())
        return std::nullopt;
    if (late_ && !finishLateReply())
        return std::nullopt;
    const std::uint32_t seq = ++seq_;
    const Clock::time_point sent = Clock::now();
    if (!writeAll(bridge::encodeFrame(op, seq, payload))) {
        stop("Wine-bryggan avslutades och startas om");
        return std::nullopt;
    }
    const auto wait = timeout.count() > 0 ? timeout : settings_.requestTimeout;
    bool timedOut = false;
    auto reply = readReply(op, seq, sent + wait, &timedOut);
    if (timedOut) {
        late_ = Late{op, seq, sent};
        problem_ = kSlow;
    }
    return reply;
}

template <class Read>
auto BridgeDesktop::answer(Op op, const std::string& payload, const char* what, Read read,
                           std::chrono::milliseconds timeout)
{
    using T = decltype(read(std::declval<Reader&>()));
    auto reply = call(op, payload, timeout);
    if (!reply)
        return T{};
    Reader r(*reply);
    T value = read(r);
    if (!r.done()) {
        garbage(what);
        return T{};
    }
    return value;
}

std::vector<WindowId> BridgeDesktop::topLevelWindows()
{
    return answer(Op::TopLevelWindows, {}, "window list", [](Reader& r) { return r.ids(bridge::kMaxWindows); });
}

std::vector<WindowId> BridgeDesktop::children(WindowId parent)
{
    return answer(Op::Children, Writer().u64(parent).data(), "window list",
                  [](Reader& r) { return r.ids(bridge::kMaxWindows); });
}

std::vector<WindowId> BridgeDesktop::descendants(WindowId parent)
{
    return answer(Op::Descendants, Writer().u64(parent).data(), "window list",
                  [](Reader& r) { return r.ids(bridge::kMaxWindows); });
}

std::vector<WindowFacts> BridgeDesktop::windowFacts(const std::vector<WindowId>& windows,
                                                    const FactRequest& request)
{
    std::vector<WindowFacts> out(windows.size());
    if (windows.empty())
        return out;
    FactRequest asked = request;
    asked.textChars = std::min<std::size_t>(asked.textChars, bridge::kMaxTextChars);
    // As many windows per request as the bridge takes.
    constexpr std::size_t kPerRequest = (bridge::kMaxRequestPayload - 64) / 8;
    for (std::size_t i = 0; i < windows.size(); i += kPerRequest) {
        const std::size_t end = std::min(windows.size(), i + kPerRequest);
        const std::vector<WindowId> part(windows.begin() + std::ptrdiff_t(i),
                                         windows.begin() + std::ptrdiff_t(end));
        Writer w;
        bridge::writeFactRequest(w, asked);
        w.ids(part);
        // Facts of some windows only could name another patient than the whole
        // would (a number in a control not read): all or nothing.
        auto reply = call(Op::WindowFacts, w.data());
        if (!reply)
            return std::vector<WindowFacts>(windows.size());
        Reader r(*reply);
        const std::uint32_t answered = r.u32();
        auto facts = bridge::readFacts(r, part.size(), asked.textChars * 4);
        if (!r.done() || answered > part.size()) {
            garbage("window facts");
            return std::vector<WindowFacts>(windows.size());
        }
        if (answered < part.size()) {
            problem_ = kSlow;
            return std::vector<WindowFacts>(windows.size());
        }
        std::move(facts.begin(), facts.end(), out.begin() + std::ptrdiff_t(i));
    }
    return out;
}

std::string BridgeDesktop::className(WindowId w)
{
    return answer(Op::ClassName, Writer().u64(w).data(), "class name",
                  [&](Reader& r) { return r.text(kMaxNameBytes); });
}

std::string BridgeDesktop::windowText(WindowId w, std::size_t maxChars)
{
    maxChars = std::min<std::size_t>(maxChars, bridge::kMaxTextChars);
    if (maxChars == 0)
        return {};
    return answer(Op::WindowText, Writer().u64(w).u32(static_cast<std::uint32_t>(maxChars)).data(), "window text",
                  [&](Reader& r) { return r.text(maxChars * 4); });
}

bool BridgeDesktop::isVisible(WindowId w)
{
    return answer(Op::IsVisible, Writer().u64(w).data(), "visibility", [&](Reader& r) { return r.boolean(); });
}

bool BridgeDesktop::isMinimized(WindowId w)
{
    return answer(Op::IsMinimized, Writer().u64(w).data(), "minimised state", [&](Reader& r) { return r.boolean(); });
}

std::optional<Rect> BridgeDesktop::windowRect(WindowId w)
{
    auto reply = call(Op::WindowRect, Writer().u64(w).data());
    if (!reply)
        return std::nullopt;
    Reader r(*reply);
    std::optional<Rect> rect;
    if (r.boolean()) {
        Rect x;
        x.left = static_cast<std::int32_t>(r.u32());
        x.top = static_cast<std::int32_t>(r.u32());
        x.right = static_cast<std::int32_t>(r.u32());
        x.bottom = static_cast<std::int32_t>(r.u32());
        rect = x;
    }
    if (!r.done()) {
        garbage("rectangle");
        return std::nullopt;
    }
    return rect;
}

WindowId BridgeDesktop::mdiActiveChild(WindowId mdiClient)
{
    return answer(Op::MdiActiveChild, Writer().u64(mdiClient).data(), "active document",
                  [&](Reader& r) { return r.u64(); });
}

MessageId BridgeDesktop::registerMessage(const std::string& name)
{
    if (name.size() > kMaxNameBytes)
        return 0;
    return answer(Op::RegisterMessage, Writer().text(name).data(), "message id", [&](Reader& r) { return r.u32(); });
}

AtomId BridgeDesktop::addAtom(const std::string& text)
{
    if (text.size() > kMaxNameBytes)
        return 0;
    return answer(Op::AddAtom, Writer().text(text).data(), "atom", [&](Reader& r) { return r.u32(); });
}

std::string BridgeDesktop::atomName(AtomId atom, std::size_t maxChars)
{
    maxChars = std::min<std::size_t>(maxChars, bridge::kMaxTextChars);
    return answer(Op::AtomName, Writer().u32(atom).u32(static_cast<std::uint32_t>(maxChars)).data(), "atom name",
                  [&](Reader& r) { return r.text(maxChars * 4); });
}

void BridgeDesktop::deleteAtom(AtomId atom)
{
    auto reply = call(Op::DeleteAtom, Writer().u32(atom).data());
    if (reply && !reply->empty())
        garbage("atom deletion");
}

// A receiver may run a whole patient lookup before it answers; these are
// user commands, not the tracking pass.
constexpr std::chrono::milliseconds kSendTimeout(30000);

bool BridgeDesktop::sendMessage(WindowId target, MessageId msg, std::int64_t wParam, std::int64_t lParam)
{
    return answer(Op::SendMessage, Writer().u64(target).u32(msg).i64(wParam).i64(lParam).data(), "send result",
                  [&](Reader& r) { return r.boolean(); }, kSendTimeout);
}

bool BridgeDesktop::sendPrivateText(WindowId target, MessageId msg, std::int64_t wParam,
                                    const std::string& text)
{
    if (text.size() > kMaxNameBytes)
        return false;
    // The atom is made, used and deleted inside the session, where the
    // receiver reads it.
    return answer(Op::SendPrivateText, Writer().u64(target).u32(msg).i64(wParam).text(text).data(), "send result",
                  [&](Reader& r) { return r.boolean(); }, kSendTimeout);
}

void BridgeDesktop::restoreWindow(WindowId w)
{
    auto reply = call(Op::RestoreWindow, Writer().u64(w).data());
    if (reply && !reply->empty())
        garbage("restore");
}

void BridgeDesktop::raiseWindow(WindowId w)
{
    auto reply = call(Op::RaiseWindow, Writer().u64(w).data());
    if (reply && !reply->empty())
        garbage("raise");
}

std::optional<Capture> BridgeDesktop::captureWindow(WindowId w)
{
    auto reply = call(Op::CaptureWindow, Writer().u64(w).data());
    if (!reply)
        return std::nullopt;
    Reader r(*reply);
    bool valid = false;
    std::optional<Capture> c = bridge::readCapture(r, valid);
    if (!valid) {
        garbage("capture");
        return std::nullopt;
    }
    return c;
}

WindowId BridgeDesktop::createApplicationWindow(const std::string&, const std::string&)
{
    return 0;
}

void BridgeDesktop::setWindowIdentity(WindowId, const std::string&, const std::string&) {}

void BridgeDesktop::destroyWindow(WindowId) {}

bool BridgeDesktop::shellOpen(const std::string& file, const std::string& workingDir)
{
    return answer(Op::ShellOpen,
                  Writer().text(wineProgramPath(file)).text(wineProgramPath(workingDir)).data(), "start result",
                  [&](Reader& r) { return r.boolean(); }, kSendTimeout);
}

bool BridgeDesktop::runProgram(const std::string& file, const std::string& parameters,
                               const std::string& workingDir)
{
    return answer(Op::RunProgram,
                  Writer().text(wineProgramPath(file)).text(parameters).text(wineProgramPath(workingDir)).data(),
                  "start result",
                  [&](Reader& r) { return r.boolean(); }, kSendTimeout);
}

} // namespace platform
