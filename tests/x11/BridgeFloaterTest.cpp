// The real floater on Linux with the Wine setting on, following q7sim.exe
// under Wine through the bridge; and its message line when the bridge
// cannot start.

#include "tests/app/floater/FloaterSite.h"
#include "tools/q7sim/Q7SimProcess.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

std::string win32Build()
{
    const char* dir = std::getenv("TQ7_WIN32_BUILD_DIR");
    return dir && *dir ? dir : TQ7_WIN32_BUILD;
}

std::string wineLauncher()
{
    return std::string(TQ7_SOURCE_DIR) + "/scripts/wine-run.sh";
}

class BridgeFloater : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("TQ7_TEST_DISPLAY").isEmpty())
            GTEST_SKIP() << "TQ7_TEST_DISPLAY is not set";
        const char* wine = std::getenv("TQ7_WINE");
        if (!std::filesystem::is_regular_file(wine && *wine ? wine : "/usr/lib/wine/wine64"))
            GTEST_SKIP() << "Wine is not installed";
        q7simExe = win32Build() + "/tools/q7sim/q7sim.exe";
        bridgeExe = win32Build() + "/tools/q7bridge/q7bridge.exe";
        if (!std::filesystem::is_regular_file(q7simExe) || !std::filesystem::is_regular_file(bridgeExe))
            GTEST_SKIP() << "the Windows build (" << win32Build() << ") has no q7sim.exe or q7bridge.exe";
        ASSERT_TRUE(site.ok());
        ASSERT_TRUE(site.makeDemoSite());
        q7Title = "Q7 wine " + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        site.writeSetting("Q7-Floater", "Q7WindowTitle", q7Title);
        site.writeSetting("Wine", "Bridge", "1");
        site.writeSetting("Wine", "Launcher", wineLauncher());
    }

    void TearDown() override
    {
        if (sim)
            sim->quit();
    }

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
    site.writeSetting("Wine", "BridgeProgram", bridgeExe);
    sim = std::make_unique<q7sim::Q7SimProcess>(std::vector<std::string>{wineLauncher(), q7simExe});
    ASSERT_TRUE(sim->running());
    sim->send("q7 " + q7Title + "\n"
              "child doc mdi ThunderRT6FormDC Journal\n"
              "child name doc ThunderRT6TextBox Tolvan\n"
              "child pnr doc Edit 19121212-1212");
    ASSERT_TRUE(sim->sync());
    ASSERT_TRUE(site.startFloater());
    // The bridge starts with the first pass; Wine may take a while.
    waitFor([](const QJsonObject& s) { return s["currentPersonnr"].toString() == "19121212-1212"; }, 120000);

    sim->send("text pnr 19340506-7897");
    ASSERT_TRUE(sim->sync());
    waitFor([](const QJsonObject& s) { return s["currentPersonnr"].toString() == "19340506-7897"; }, 15000);

    ASSERT_TRUE(sim->quit());
    sim.reset();
    waitFor([](const QJsonObject& s) { return s["messageText"].toString() == "Q7 är inte igång!"; }, 15000);
}

TEST_F(BridgeFloater, ABridgeThatCannotStartIsSaidInTheMessageLine)
{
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

} // namespace
