#!/usr/bin/env bash
# Runs the DICOM lookup benchmark against a dcmqrscp archive of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/services.sh
source "$top/scripts/services.sh"
build="${TQ7_BUILD_DIR:-$top/build}"
cmake --build "$build" --target dicom_lookup_bench -- -j1
trap stop_services EXIT
start_dcmqrscp
"$build/bench/lookup/dicom_lookup_bench" "$@"
