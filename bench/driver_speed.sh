#!/usr/bin/env bash
# One command for the client's speed goals: builds the benchmark preset, runs
# driver_bench with repetitions and prints the median ratios.
#   per case:    quor_driver -j1 --repeat 400 over quor_test / one run_test round trip   (goal <= 1.5)
#   parallelism: 64 cases of 20 ms CPU, -j2 / -j1                                         (goal <= 0.6)
# Usage: bench/driver_speed.sh [repetitions]   (default 9)
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${1:-9}
cmake --preset bench >/dev/null
cmake --build --preset bench --target driver_bench >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Repetitions interleaved at random, so that a burst of load on a shared
# machine falls on both sides of a ratio alike.
build/bench/driver_bench --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json
echo "load: $(uptime)"
python3 - "$out" <<'PY'
import json, sys
rows = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
def med(name, key="real_time"):
    row = rows[name + "_median"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[row.get("time_unit", "ns")]
    return row[key] if key != "real_time" else row[key] * scale
direct = med("BM_RunTestRoundTrip/real_time", "per_case")
driver = med("BM_DriverPerCase/real_time", "per_case")
start = med("BM_DriverStartUp/real_time")
j1 = med("BM_DriverCpuFixture/1/iterations:3/real_time")
j2 = med("BM_DriverCpuFixture/2/iterations:3/real_time")
print(f"per case: driver {driver * 1e6:.2f} us, direct round trip {direct * 1e6:.2f} us, ratio {driver / direct:.2f} (goal <= 1.5)")
net = (driver * 20000 - start) / 19999
print(f"          start-up {start * 1e3:.2f} ms; net of it {net * 1e6:.2f} us per case, ratio {net / direct:.2f}")
print(f"parallel: -j1 {j1:.3f} s, -j2 {j2:.3f} s, ratio {j2 / j1:.2f} (goal <= 0.6)")
PY
