// The Linux side of the desktop bridge against a stand-in bridge program
// (bridge_peer): answers come through, and every way a bridge can fail ends
// in a message and a restart, never in a hang.

#include "platform/bridge/BridgeDesktop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Settings that run the program named by TQ7_BRIDGE_PEER with the mode as its one argument. The
// short request timeout and restart delay keep the failure tests quick, and the five-second start
// timeout leaves room for a slow launch.
BridgeSettings peer(const std::string& mode)
{
    BridgeSettings s;
    s.command = {TQ7_BRIDGE_PEER, mode};
    s.requestTimeout = 500ms;
    s.startTimeout = 5s;
    s.restartDelay = 50ms;
    return s;
}

// In serve mode the peer shows one top-level window. Its MDI client has an active document holding
// one Edit control and a 1x1 capture, so each query here has exactly one right answer.
TEST(BridgeDesktop, ReadsTheSessionsWindowsThroughTheBridge)
{
    BridgeDesktop d(peer("serve"));
    ASSERT_TRUE(d.waitUntilReady(10s)) << d.problem();
    EXPECT_EQ(d.problem(), "");
    const auto top = d.topLevelWindows();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(d.windowText(top[0], 64), "Q7 peer");
    const WindowId mdi = d.findChild(top[0], "MDIClient");
    ASSERT_NE(mdi, 0u);
    const WindowId doc = d.mdiActiveChild(mdi);
    ASSERT_NE(doc, 0u);
    const auto ids = d.descendants(doc);
    // The document's only descendant is the Edit control, so one entry comes back, and 128
    // characters leave its 13-character text whole.
    const auto facts = d.windowFacts(ids, {.className = true, .textChars = 128, .visible = true});
    EXPECT_EQ(facts, (std::vector<WindowFacts>{{"Edit", "19121212-1212", true}}));
    const auto cap = d.captureWindow(doc);
    ASSERT_TRUE(cap.has_value());
    EXPECT_EQ(cap->bgr, (std::vector<std::uint8_t>{9, 8, 7, 0}));
    // The top-level window has no pixels in the peer, so its capture is empty without the call
    // counting as a failure.
    EXPECT_FALSE(d.captureWindow(top[0]).has_value());
    const MessageId m = d.registerMessage("X");
    EXPECT_NE(m, 0u);
    EXPECT_TRUE(d.sendPrivateText(top[0], m, 0, "PNR=1"));
    EXPECT_FALSE(d.sendMessage(0x4242, m, 0, 0)) << "no such window";
    EXPECT_EQ(d.starts(), 1);
    EXPECT_EQ(d.problem(), "");
}

TEST(BridgeDesktop, FactsOfOnlySomeWindowsAreNotTakenForTheWhole)
{
    BridgeDesktop d(peer("partial-facts"));
    ASSERT_TRUE(d.waitUntilReady(10s)) << d.problem();
    const auto top = d.topLevelWindows();
    ASSERT_EQ(top.size(), 1u);
    const WindowId doc = d.mdiActiveChild(d.findChild(top[0], "MDIClient"));
    const auto ids = d.descendants(doc);
    // The Edit control plus the 24 labels the peer adds in this mode; the peer also sleeps 30 ms
    // per facts batch against a 10 ms budget.
    ASSERT_EQ(ids.size(), 25u);
    // The bridge read the first controls only before its budget ran out: no
    // facts at all, so no number of a control read alone is followed, and
    // the message line says why.
    EXPECT_EQ(d.windowFacts(ids, {.className = true, .textChars = 128, .visible = true}),
              std::vector<WindowFacts>(25));
    EXPECT_EQ(d.problem(), "Wine-bryggan svarar långsamt");
    // A partial answer reports slowness but is no reason to restart the bridge.
    EXPECT_EQ(d.starts(), 1);
}

TEST(BridgeDesktop, BadAnswersGiveAMessageAndABridgeStartedAfresh)
{
    struct Case {
        const char* mode;
        std::string problem;
    };
    // Each mode greets correctly and then breaks on the next request; the expected message carries
    // the reason the reply was rejected, and every case ends in one restart.
    const std::vector<Case> cases{
        {"garbage", "Wine-bryggan svarade med ogiltiga data (not a bridge frame) och startas om"},
        {"oversized", "Wine-bryggan svarade med ogiltiga data (frame too long) och startas om"},
        {"wrong-seq", "Wine-bryggan svarade med ogiltiga data (reply to another request) och startas om"},
        {"bad-payload", "Wine-bryggan svarade med ogiltiga data (window list) och startas om"},
        {"exit-after-1", "Wine-bryggan avslutades och startas om"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        BridgeDesktop d(peer(c.mode));
        ASSERT_TRUE(d.waitUntilReady(10s)) << d.problem();
        // This peer answers one request and then ends, so the first window list is whole and only
        // the next call finds the process gone.
        if (std::string(c.mode) == "exit-after-1") {
            EXPECT_EQ(d.topLevelWindows().size(), 1u);
        }
        // Taken before the failing call, to prove that the restart below runs a different process.
        const int first = d.processId();
        EXPECT_TRUE(d.topLevelWindows().empty());
        EXPECT_EQ(d.problem(), c.problem);
        EXPECT_EQ(d.processId(), 0) << "the broken bridge still runs";
        // The next start is a new process, and it greets again.
        ASSERT_TRUE(d.waitUntilReady(10s)) << d.problem();
        EXPECT_NE(d.processId(), first);
        // One failure gives exactly one restart, and a greeting clears the message.
        EXPECT_EQ(d.starts(), 2);
        EXPECT_EQ(d.problem(), "");
    }
}

TEST(BridgeDesktop, ALateAnswerIsTakenByALaterCallAndNoAnswerAtAllRestartsTheBridge)
{
    BridgeSettings slow = peer("slow-once");
    slow.requestTimeout = 200ms;
    BridgeDesktop d(slow);
    ASSERT_TRUE(d.waitUntilReady(10s));
    const int pid = d.processId();
    // With a 200 ms request timeout, the peer's 800 ms delay makes this call time out empty, yet
    // the process is kept.
    EXPECT_TRUE(d.topLevelWindows().empty());
    EXPECT_EQ(d.problem(), "Wine-bryggan svarar långsamt");
    // While the answer is out, calls give up at once instead of piling up.
    EXPECT_EQ(d.windowText(1, 10), "");
    std::this_thread::sleep_for(2s); // the answer comes after 0.8 s
    // Two seconds is well past the delay, so the late reply has come; this call sees one window
    // and the slowness message is cleared.
    EXPECT_EQ(d.topLevelWindows().size(), 1u) << d.problem();
    EXPECT_EQ(d.problem(), "");
    EXPECT_EQ(d.processId(), pid) << "a slow bridge is no broken one";

    // The first call gives up at the 100 ms request timeout. The 400 ms sleep then takes the
    // unanswered request past the 300 ms hang timeout, so the next call ends the process and
    // reports it.
    BridgeSettings hung = peer("hang");
    hung.requestTimeout = 100ms;
    hung.hangTimeout = 300ms;
    BridgeDesktop h(hung);
    ASSERT_TRUE(h.waitUntilReady(10s));
    EXPECT_TRUE(h.topLevelWindows().empty());
    EXPECT_EQ(h.problem(), "Wine-bryggan svarar långsamt");
    EXPECT_NE(h.processId(), 0);
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(h.topLevelWindows().empty());
    EXPECT_EQ(h.problem(), "Wine-bryggan svarade inte i tid och startas om");
    EXPECT_EQ(h.processId(), 0);
    ASSERT_TRUE(h.waitUntilReady(10s));
    EXPECT_EQ(h.starts(), 2);
}

TEST(BridgeDesktop, ABridgeThatCannotStartSaysWhy)
{
    struct Case {
        const char* name;
        BridgeSettings settings;
        std::string problemStart;
    };
    // Each setting breaks one step of the start: a launcher that does not exist, a missing Wine
    // prefix, a peer silent past 300 ms, another protocol version, a program that exits at once,
    // and no command at all.
    BridgeSettings missing = peer("serve");
    missing.command = {"/nonexistent/tq7-wine"};
    BridgeSettings noPrefix = peer("serve");
    noPrefix.winePrefix = "/nonexistent/tq7-prefix";
    BridgeSettings silent = peer("silent");
    silent.startTimeout = 300ms;
    BridgeSettings oldVersion = peer("old-version");
    BridgeSettings failing = peer("serve");
    failing.command = {"/bin/false"};
    BridgeSettings none = peer("serve");
    none.command.clear();
    const std::vector<Case> cases{
        {"launcher missing", missing, "Wine-bryggan kunde inte startas (/nonexistent/tq7-wine): "},
        {"prefix missing", noPrefix, "Wine-prefixet /nonexistent/tq7-prefix finns inte"},
        {"never greets", silent, "Wine-bryggan startade inte inom 1 s"},
        {"other version", oldVersion, "Wine-bryggan har en annan protokollversion"},
        {"ends at once", failing, "Wine-bryggan avslutades vid start"},
        {"not set up", none, "Wine-bryggan är inte inställd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeDesktop d(c.settings);
        EXPECT_FALSE(d.waitUntilReady(1s));
        // Only the expected prefix is compared; whatever follows it, such as the text after the
        // launcher case's colon, is not checked.
        EXPECT_EQ(d.problem().substr(0, c.problemStart.size()), c.problemStart) << d.problem();
        // A bridge that never became ready answers every call empty instead of blocking.
        EXPECT_TRUE(d.topLevelWindows().empty());
        EXPECT_EQ(d.windowText(1, 10), "");
        EXPECT_FALSE(d.captureWindow(1).has_value());
    }
}

TEST(BridgeDesktop, CallsWhileTheBridgeStartsAnswerEmptyAtOnce)
{
    BridgeSettings s = peer("silent");
    s.startWait = 100ms;
    BridgeDesktop d(s);
    // The first call waits a little for the greeting, the rest of the second none.
    EXPECT_TRUE(d.topLevelWindows().empty());
    // A bridge still waiting for its greeting is not yet a problem, so the message stays empty.
    EXPECT_EQ(d.problem(), "");
    EXPECT_TRUE(d.topLevelWindows().empty());
    EXPECT_EQ(d.starts(), 1) << "a starting bridge is not started again";
    EXPECT_FALSE(d.ready());
}

TEST(BridgeDesktop, AKilledBridgeIsNoticedAndStartedAgain)
{
    BridgeDesktop d(peer("serve"));
    ASSERT_TRUE(d.waitUntilReady(10s));
    const int first = d.processId();
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // Whether the death is seen at the write or at the read, the call is lost
    // and the floater is told; the next one has a new bridge.
    for (int i = 0; i < 50 && d.processId() == first; ++i)
        d.topLevelWindows();
    EXPECT_NE(d.processId(), first);
    ASSERT_TRUE(d.waitUntilReady(10s)) << d.problem();
    EXPECT_EQ(d.topLevelWindows().size(), 1u);
    EXPECT_EQ(d.starts(), 2);
}

TEST(BridgeDesktop, EachFailureInARowDoublesTheWaitForTheNextStart)
{
    BridgeSettings s = peer("serve");
    s.command = {"/bin/false"};
    s.restartDelay = 10ms;
    s.maxRestartDelay = 40ms;
    BridgeDesktop d(s);
    std::vector<std::chrono::milliseconds> delays;
    for (int i = 0; i < 4; ++i) {
        // Sleeping the current delay plus 5 ms makes the next start due, so the zero wait below
        // makes exactly one attempt, which /bin/false fails.
        std::this_thread::sleep_for(d.currentRestartDelay() + 5ms);
        EXPECT_FALSE(d.waitUntilReady(0ms)); // one try each
        delays.push_back(d.currentRestartDelay());
    }
    EXPECT_EQ(d.starts(), 4);
    // The delay doubles after each failure and stops at the maximum: 10, 20, 40, then 80 capped to
    // 40.
    EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{10ms, 20ms, 40ms, 40ms}));

    // A bridge that greeted starts the count afresh.
    BridgeSettings once = peer("exit-after-1");
    once.restartDelay = 10ms;
    BridgeDesktop e(once);
    // Each round greets, answers once, then ends; because each process greeted, the delay returns
    // to the 10 ms start value rather than doubling.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(e.waitUntilReady(10s)) << e.problem();
        EXPECT_EQ(e.topLevelWindows().size(), 1u);
        EXPECT_TRUE(e.topLevelWindows().empty());
        EXPECT_EQ(e.currentRestartDelay(), 10ms);
    }
}

TEST(BridgeDesktop, ProgramPathsUnderWineAreOnDriveZ)
{
    // An absolute Linux path becomes a drive-Z path with backslashes, a Windows path is left as it
    // is, and an empty path stays empty.
    EXPECT_EQ(wineProgramPath("/opt/orvana/orvana.exe"), "Z:\\opt\\orvana\\orvana.exe");
    EXPECT_EQ(wineProgramPath("C:\\Orvana\\orvana.exe"), "C:\\Orvana\\orvana.exe");
    EXPECT_EQ(wineProgramPath(""), "");
}

} // namespace
