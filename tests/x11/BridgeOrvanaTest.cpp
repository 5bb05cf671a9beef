// The floater's Orvana commands from Linux to orvanasim.exe under Wine,
// through the desktop bridge: the session's registered messages and atoms,
// and orvana.exe started in the session when Orvana does not run.

#include "WineSession.h"
#include "app/floater/FloaterMessages.h"
#include "app/floater/OrvanaCommands.h"
#include "platform/bridge/BridgeDesktop.h"
#include "platform/bridge/CompositeDesktop.h"
#include "platform/x11/X11Desktop.h"
#include "tools/q7sim/Q7SimProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace floater;
using namespace std::chrono_literals;
using platform::WindowId;

namespace {

std::vector<std::string> lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class BridgeOrvana : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why =
                wine_session::whyNot({"tools/orvanasim/orvanasim.exe", "tools/q7bridge/q7bridge.exe"});
            !why.empty())
            GTEST_SKIP() << why;
        orvanasim = wine_session::program("tools/orvanasim/orvanasim.exe");
        const std::string bridgeExe = wine_session::program("tools/q7bridge/q7bridge.exe");
        char pattern[] = "/tmp/tq7-orvana.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;

        x11 = std::make_unique<platform::X11Desktop>(std::getenv("TQ7_TEST_DISPLAY"));
        ASSERT_TRUE(x11->ok());
        platform::BridgeSettings settings;
        settings.command = {wine_session::launcher(), bridgeExe};
        bridge = std::make_unique<platform::BridgeDesktop>(settings);
        desktop = std::make_unique<platform::CompositeDesktop>(*x11, *bridge);
        ASSERT_TRUE(bridge->waitUntilReady(120s)) << bridge->problem();
        messages = registerMessages(*desktop);
    }

    void TearDown() override
    {
        if (orvana)
            orvana->kill();
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    WindowId waitForWindow(const std::string& cls, const std::optional<std::string>& title)
    {
        for (int i = 0; i < 300; ++i, std::this_thread::sleep_for(100ms))
            if (const WindowId w = desktop->findWindow(cls, title))
                return w;
        return 0;
    }

    // Lines of the log once it holds at least n of them.
    std::vector<std::string> waitForLines(const std::string& path, std::size_t n)
    {
        std::vector<std::string> got;
        for (int i = 0; i < 300 && (got = lines(path)).size() < n; ++i)
            std::this_thread::sleep_for(100ms);
        return got;
    }

    std::string orvanasim, dir;
    std::unique_ptr<platform::X11Desktop> x11;
    std::unique_ptr<platform::BridgeDesktop> bridge;
    std::unique_ptr<platform::CompositeDesktop> desktop;
    RegisteredMessages messages;
    std::unique_ptr<q7sim::ChildProcess> orvana;
};

TEST_F(BridgeOrvana, CommandsReachOrvanaInTheSessionWithTheirParametersAndAtomTexts)
{
    const std::string log = dir + "/orvana.log";
    orvana = q7sim::ChildProcess::start(wine_session::launcher(), {orvanasim, "--log", platform::wineProgramPath(log)});
    ASSERT_TRUE(orvana);
    const WindowId form = waitForWindow(kOrvanaMainFormClass, std::nullopt);
    ASSERT_NE(form, 0u);
    EXPECT_TRUE(platform::CompositeDesktop::isWine(form));

    const OrvanaStart start{dir, "19121212-1212", ""};
    // "Gå till Orvana": the patient, then its picture tab.
    EXPECT_EQ(SendToOrvana(*desktop, messages.setActivePatient, 1234, true, "", 0, start),
              OrvanaSendResult::Delivered);
    EXPECT_EQ(SendToOrvana(*desktop, messages.setActiveBildflik, 2, true, "", 1234, start),
              OrvanaSendResult::Delivered);
    // A tile's double-click: the modality as an atom's text.
    EXPECT_EQ(SendToOrvana(*desktop, messages.setActiveBildflik, -1, true, "Modality - CR", 0, start),
              OrvanaSendResult::Delivered);

    const std::vector<std::string> got = waitForLines(log, 5);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1], "start ");
    EXPECT_EQ(got[2], "SET_ACTIVE_PATIENT wparam=1234 lparam=0");
    EXPECT_EQ(got[3], "SET_ACTIVE_BILDFLIK wparam=2 lparam=1234");
    const std::string prefix = "SET_ACTIVE_BILDFLIK wparam=-1 lparam=";
    const std::string suffix = " atom=Modality - CR";
    EXPECT_EQ(got[4].substr(0, prefix.size()), prefix) << got[4];
    ASSERT_GT(got[4].size(), prefix.size() + suffix.size());
    EXPECT_EQ(got[4].substr(got[4].size() - suffix.size()), suffix) << got[4];
    // The session's atom, not an X atom of ours, and gone after the message.
    const std::string atom = got[4].substr(prefix.size(), got[4].size() - prefix.size() - suffix.size());
    EXPECT_GE(std::stoi(atom), 0xC000) << "not a string atom of the session";
    EXPECT_EQ(bridge->atomName(static_cast<platform::AtomId>(std::stoi(atom)), 64), "");
}

TEST_F(BridgeOrvana, WithoutOrvanaOrvanaExeStartsInTheSessionOnTheNumber)
{
    ASSERT_EQ(desktop->findWindow(std::string(kApplicationClass), std::string(kOrvanaApplicationTitle)), 0u)
        << "another Orvana runs on this display";
    std::filesystem::copy_file(orvanasim, dir + "/orvana.exe");
    const OrvanaStart start{dir, "19121212-1212", "/EXTRA"};
    EXPECT_EQ(SendToOrvana(*desktop, messages.setActivePatient, 0, true, "", 0, start),
              OrvanaSendResult::Started);
    // It logs into its working directory, the program's folder.
    const std::vector<std::string> got = waitForLines(dir + "/orvanasim.log", 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], "start PNR=19121212-1212 /EXTRA");

    // Closed again through the session, with a message of the system's own.
    const WindowId app = waitForWindow(kApplicationClass, std::string(kOrvanaApplicationTitle));
    ASSERT_NE(app, 0u);
    EXPECT_TRUE(desktop->sendMessage(app, 0x0010 /* WM_CLOSE */, 0, 0));
    for (int i = 0; i < 100 && desktop->findWindow(kOrvanaMainFormClass, std::nullopt); ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(desktop->findWindow(kOrvanaMainFormClass, std::nullopt), 0u);
}

} // namespace
