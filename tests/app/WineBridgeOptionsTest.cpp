// The Wine bridge's settings: off by default, each value with its fallback.

#include "app/core/WineBridgeOptions.h"

#include <gtest/gtest.h>

#include <map>

using namespace app;

namespace {

// Keys are "section/name". The first getter gives "ERROR" for a missing key, and the second gives
// the caller's default. The directory is where the default bridge program is looked for.
WineBridgeOptions readFrom(const std::map<std::string, std::string>& stored)
{
    return ReadWineBridgeOptions(
        {[&](const std::string& section, const std::string& name) {
             auto it = stored.find(section + "/" + name);
             return it == stored.end() ? std::string("ERROR") : it->second;
         },
         [&](const std::string& section, const std::string& name, const std::string& def) {
             auto it = stored.find(section + "/" + name);
             return it == stored.end() ? def : it->second;
         }},
        "/opt/tervalen");
}

TEST(WineBridgeOptions, OffWithDefaultsWhenNothingIsStored)
{
    // With nothing stored, the bridge is off, the launcher is "wine", the bridge program is taken
    // from the given directory, and the prefix is empty.
    const WineBridgeOptions o = readFrom({});
    EXPECT_FALSE(o.enabled);
    EXPECT_EQ(o.command(), (std::vector<std::string>{"wine", "/opt/tervalen/q7bridge.exe"}));
    EXPECT_EQ(o.prefix, "");
}

TEST(WineBridgeOptions, StoredValuesWinAndEmptyOnesFallBack)
{
    struct Case {
        std::string bridge;
        bool enabled;
    };
    // Only "1" and "-1" turn the bridge on. An empty BridgeProgram falls back to the program in
    // the given directory, while the stored launcher and prefix are used as they are.
    for (const Case& c : std::vector<Case>{{"1", true}, {"-1", true}, {"0", false}, {"yes", false}, {"", false}}) {
        SCOPED_TRACE(c.bridge);
        const WineBridgeOptions o = readFrom({{"Wine/Bridge", c.bridge},
                                              {"Wine/Launcher", "/usr/lib/wine/wine64"},
                                              {"Wine/Prefix", "/home/anna/.wine-q7"},
                                              {"Wine/BridgeProgram", ""}});
        EXPECT_EQ(o.enabled, c.enabled);
        EXPECT_EQ(o.command(), (std::vector<std::string>{"/usr/lib/wine/wine64", "/opt/tervalen/q7bridge.exe"}));
        EXPECT_EQ(o.prefix, "/home/anna/.wine-q7");
    }
    // Another section's values are not ours.
    EXPECT_FALSE(readFrom({{"Q7-Floater/Bridge", "1"}}).enabled);
}

TEST(WineBridgeOptions, ABridgeProblemExplainsAPassThatFoundNothing)
{
    const std::string problem = "Wine-bryggan svarade inte i tid och startas om";
    struct Case {
        std::string message, problem, shown;
    };
    // A non-empty problem replaces the message only when the message says nothing was found. An
    // empty problem keeps the message, and an empty message stays empty.
    const std::vector<Case> cases{
        {kQ7NotRunning, problem, problem},
        {kNoMdiClient, problem, problem},
        {kQ7NotRunning, "", kQ7NotRunning},
        {"", problem, ""}, // a patient was found: the pass is fine as it is
    };
    for (const Case& c : cases) {
        TrackingResult r;
        r.message = c.message;
        ExplainByDesktopProblem(r, c.problem);
        EXPECT_EQ(r.message, c.shown);
    }
}

} // namespace
