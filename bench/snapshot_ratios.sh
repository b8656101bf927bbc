#!/usr/bin/env bash
# Runs the snapshot benchmarks once, with interleaved repetitions, and prints
# saving and loading against copying the same bytes and computing the digest,
# from the medians of that one run (and the spread of the repetitions, sd/mean):
#   bench/snapshot_ratios.sh build/bench/snapshot_bench [repetitions]
set -euo pipefail
bench=${1:?usage: snapshot_ratios.sh path/to/snapshot_bench [repetitions]}
repetitions=${2:-9}
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
"$bench" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only \
  --benchmark_enable_random_interleaving=true --benchmark_format=csv 2>/dev/null | awk -F, '
  $1 ~ /_(median|mean|stddev)"$/ {
    name = $1; gsub(/"/, "", name)
    kind = name; sub(/.*_/, "", kind); sub(/_(median|mean|stddev)$/, "", name)
    scale = ($5 == "ms") ? 1e3 : ($5 == "ns") ? 1e-3 : 1
    v[name, kind] = $3 * scale
  }
  END {
    for (n = 10000; n <= 100000; n *= 10) {
      base = "BM_CopyAndDigest/bodies:" n; save = "BM_Save/bodies:" n; load = "BM_Load/bodies:" n
      printf "%6d bodies: copy + digest %8.0f us (sd/mean %.2f)\n", n, v[base, "median"], v[base, "stddev"] / v[base, "mean"]
      printf "              save / (copy + digest) %.2f (save sd/mean %.2f)  (goal <= 2)\n", v[save, "median"] / v[base, "median"], v[save, "stddev"] / v[save, "mean"]
      printf "              load / (copy + digest) %.2f (load sd/mean %.2f)  (goal <= 2)\n", v[load, "median"] / v[base, "median"], v[load, "stddev"] / v[load, "mean"]
    }
  }'
