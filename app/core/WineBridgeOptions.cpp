/*
 * Builds the Wine bridge options from the "Wine" settings section, where an empty value counts as
 * absent.
 */
#include "WineBridgeOptions.h"

namespace app {

WineBridgeOptions ReadWineBridgeOptions(const SettingsReader& settings, const std::string& programDir)
{
    WineBridgeOptions o;
    const std::string on = settings.readOrDefault(kWineSection, "Bridge", "0");
    o.enabled = on == "1" || on == "-1";
    const auto text = [&](const char* name, const std::string& fallback) {
        const std::string v = settings.readOrDefault(kWineSection, name, "");
        return v.empty() ? fallback : v;
    };
    o.launcher = text("Launcher", o.launcher);
    o.prefix = text("Prefix", "");
    // The slash is added only when missing. "/opt/app" and "/opt/app/" both give
    // "/opt/app/q7bridge.exe", and an empty directory gives a bare "q7bridge.exe".
    std::string dir = programDir;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    o.program = text("BridgeProgram", dir + "q7bridge.exe");
    return o;
}

void ExplainByDesktopProblem(TrackingResult& result, const std::string& problem)
{
    if (!result.message.empty() && !problem.empty())
        result.message = problem;
}

} // namespace app
