#pragma once
// Where the floater finds Windows programs that run under Wine on this
// workstation: the bridge into the Wine session, from the settings (section
// "Wine"). Off unless "Bridge" is set.

#include "Tracking.h"

#include <string>
#include <vector>

namespace app {

inline constexpr const char* kWineSection = "Wine";

struct WineBridgeOptions {
    bool enabled = false;
    // The program that runs Windows programs ("wine", or a full path).
    std::string launcher = "wine";
    // WINEPREFIX of the session Q7 runs in; empty: the user's default.
    std::string prefix;
    // q7bridge.exe; by default beside the floater's program.
    std::string program;

    // The bridge's command line: the launcher and the program.
    std::vector<std::string> command() const { return {launcher, program}; }
};

// "Bridge" is on for "1" or "-1" (the settings' true); "Launcher", "Prefix"
// and "BridgeProgram" fall back to their defaults when absent or empty.
WineBridgeOptions ReadWineBridgeOptions(const SettingsReader& settings, const std::string& programDir);

// A pass that found no patient while the bridge has a problem says the
// problem instead: Q7 may well run, in the session the floater cannot see.
void ExplainByDesktopProblem(TrackingResult& result, const std::string& problem);

} // namespace app
