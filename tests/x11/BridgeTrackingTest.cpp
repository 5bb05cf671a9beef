// The Linux tracking pass against q7sim.exe under Wine: the X11 desktop and
// the Wine session's desktop, through q7bridge.exe, as the floater sees them.
// Needs Wine, the Windows build (q7sim.exe, q7bridge.exe) and the tests' display.

#include "WineSession.h"
#include "../app/CaptionRecognition.h"
#include "../app/Q7SimTracking.h"

#include "platform/bridge/BridgeDesktop.h"
#include "platform/bridge/CompositeDesktop.h"
#include "platform/x11/X11Desktop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace app;
using namespace app::testing;
using namespace std::chrono_literals;
using platform::WindowId;

namespace {

const std::string A = "19121212-1212";
const std::string B = "19340506-7897";

class BridgeTracking : public ::testing::Test, protected Q7SimTracking {
protected:
    void SetUp() override
    {
        if (const std::string why = wine_session::whyNot({"tools/q7sim/q7sim.exe", "tools/q7bridge/q7bridge.exe"});
            !why.empty())
            GTEST_SKIP() << why;
        const std::string sim = wine_session::program("tools/q7sim/q7sim.exe");
        const std::string bridgeExe = wine_session::program("tools/q7bridge/q7bridge.exe");

        x11 = std::make_unique<platform::X11Desktop>(std::getenv("TQ7_TEST_DISPLAY"));
        ASSERT_TRUE(x11->ok());
        platform::BridgeSettings settings;
        settings.command = {wine_session::launcher(), bridgeExe};
        settings.restartDelay = 100ms;
        bridge = std::make_unique<platform::BridgeDesktop>(settings);
        desktop = std::make_unique<platform::CompositeDesktop>(*x11, *bridge);

        this->sim = std::make_unique<q7sim::Q7SimProcess>(std::vector<std::string>{wine_session::launcher(), sim});
        ASSERT_TRUE(this->sim->running());
        useTitlesOf("bridge-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        tracker = std::make_unique<ClinicWindowTracker>(*desktop, state, lookup, captions);
        // Wine's first start in a new prefix takes long; the floater would
        // simply go on without the session's windows meanwhile.
        ASSERT_TRUE(bridge->waitUntilReady(120s)) << bridge->problem();
    }

    // Top-level windows of the composite desktop with the given title.
    std::vector<WindowId> titled(const std::string& title)
    {
        std::vector<WindowId> out;
        for (const TopLevelWindow& w : ReadTopLevelWindows(*desktop))
            if (w.title == title)
                out.push_back(w.id);
        return out;
    }

    std::unique_ptr<platform::X11Desktop> x11;
    std::unique_ptr<platform::BridgeDesktop> bridge;
    std::unique_ptr<platform::CompositeDesktop> desktop;
};

TEST_F(BridgeTracking, FollowsTheControlTheMdiDocumentAndTheDialogTitles)
{
    openQ7(A);
    TrackingResult r = pass();
    EXPECT_EQ(r.message, "") << bridge->problem();
    EXPECT_EQ(r.lookedUp, A);

    sim->send("text pnr " + B);
    ASSERT_TRUE(sim->sync());
    EXPECT_EQ(pass().lookedUp, B);
    EXPECT_EQ(pass().lookedUp, std::nullopt);

    // The document made last is the active one; raising the other follows it.
    sim->send("text pnr " + A);
    ASSERT_TRUE(sim->sync());
    EXPECT_EQ(pass().lookedUp, A);
    sim->send("child doc2 mdi ThunderRT6FormDC Journal 2\n"
              "child pnr2 doc2 MSMaskWndClass " + B);
    ASSERT_TRUE(sim->sync());
    EXPECT_EQ(pass().lookedUp, B);
    sim->send("raise doc");
    ASSERT_TRUE(sim->sync());
    EXPECT_EQ(pass().lookedUp, A);

    const std::vector<std::string> dialogs{
        "top dialog ThunderRT6FormDC " + options.TidBokSearchString + " (" + B + ")",
        "top dialog ThunderRT6FormDC Patientbetalning " + options.EkonomiSearchString + " " + B,
        "top dialog ThunderRT6FormDC Remiss " + options.RemissSearchString + " 17)\n"
        "child ref dialog MSMaskWndClass " + B,
    };
    for (const std::string& commands : dialogs) {
        SCOPED_TRACE(commands);
        sim->send(commands);
        ASSERT_TRUE(sim->sync());
        const TrackingResult d = pass();
        EXPECT_EQ(d.candidates, std::vector<std::string>{B});
        EXPECT_EQ(d.lookedUp, B);
        sim->send("close dialog");
        ASSERT_TRUE(sim->sync());
        EXPECT_EQ(pass().lookedUp, A);
    }

    sim->send("close doc\nclose doc2");
    ASSERT_TRUE(sim->sync());
    EXPECT_EQ(pass().message, "Ingen aktiv MDIClient i Q7!");
    sim->send("close mdi");
    ASSERT_TRUE(sim->sync());
    EXPECT_EQ(pass().message, "Ingen MDIClient i Q7!");

    ASSERT_TRUE(sim->quit());
    EXPECT_EQ(pass().message, "Q7 är inte igång!");
    EXPECT_EQ(bridge->starts(), 1);
}

TEST_F(BridgeTracking, AWineWindowIsListedOnceAndItsX11TwinNever)
{
    openQ7(A);
    const std::vector<WindowId> q7 = titled(options.Q7WindowTitle);
    ASSERT_EQ(q7.size(), 1u);
    EXPECT_TRUE(platform::CompositeDesktop::isWine(q7[0]));
    // X11 alone does see the window, by its program's name.
    int twins = 0;
    for (WindowId w : x11->topLevelWindows())
        if (x11->windowText(w, 256) == options.Q7WindowTitle) {
            ++twins;
            EXPECT_EQ(x11->className(w), "q7sim.exe");
        }
    EXPECT_EQ(twins, 1);
    // Its child windows exist only in the session.
    EXPECT_NE(desktop->findChild(q7[0], "MDIClient"), 0u);
}

TEST_F(BridgeTracking, AKilledBridgeIsStartedAgainAndTrackingResumes)
{
    openQ7(A);
    ASSERT_EQ(pass().lookedUp, A);
    const int first = bridge->processId();
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // Wait until the process is really gone, as after a crash.
    for (int i = 0; i < 100 && ::kill(first, 0) == 0; ++i)
        std::this_thread::sleep_for(20ms);

    TrackingResult r = pass();
    EXPECT_EQ(r.message, "Q7 är inte igång!") << "without the session Q7 is not seen";
    EXPECT_NE(bridge->problem(), "");

    // The floater's passes go on once a second until the new bridge answers.
    for (int i = 0; i < 120 && r.message != ""; ++i) {
        std::this_thread::sleep_for(1s);
        r = pass();
    }
    EXPECT_EQ(r.message, "") << bridge->problem();
    EXPECT_EQ(r.lookedUp, A);
    EXPECT_NE(bridge->processId(), first);
    EXPECT_EQ(bridge->starts(), 2);
    EXPECT_EQ(bridge->problem(), "");
}

TEST_F(BridgeTracking, NumberOnlyDrawnInTheCaptionBarIsReadFromTheSessionsCapture)
{
    sim->send("q7 " + options.Q7WindowTitle + "\n"
              "child doc mdi ThunderRT6FormDC Journal\n"
              "child caption doc MIAQ7CAPTIONBAR " + B + "\n"
              "child name doc ThunderRT6TextBox Tolvan\n"
              // Below the other tests' windows: Wine copies another program's
              // window from the screen.
              "geometry q7 480 680 800 340\n"
              "raise q7");
    ASSERT_TRUE(sim->sync());
    Recognition recognition(*desktop);
    ClinicWindowTracker ocrTracker(*desktop, state, lookup, recognition);
    // Wine puts a program's painting on the screen a moment later.
    TrackingResult r;
    for (int attempt = 0; attempt < 30 && !r.personFound; ++attempt) {
        if (attempt)
            std::this_thread::sleep_for(100ms);
        r = ocrTracker.Timer3Timer(options);
    }
    EXPECT_EQ(r.candidates, std::vector<std::string>{B}) << bridge->problem();
    EXPECT_EQ(r.lookedUp, B);
    EXPECT_TRUE(r.fromOcr);
    EXPECT_EQ(r.lamp.fill, kLampLime);

    sim->send("text caption " + A);
    ASSERT_TRUE(sim->sync());
    r = {};
    for (int attempt = 0; attempt < 30 && !r.lookedUp; ++attempt) {
        if (attempt)
            std::this_thread::sleep_for(100ms);
        r = ocrTracker.Timer3Timer(options);
    }
    EXPECT_EQ(r.lookedUp, A);
    EXPECT_EQ(lookup.calls, (std::vector<std::string>{B, A}));
}

} // namespace
