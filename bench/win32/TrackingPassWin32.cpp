// One tracking pass inside Windows (or Wine) with the Win32 desktop layer,
// against q7sim.exe on the busy desktop of bench_tracking: the yardstick for
// the same pass from Linux through the Wine bridge (bench_tracking_bridge).
// Prints the median and mean wall time and the CPU time per pass.
// Usage: bench_tracking_win32 [PASSES]

#include "../tracking/BusyDesktop.h"

#include "app/core/Tracking.h"
#include "platform/win32/Win32Desktop.h"
#include "tools/q7sim/Q7SimProcess.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The build's Unix path as Wine sees it.
std::string windowsPath(std::string path)
{
    if (!path.empty() && path.front() == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
}

double seconds(const FILETIME& t)
{
    return double((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
}

double processCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return seconds(kernel) + seconds(user);
}

class NoLookup : public app::PatientLookup {
public:
    void LookupPatient(const std::string&, bool) override {}
};

} // namespace

int main(int argc, char** argv)
{
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    q7sim::Q7SimProcess sim(windowsPath(TQ7_Q7SIM), "");
    sim.send(bench::busyDesktop());
    if (!sim.sync()) {
        std::fprintf(stderr, "q7sim.exe did not build the desktop\n");
        return 1;
    }
    platform::Win32Desktop desktop;
    const app::TrackingOptions options;
    app::TrackingState state;
    NoLookup lookup;
    app::NoCaptionReader captions;
    app::ClinicWindowTracker tracker(desktop, state, lookup, captions);
    if (tracker.Timer3Timer(options).candidates != std::vector<std::string>{"19121212-1212"}) {
        std::fprintf(stderr, "the pass does not see q7sim.exe's patient\n");
        return 1;
    }
    for (int i = 0; i < 20; ++i)
        tracker.Timer3Timer(options);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(passes));
    const double cpuBefore = processCpuSeconds();
    for (int i = 0; i < passes; ++i) {
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        tracker.Timer3Timer(options);
        QueryPerformanceCounter(&b);
        times.push_back(double(b.QuadPart - a.QuadPart) * 1e6 / double(frequency.QuadPart));
    }
    const double cpu = (processCpuSeconds() - cpuBefore) * 1e6 / passes;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    std::printf("passes=%d median_us=%.1f mean_us=%.1f cpu_per_pass_us=%.1f\n", passes,
                sorted[sorted.size() / 2], sum / passes, cpu);
    return 0;
}
