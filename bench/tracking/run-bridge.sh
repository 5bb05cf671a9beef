#!/usr/bin/env bash
# The tracking pass against q7sim.exe under Wine: inside Wine with the Win32
# desktop layer, then from Linux through the bridge. Needs Wine and both
# builds (build, build-win32); starts an Xvfb of its own when no display is
# given in TQ7_TEST_DISPLAY. Extra arguments go to the Linux benchmark.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build="${TQ7_BUILD_DIR:-$top/build}"
win32_build="${TQ7_WIN32_BUILD_DIR:-$top/build-win32}"
cmake --build "$build" --target bench_tracking_bridge
cmake --build "$win32_build" --target bench_tracking_win32 q7sim q7bridge
if [ -z "${TQ7_TEST_DISPLAY:-}" ]; then
  # shellcheck source=scripts/services.sh
  source "$top/scripts/services.sh"
  trap stop_services EXIT
  start_xvfb
fi
echo "Inside Wine (Win32 desktop layer):"
"$top/scripts/wine-run.sh" "$win32_build/bench/win32/bench_tracking_win32.exe" 500
echo "From Linux through the bridge:"
TQ7_WIN32_BUILD_DIR="$win32_build" "$build/bench/tracking/bench_tracking_bridge" "$@"
