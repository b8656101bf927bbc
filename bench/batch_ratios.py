#!/usr/bin/env python3
"""Runs batch_bench once, with interleaved repetitions, and prints each batch
target's time against the scalar loop and the peer, from the medians of that
one run, with the spread (smallest and largest repetition over the median).

    bench/batch_ratios.py [path/to/batch_bench] [repetitions]

The bit checks run first inside the binary (every target against the scalar
operations), and a mismatch fails this script too.
"""
import json
import os
import subprocess
import sys

# Upper bounds on batch time / other time, by target; the thread row is a
# lower bound on the speed-up.
INTEGRATE_LIMITS = {"avx2": 0.4, "sse2": 0.7, "neon": 0.7}
ELEMENT_LIMIT = {"0": 0.9, "1": 0.4}  # by portable_math: default, portable
THREADS_GOAL = 1.8


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/bench/batch_bench"
    repetitions = sys.argv[2] if len(sys.argv) > 2 else "9"
    print(f"load: {' '.join(open('/proc/loadavg').read().split()[:3])}, cores: {os.cpu_count()}")
    run = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_repetitions={repetitions}",
                          "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.2"],
                         stdout=subprocess.PIPE, check=False)
    if run.returncode != 0:
        sys.exit(f"{binary} failed with status {run.returncode}")
    report = json.loads(run.stdout)
    portable = report["context"].get("portable_math", "0")
    # CPU time on one thread (a loaded machine stretches the wall clock, not
    # the CPU time), wall-clock time where two threads run.
    runs = {}  # "operation/implementation" -> [times]
    real = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "iteration":
            name = b["run_name"].replace("/real_time", "")
            runs.setdefault(name, []).append(b["cpu_time"])
            real.setdefault(name, []).append(b["real_time"])
    median = {name: sorted(t)[len(t) // 2] for name, t in runs.items()}
    median_real = {name: sorted(t)[len(t) // 2] for name, t in real.items()}

    def spread(name):
        t = real[name] if name.endswith("threads") else runs[name]
        m = sorted(t)[len(t) // 2]
        return f"[{min(t) / m:.2f}, {max(t) / m:.2f}]"

    failed = 0

    def row(label, ratio, limit, above, name):
        nonlocal failed
        bad = ratio < limit if above else ratio > limit
        failed += bad
        sign = ">=" if above else "<="
        print(f"{label:<52} {ratio:6.3f}  (goal {sign} {limit})  spread {spread(name)}{'  MISSED' if bad else ''}")

    print(f"portable math: {'yes' if portable == '1' else 'no'}; times are medians of {repetitions}")
    for name in sorted(median):
        print(f"  {name:<44} {median[name]:10.2f} ms CPU {median_real[name]:10.2f} ms wall")
    for target, limit in INTEGRATE_LIMITS.items():
        name = f"rk4IntegrateBatch/{target}"
        if name not in median:
            continue
        for other in ("Odeint", "rk4Integrate"):
            row(f"rk4IntegrateBatch {target} / {other}", median[name] / median[f"rk4IntegrateBatch/{other}"], limit,
                False, name)
        two = f"{name}-2threads"
        row(f"rk4IntegrateBatch {target}, 1 thread / 2 threads (wall clock)", median_real[name] / median_real[two],
            THREADS_GOAL, True, two)
    for op in ("fsDistanceBatch", "logMapBatch"):
        for target in ("sse2", "avx2", "neon"):
            name = f"{op}/{target}"
            if name in median:
                row(f"{op} {target} / scalar loop", median[name] / median[f"{op}/loop"], ELEMENT_LIMIT[portable],
                    False, name)
    for target in ("sse2", "avx2", "neon"):
        name = f"normalizeDetBatch/{target}"
        if name in median:
            print(f"{'normalizeDetBatch ' + target + ' / scalar loop':<52} {median[name] / median['normalizeDetBatch/loop']:6.3f}"
                  f"  (no goal)  spread {spread(name)}")
    print(f"\n{failed} ratio(s) miss their goal")


if __name__ == "__main__":
    main()
