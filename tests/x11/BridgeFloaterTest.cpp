// The real floater on Linux with the Wine setting on, following q7sim.exe
// under Wine through the bridge and commanding orvanasim.exe there, or
// starting it as orvana.exe; and its message line when the bridge cannot
// start.

#include "WineSession.h"
#include "app/floater/OrvanaCommands.h"
#include "platform/bridge/BridgeDesktop.h"
#include "tests/app/floater/FloaterSite.h"
#include "tools/q7sim/Q7SimProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using platform::WindowId;

namespace {

class BridgeFloater : public ::testing::Test {
protected:
    void SetUp() override
    {
        // whyNot returns an empty text when both programs can run under Wine. Otherwise it returns
        // the reason to skip.
        if (const std::string why = wine_session::whyNot({"tools/q7sim/q7sim.exe", "tools/q7bridge/q7bridge.exe"});
            !why.empty())
            GTEST_SKIP() << why;
        q7simExe = wine_session::program("tools/q7sim/q7sim.exe");
        bridgeExe = wine_session::program("tools/q7bridge/q7bridge.exe");
        ASSERT_TRUE(site.ok());
        ASSERT_TRUE(site.makeDemoSite());
        // A title unique to this process and test keeps the floater from following another test's
        // Q7 window.
        q7Title = "Q7 wine " + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        site.writeSetting("Q7-Floater", "Q7WindowTitle", q7Title);
        site.writeSetting("Wine", "Bridge", "1");
        // With Bridge on, the floater reaches Windows programs through the bridge, started by this
        // launcher.
        site.writeSetting("Wine", "Launcher", wine_session::launcher());
    }

    void TearDown() override
    {
        // A test that has already quit and reset sim leaves nothing here to quit.
        if (sim)
            sim->quit();
    }

    // On timeout, the floater's current state is added as a failure, and the test goes on with
    // false.
    bool waitFor(const std::function<bool(const QJsonObject&)>& pred, int ms)
    {
        const bool ok = site.waitForState(pred, ms);
        if (!ok)
            ADD_FAILURE() << QJsonDocument(site.state()).toJson().constData();
        return ok;
    }

    std::string q7simExe, bridgeExe, q7Title;
    floater_test::FloaterSite site{qEnvironmentVariable("TQ7_TEST_DISPLAY")};
    std::unique_ptr<q7sim::Q7SimProcess> sim;
};

TEST_F(BridgeFloater, FollowsQ7UnderWineByItsControls)
{
    // The bridge program is set before the floater starts, so its first pass can use it.
    site.writeSetting("Wine", "BridgeProgram", bridgeExe);
    // The simulator runs under Wine through the launcher, so its windows are only reachable
    // through the bridge.
    sim = std::make_unique<q7sim::Q7SimProcess>(std::vector<std::string>{wine_session::launcher(), q7simExe});
    ASSERT_TRUE(sim->running());
    sim->send("q7 " + q7Title + "\n"
              "child doc mdi ThunderRT6FormDC Journal\n"
              "child name doc ThunderRT6TextBox Tolvan\n"
              "child pnr doc Edit 19121212-1212");
    ASSERT_TRUE(sim->sync());
    // The floater starts only after the window tree exists.
    ASSERT_TRUE(site.startFloater());
    // The bridge starts with the first pass; Wine may take a while.
    waitFor([](const QJsonObject& s) { return s["currentPersonnr"].toString() == "19121212-1212"; }, 120000);

    sim->send("text pnr 19340506-7897");
    ASSERT_TRUE(sim->sync());
    waitFor([](const QJsonObject& s) { return s["currentPersonnr"].toString() == "19340506-7897"; }, 15000);

    ASSERT_TRUE(sim->quit());
    // Resetting after the quit means TearDown does not quit a second time.
    sim.reset();
    waitFor([](const QJsonObject& s) { return s["messageText"].toString() == "Q7 är inte igång!"; }, 15000);
}

TEST_F(BridgeFloater, ABridgeThatCannotStartIsSaidInTheMessageLine)
{
    // Only the prefix is set, to a path that does not exist. The message line must start by naming
    // it.
    site.writeSetting("Wine", "Prefix", "/nonexistent/tq7-wine-prefix");
    ASSERT_TRUE(site.startFloater());
    waitFor(
        [](const QJsonObject& s) {
            return s["messageText"].toString().startsWith("Wine-prefixet /nonexistent/tq7-wine-prefix finns inte");
        },
        15000);
    // The floater goes on with its passes: it still answers.
    EXPECT_EQ(site.floaterProcess().state(), QProcess::Running);
}

// Client-area positions of the floater's controls.
constexpr int kButtonX = 40, kButtonY = 14;
// These give the client point (140, 84). A double click there is expected to log
// SET_ACTIVE_BILDFLIK with wparam=3, the tile whose caption test 669 checks against the x-ray
// count.
constexpr int kXrayTileX = 3 * 40 + 20, kXrayTileY = 64 + 20;

class BridgeFloaterOrvana : public BridgeFloater {
protected:
    void SetUp() override
    {
        BridgeFloater::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so this SetUp
        // must stop by itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (const std::string why = wine_session::whyNot({"tools/orvanasim/orvanasim.exe"}); !why.empty())
            GTEST_SKIP() << why;
        orvanasimExe = wine_session::program("tools/orvanasim/orvanasim.exe");
        // An empty personal number means the demo journal gave no patient to use.
        patient = floater_test::pickPatient(site.path("site/journal.sqlite"));
        ASSERT_FALSE(patient.personnr.isEmpty());
        site.writeSetting("Wine", "BridgeProgram", bridgeExe);
        // "Gå till Orvana" updates the demo patient without asking first.
        site.writeSetting("Q7-Floater", "AskIfNotPatFound", "0");
        const std::string tag = std::to_string(getpid());
        // Every dialog search string is set to a text with this process id, which none of this
        // test's windows carry, so only the document's Edit names the patient.
        for (const char* key : {"TidBokSearchString", "EkonomiSearchString", "RemissSearchString"})
            site.writeSetting("Q7-Floater", key, "no dialog " + tag);
        QDir().mkpath(site.path("orvana"));
        site.writeSetting("Q7FloaterOrvana", "OrvanaDirectory", site.path("orvana").toStdString());
        // The document's Edit holds the chosen patient's number, which the floater must show
        // before any click.
        sim = std::make_unique<q7sim::Q7SimProcess>(std::vector<std::string>{wine_session::launcher(), q7simExe});
        ASSERT_TRUE(sim->running());
        ASSERT_TRUE(sim->send("q7 " + q7Title + "\nchild doc mdi Q7Doc Patient\nchild pnr doc Edit " +
                              patient.personnr.toStdString()));
        ASSERT_TRUE(sim->sync());
    }

    void TearDown() override
    {
        // An Orvana started by the test itself is simply killed.
        if (orvana)
            orvana->kill();
        // An Orvana the floater started runs on in the session and keeps the
        // session, and with it this test's output, open: closed there. It
        // logs its start before its window exists, so the window is waited for.
        const bool startedThere = QFile::exists(site.path("orvana/orvanasim.log"));
        platform::BridgeSettings settings;
        settings.command = {wine_session::launcher(), bridgeExe};
        platform::BridgeDesktop session(settings);
        // A separate bridge session looks for the application window and closes it. Without a
        // bridge program, or if the bridge is not ready within 60 s, this is skipped.
        if (!bridgeExe.empty() && session.waitUntilReady(60s)) {
            bool seen = false;
            // The loop polls every 100 ms for up to 30 s.
            for (const auto until = std::chrono::steady_clock::now() + 30s;
                 std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(100ms)) {
                const WindowId app = session.findWindow(std::string("TApplication"),
                                                        std::string(floater::kOrvanaApplicationTitle));
                if (!app) {
                    // It stops once a window seen earlier is gone, or at once if none was started.
                    // Otherwise it keeps waiting for the window to appear.
                    if (seen || !startedThere)
                        break;
                    continue;
                }
                seen = true;
                // WM_CLOSE is sent on every poll while the window still exists.
                session.sendMessage(app, 0x0010 /* WM_CLOSE */, 0, 0);
            }
        }
        // The base TearDown runs last and quits the simulator.
        BridgeFloater::TearDown();
    }

    bool floaterShowsThePatient()
    {
        // The count label must show the patient's number of pictures as well as the name, since
        // the name alone could match before the count arrives.
        const QString count = "Antal bilder: " + QString::number(patient.pictures);
        return waitFor(
            [&](const QJsonObject& s) {
                return s["patientLabel"].toString() == patient.name && s["countLabel"].toString() == count;
            },
            120000);
    }

    std::string orvanasimExe;
    floater_test::DemoPatient patient;
    std::unique_ptr<q7sim::ChildProcess> orvana;
};

TEST_F(BridgeFloaterOrvana, GoToOrvanaAndATileDoubleClickReachOrvanaUnderWine)
{
    const QString log = site.path("orvana.log");
    // The log path is converted into the path Wine gives that file, so the program running under
    // Wine can write there.
    orvana = q7sim::ChildProcess::start(
        wine_session::launcher(), {orvanasimExe, "--log", platform::wineProgramPath(log.toStdString())});
    ASSERT_TRUE(orvana);
    // Waiting for the log's start line ensures this Orvana is running before the floater's first
    // pass.
    ASSERT_TRUE(floater_test::waitForFileText(log, "start", 60000));
    ASSERT_TRUE(site.startFloater());
    ASSERT_TRUE(floaterShowsThePatient());
    const QJsonArray tiles = site.state()["tiles"].toArray();
    EXPECT_EQ(tiles[3].toObject()["caption"].toString(), QString::number(patient.xrays));

    // A single click on the button must make the log line carry the patient's number and lparam 0.
    ASSERT_TRUE(site.click(kButtonX, kButtonY, 1));
    EXPECT_TRUE(floater_test::waitForFileText(
        log, "SET_ACTIVE_PATIENT wparam=" + QString::number(patient.patientnr) + " lparam=0\n", 15000));
    // A double click on the x-ray tile must make the log line carry tile index 3 and the patient's
    // number.
    ASSERT_TRUE(site.click(kXrayTileX, kXrayTileY, 2));
    EXPECT_TRUE(floater_test::waitForFileText(
        log, "SET_ACTIVE_BILDFLIK wparam=3 lparam=" + QString::number(patient.patientnr) + "\n", 15000));
}

TEST_F(BridgeFloaterOrvana, ATileDoubleClickStartsOrvanaExeInTheSessionWhenItIsNotRunning)
{
    // Only an orvana.exe in the Orvana directory exists, and none is running, so the double click
    // must start it.
    std::filesystem::copy_file(orvanasimExe, site.path("orvana/orvana.exe").toStdString());
    ASSERT_TRUE(site.startFloater());
    ASSERT_TRUE(floaterShowsThePatient());
    ASSERT_TRUE(site.click(kXrayTileX, kXrayTileY, 2));
    // The program started there logs the personal number it was given. The same log file later
    // tells TearDown to close it.
    EXPECT_TRUE(floater_test::waitForFileText(site.path("orvana/orvanasim.log"),
                                              "start PNR=" + patient.personnr + "\n", 30000));
}

// A bridge that misbehaves, played by the stand-in bridge program: the
// floater says so and goes on with its passes over the X11 windows.
class BridgeFloaterFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("TQ7_TEST_DISPLAY").isEmpty())
            GTEST_SKIP() << "TQ7_TEST_DISPLAY is not set";
        ASSERT_TRUE(site.ok());
        ASSERT_TRUE(site.makeDemoSite());
        q7Title = "Q7 faults " + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        site.writeSetting("Q7-Floater", "Q7WindowTitle", q7Title);
        site.writeSetting("Wine", "Bridge", "1");
        // The "program" is the stand-in's mode.
        site.writeSetting("Wine", "Launcher", TQ7_BRIDGE_PEER);
    }

    void TearDown() override
    {
        if (sim)
            sim->quit();
    }

    std::string q7Title;
    floater_test::FloaterSite site{qEnvironmentVariable("TQ7_TEST_DISPLAY")};
    std::unique_ptr<q7sim::Q7SimProcess> sim;
};

TEST_F(BridgeFloaterFaults, EachWayABridgeFailsIsSaidInTheMessageLine)
{
    struct Case {
        const char* mode;
        QString message;
    };
    const std::vector<Case> cases{
        {"hang", "Wine-bryggan svarade inte i tid och startas om"},
        {"garbage", "Wine-bryggan svarade med ogiltiga data (not a bridge frame) och startas om"},
        {"oversized", "Wine-bryggan svarade med ogiltiga data (frame too long) och startas om"},
        {"exit-after-1", "Wine-bryggan avslutades och startas om"},
        {"old-version", "Wine-bryggan har en annan protokollversion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        site.writeSetting("Wine", "BridgeProgram", c.mode);
        // Each case starts a fresh floater, so no case sees a bridge restarted by the one before.
        ASSERT_TRUE(site.startFloater());
        const bool said = site.waitForState(
            [&](const QJsonObject& s) { return s["messageText"].toString() == c.message; }, 20000);
        EXPECT_TRUE(said) << QJsonDocument(site.state()).toJson().constData();
        // The floater must still be running after reporting the fault. It is then killed and
        // waited for up to 5 s before the next case.
        EXPECT_EQ(site.floaterProcess().state(), QProcess::Running);
        site.floaterProcess().kill();
        site.floaterProcess().waitForFinished(5000);
    }
}

TEST_F(BridgeFloaterFaults, AHangingBridgeDoesNotKeepTheFloaterFromFollowingANativeQ7)
{
    site.writeSetting("Wine", "BridgeProgram", "hang");
    // This simulator runs natively on the test display, not under Wine, so the floater can follow
    // it without the bridge.
    sim = std::make_unique<q7sim::Q7SimProcess>(TQ7_Q7SIM, qEnvironmentVariable("TQ7_TEST_DISPLAY").toStdString());
    ASSERT_TRUE(sim->running());
    sim->send("q7 " + q7Title + "\n"
              "child doc mdi ThunderRT6FormDC Journal\n"
              "child pnr doc Edit 19121212-1212");
    ASSERT_TRUE(sim->sync());
    ASSERT_TRUE(site.startFloater());
    // Both numbers must be followed within 20 s each, even though the bridge never answers.
    EXPECT_TRUE(site.waitForState(
        [](const QJsonObject& s) { return s["currentPersonnr"].toString() == "19121212-1212"; }, 20000))
        << QJsonDocument(site.state()).toJson().constData();
    sim->send("text pnr 19340506-7897");
    ASSERT_TRUE(sim->sync());
    EXPECT_TRUE(site.waitForState(
        [](const QJsonObject& s) { return s["currentPersonnr"].toString() == "19340506-7897"; }, 20000))
        << QJsonDocument(site.state()).toJson().constData();
}

} // namespace
