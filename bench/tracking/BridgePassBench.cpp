// One tracking pass from Linux against q7sim.exe under Wine, through the
// desktop bridge (q7bridge.exe) and the composite desktop the floater uses,
// on the same busy desktop as bench_tracking. bench_tracking_win32.exe runs
// the same pass inside Wine with the Win32 desktop layer; run-bridge.sh runs
// both. "cpu_per_pass" is this process's CPU time per pass, the floater's
// share; the bridge's own time is in the wall time.

#include "BusyDesktop.h"

#include "app/core/Tracking.h"
#include "platform/bridge/BridgeDesktop.h"
#include "platform/bridge/CompositeDesktop.h"
#include "platform/x11/X11Desktop.h"
#include "tools/q7sim/Q7SimProcess.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sys/resource.h>

namespace {

std::string display()
{
    for (const char* name : {"TQ7_TEST_DISPLAY", "DISPLAY"})
        if (const char* v = std::getenv(name); v && *v)
            return v;
    return {};
}

std::string win32Build()
{
    const char* dir = std::getenv("TQ7_WIN32_BUILD_DIR");
    return dir && *dir ? dir : TQ7_WIN32_BUILD;
}

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class NoLookup : public app::PatientLookup {
public:
    void LookupPatient(const std::string&, bool) override {}
};

platform::Desktop* g_desktop = nullptr;

void BM_PassThroughBridge(benchmark::State& st)
{
    const app::TrackingOptions options;
    app::TrackingState state;
    NoLookup lookup;
    app::NoCaptionReader captions;
    app::ClinicWindowTracker tracker(*g_desktop, state, lookup, captions);
    if (tracker.Timer3Timer(options).candidates != std::vector<std::string>{"19121212-1212"}) {
        st.SkipWithError("the pass does not see q7sim.exe's patient");
        return;
    }
    const double cpuBefore = processCpuSeconds();
    for (auto _ : st)
        benchmark::DoNotOptimize(tracker.Timer3Timer(options));
    st.counters["cpu_per_pass_us"] =
        (processCpuSeconds() - cpuBefore) * 1e6 / static_cast<double>(st.iterations());
}

BENCHMARK(BM_PassThroughBridge)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    const std::string name = display();
    if (name.empty()) {
        std::cerr << "No X display: set TQ7_TEST_DISPLAY or DISPLAY.\n";
        return 1;
    }
    const std::string launcher = std::string(TQ7_SOURCE_DIR) + "/scripts/wine-run.sh";
    platform::X11Desktop x11(name.c_str());
    if (!x11.ok()) {
        std::cerr << "Cannot open display " << name << "\n";
        return 1;
    }
    platform::BridgeSettings settings;
    settings.command = {launcher, win32Build() + "/tools/q7bridge/q7bridge.exe"};
    platform::BridgeDesktop bridge(settings);
    platform::CompositeDesktop desktop(x11, bridge);
    if (!bridge.waitUntilReady(std::chrono::seconds(120))) {
        std::cerr << "The bridge did not start: " << bridge.problem() << "\n";
        return 1;
    }
    q7sim::Q7SimProcess sim(std::vector<std::string>{launcher, win32Build() + "/tools/q7sim/q7sim.exe"});
    sim.send(bench::busyDesktop());
    if (!sim.sync()) {
        std::cerr << "q7sim.exe did not build the desktop\n";
        return 1;
    }
    g_desktop = &desktop;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
