#!/usr/bin/env bash
# Runs the world benchmarks once, with repetitions, and prints the ratios
# that matter, from the medians of that one run:
#   bench/world_ratios.sh build/bench/world_bench [repetitions]
set -euo pipefail
bench=${1:?usage: world_ratios.sh path/to/world_bench [repetitions]}
repetitions=${2:-5}
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
# Repetitions interleaved, so that a burst of load on a shared machine hits
# every benchmark alike.
"$bench" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only \
  --benchmark_enable_random_interleaving=true --benchmark_format=csv 2>/dev/null | awk -F, '
  $1 ~ /_median"$/ {
    name = $1; gsub(/"|_median|\/real_time/, "", name)
    scale = ($5 == "ms") ? 1e6 : ($5 == "us") ? 1e3 : 1
    t[name] = $3 * scale
    printf "%-40s %14.0f ns\n", name, t[name]
  }
  END {
    plain = t["BM_PlainLoopStep"]; one = t["BM_WorldStep/threads:1"]; two = t["BM_WorldStep/threads:2"]
    small = t["BM_FindContacts/bodies:10000"]; large = t["BM_FindContacts/bodies:100000"]
    pairs = t["BM_AllPairsContacts/bodies:10000"]
    printf "world step, 1 thread / plain loop:            %.3f  (goal <= 1.05)\n", one / plain
    printf "world step, 1 thread / 2 threads:             %.3f  (goal >= 1.8 on 2 idle cores)\n", one / two
    printf "contacts, time per body 1e5 / 1e4:            %.3f  (goal <= 1.5)\n", (large / 1e5) / (small / 1e4)
    printf "contacts at 1e4, all pairs / world:           %.1f  (goal >= 20)\n", pairs / small
  }'
