#!/bin/bash
# Runs bench_effects, the matching libvips command-line operations and the
# matching OpenCV calls (Python cv2, one thread) on the same 12-megapixel
# 24-bit image and prints megapixels per second and the ratios of our CPU time
# to each peer's and to the faster of the two, per operation.
# Usage: bench/effects/effects_vs_vips.sh [build-dir]   (VIPS_CONCURRENCY is passed on to vips)
set -euo pipefail
build=${1:-build}
bench="$build/bench/effects/bench_effects"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
megapixels=12

"$bench" --write-image="$work/in.ppm"
vips copy "$work/in.ppm" "$work/in.v"
printf '3 3 16 0\n1 2 1\n2 4 2\n1 2 1\n' > "$work/k3.mat"
printf '5 5 64 0\n0 1 2 1 0\n1 4 6 4 1\n2 6 8 6 2\n1 4 6 4 1\n0 1 2 1 0\n' > "$work/k5.mat"
printf '3 3 9 0\n1 1 1\n1 1 1\n1 1 1\n' > "$work/k3avg.mat"
printf '7 7 256 0\n1 2 3 4 3 2 1\n2 4 6 8 6 4 2\n3 6 9 12 9 6 3\n4 8 12 16 12 8 4\n3 6 9 12 9 6 3\n2 4 6 8 6 4 2\n1 2 3 4 3 2 1\n' > "$work/k7bart.mat"
printf '7 7 999 0\n1 4 8 10 8 4 1\n4 12 25 29 25 12 4\n8 25 49 58 49 25 8\n10 29 58 67 58 29 10\n8 25 49 58 49 25 8\n4 12 25 29 25 12 4\n1 4 8 10 8 4 1\n' > "$work/k7.mat"

# Best of three runs of one vips command: "wall cpu" seconds (cpu = user + system).
vips_seconds() {
  local best_wall="" best_cpu=""
  for _ in 1 2 3; do
    local out wall cpu
    out=$( { TIMEFORMAT='%R %U %S'; time vips "$@" >/dev/null; } 2>&1 )
    wall=$(awk '{ print $1 }' <<<"$out")
    cpu=$(awk '{ print $2 + $3 }' <<<"$out")
    if [ -z "$best_wall" ] || awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then best_wall=$wall; fi
    if [ -z "$best_cpu" ] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then best_cpu=$cpu; fi
  done
  echo "$best_wall $best_cpu"
}

# Ours: the best of three repetitions, each the mean CPU time of the calls in
# a second (the peers below: the best of three single calls).
declare -A ours_cpu
while IFS=, read -r name _ _ cpu _; do
  if [ -z "${ours_cpu[$name]:-}" ] || awk -v a="$cpu" -v b="${ours_cpu[$name]}" 'BEGIN { exit !(a < b) }'; then
    ours_cpu[$name]=$cpu
  fi
done < <("$bench" --benchmark_format=csv --benchmark_min_time=1 --benchmark_repetitions=3 2>/dev/null |
         grep -E '^"?[A-Za-z0-9]+"?,' | tr -d '"')

declare -A vipscmd=(
  [Filter3x3]="conv $work/in.v $work/out.v $work/k3.mat --precision integer"
  [Filter3x3Average]="conv $work/in.v $work/out.v $work/k3avg.mat --precision integer"
  [Filter7x7Bartlett]="conv $work/in.v $work/out.v $work/k7bart.mat --precision integer"
  [Filter5x5]="conv $work/in.v $work/out.v $work/k5.mat --precision integer"
  [Filter7x7]="conv $work/in.v $work/out.v $work/k7.mat --precision integer"
  [Median3x3]="rank $work/in.v $work/out.v 3 3 4"
  [ResampleLanczos3Half]="resize $work/in.v $work/out.v 0.5 --kernel lanczos3"
  [Rotate30]="rotate $work/in.v $work/out.v 30"
)

# vips start-up, loading and writing a 12-megapixel result, taken off every vips figure.
read -r base1_wall base1_cpu < <(VIPS_CONCURRENCY=1 vips_seconds copy "$work/in.v" "$work/out.v")
read -r base_wall _ < <(vips_seconds copy "$work/in.v" "$work/out.v")

# OpenCV, one thread: best CPU time of three calls per operation, the image
# loaded once outside the timing. Same kernels as ours; where OpenCV has a
# dedicated call for the same definition it is used (GaussianBlur for 1 2 1,
# blur for the box, sepFilter2D for Bartlett, medianBlur). Resize has no
# Lanczos-3, so Lanczos-4 (8 x 8 taps against our 6 x 6) stands in.
declare -A cv_cpu
while read -r name cpu; do
  cv_cpu[$name]=$cpu
done < <(/usr/bin/python3 - "$work/in.ppm" <<'PY'
import sys, time, math
import numpy as np
import cv2
cv2.setNumThreads(1)
img = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR)
h, w = img.shape[:2]
k5 = np.array([[0,1,2,1,0],[1,4,6,4,1],[2,6,8,6,2],[1,4,6,4,1],[0,1,2,1,0]], np.float32) / 64
g7 = [1, 4, 8, 10, 8, 4, 1, 4, 12, 25, 29, 25, 12, 4, 8, 25, 49, 58, 49, 25, 8, 10, 29, 58, 67, 58, 29, 10,
      8, 25, 49, 58, 49, 25, 8, 4, 12, 25, 29, 25, 12, 4, 1, 4, 8, 10, 8, 4, 1]
k7 = np.array(g7, np.float32).reshape(7, 7) / 999
bart = np.array([1, 2, 3, 4, 3, 2, 1], np.float32) / 16
a = 30.0
c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
ow, oh = int(math.ceil(w * c + h * s)), int(math.ceil(w * s + h * c))
rot = cv2.getRotationMatrix2D((w / 2, h / 2), -a, 1.0)
rot[0, 2] += ow / 2 - w / 2
rot[1, 2] += oh / 2 - h / 2
ops = {
    "Filter3x3": lambda: cv2.GaussianBlur(img, (3, 3), 0, borderType=cv2.BORDER_REFLECT_101),
    "Filter3x3Average": lambda: cv2.blur(img, (3, 3), borderType=cv2.BORDER_REFLECT_101),
    "Filter5x5": lambda: cv2.filter2D(img, -1, k5, borderType=cv2.BORDER_REFLECT_101),
    "Filter7x7": lambda: cv2.filter2D(img, -1, k7, borderType=cv2.BORDER_REFLECT_101),
    "Filter7x7Bartlett": lambda: cv2.sepFilter2D(img, -1, bart, bart, borderType=cv2.BORDER_REFLECT_101),
    "Median3x3": lambda: cv2.medianBlur(img, 3),
    "ResampleLanczos3Half": lambda: cv2.resize(img, (w // 2, h // 2), interpolation=cv2.INTER_LANCZOS4),
    "Rotate30": lambda: cv2.warpAffine(img, rot, (ow, oh), flags=cv2.INTER_NEAREST),
}
for name, op in ops.items():
    best = None
    for _ in range(3):
        t = time.process_time()
        op()
        t = time.process_time() - t
        best = t if best is None else min(best, t)
    print(name, best)
PY
)

echo "Ours: CPU time per call (single thread), best of 3 one-second means. vips: best of 3, start-up and I/O of 'vips copy' subtracted."
echo "OpenCV: best CPU time of 3 calls, cv2.setNumThreads(1)."
echo "Ratios = our time / peer time (below 1: we are faster); 'best' is against the faster peer."
printf '%-22s %9s %9s %9s %8s %8s %8s %9s\n' operation "ours MP/s" "vips MP/s" "cv MP/s" "/vips" "/cv" "/best" "vips 2-thr"
for op in Filter3x3 Filter3x3Average Filter5x5 Filter7x7 Filter7x7Bartlett Median3x3 ResampleLanczos3Half Rotate30; do
  # shellcheck disable=SC2086
  read -r _ v1_cpu < <(VIPS_CONCURRENCY=1 vips_seconds ${vipscmd[$op]})
  # shellcheck disable=SC2086
  read -r v_wall _ < <(vips_seconds ${vipscmd[$op]})
  awk -v op="$op" -v ms="${ours_cpu[$op]}" -v mp="$megapixels" -v cv="${cv_cpu[$op]}" \
      -v v1="$v1_cpu" -v b1="$base1_cpu" -v v2="$v_wall" -v b2="$base_wall" \
    'BEGIN { o = ms / 1000; v1 -= b1; v2 -= b2; best = cv < v1 ? cv : v1;
             printf "%-22s %9.1f %9.1f %9.1f %8.2f %8.2f %8.2f %9.2f\n", op, mp / o, mp / v1, mp / cv, o / v1, o / cv, o / best, o / v2 }'
done
