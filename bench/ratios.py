#!/usr/bin/env python3
"""Runs library_bench and prints, for every operation, quor's time against its
same-order straight-line baseline and against the peer library.

    bench/ratios.py [path/to/library_bench] [extra benchmark flags...]

Benchmarks are named "operation/implementation[/argument]"; with
--benchmark_repetitions the medians are compared. The repetitions are
interleaved at random, so that a burst of load, or the state an earlier
benchmark leaves behind, falls on every side of a ratio alike. The bit checks
run first inside the binary, and a mismatch fails this script too.
"""
import json
import subprocess
import sys

# Upper bounds on quor's time divided by the other's, where the goal sets one.
LIMITS = {"baseline": 1.10, "glm": 1.05, "Eigen": 1.05, "Odeint": 1 / 1.5, "Odeint-vector": 1 / 1.5}


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/bench/library_bench"
    flags = sys.argv[2:] or ["--benchmark_repetitions=5", "--benchmark_min_time=0.2",
                             "--benchmark_enable_random_interleaving=true"]
    run = subprocess.run([binary, "--benchmark_format=json", "--benchmark_report_aggregates_only=true", *flags],
                         stdout=subprocess.PIPE, check=False)
    if run.returncode != 0:
        sys.exit(f"{binary} failed with status {run.returncode}")
    report = json.loads(run.stdout)

    times = {}  # (operation, argument) -> {implementation: ns}
    for b in report["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        parts = b["run_name"].split("/")
        operation, implementation, argument = parts[0], parts[1], "/".join(parts[2:])
        times.setdefault((operation, argument), {})[implementation] = b["cpu_time"]

    print(f"{'operation':<32} {'quor ns':>9} {'baseline':>9} {'ratio':>6}   {'peer':<7} {'ns':>9} {'ratio':>6}")
    failed = 0
    # Interleaved runs come out shuffled: one row per operation, by name, and
    # arguments in numeric order.
    for (operation, argument), row in sorted(times.items(), key=lambda k: (k[0][0], int(k[0][1] or 0))):
        name = operation + (f" ({argument})" if argument else "")
        quor = row["quor"]
        base = row.get("baseline")
        line = f"{name:<32} {quor:>9.1f} {base:>9.1f} {quor / base:>6.2f}"
        failed += quor / base > LIMITS["baseline"]
        for peer, ns in sorted(row.items()):
            if peer in ("quor", "baseline"):
                continue
            ratio = quor / ns
            failed += ratio > LIMITS[peer]
            line += f"   {peer:<7} {ns:>9.1f} {ratio:>6.2f}"
        print(line)
    limits = ", ".join(f"{k} {v:.2f}" for k, v in LIMITS.items())
    print(f"\n{failed} ratio(s) above the goal (quor/other at most: {limits})")


if __name__ == "__main__":
    main()
