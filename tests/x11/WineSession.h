#pragma once
// What the Linux tests of Windows programs under Wine need: the Windows build,
// the launcher, and why a test cannot run here (empty when it can).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace wine_session {

inline std::string win32Build()
{
    const char* dir = std::getenv("TQ7_WIN32_BUILD_DIR");
    return dir && *dir ? dir : TQ7_WIN32_BUILD;
}

inline std::string launcher()
{
    return std::string(TQ7_SOURCE_DIR) + "/scripts/wine-run.sh";
}

// The path of a program of the Windows build, e.g. "tools/q7sim/q7sim.exe".
inline std::string program(const std::string& relative)
{
    return win32Build() + "/" + relative;
}

// Why the tests cannot run: no display, no Wine, or a program of the
// Windows build missing. Empty when they can.
inline std::string whyNot(const std::vector<std::string>& programs)
{
    const char* display = std::getenv("TQ7_TEST_DISPLAY");
    if (!display || !*display)
        return "TQ7_TEST_DISPLAY is not set";
    const char* wine = std::getenv("TQ7_WINE");
    if (!std::filesystem::is_regular_file(wine && *wine ? wine : "/usr/lib/wine/wine64"))
        return "Wine is not installed";
    for (const std::string& p : programs)
        if (!std::filesystem::is_regular_file(program(p)))
            return "the Windows build (" + win32Build() + ") has no " + p;
    return {};
}

} // namespace wine_session
