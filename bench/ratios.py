#!/usr/bin/env python3
"""Runs one of quor's Google Benchmark binaries and prints, for each ratio
that matters, the ratio of the medians with its spread and its goal.

    bench/ratios.py [--markdown] [--repetitions N] [path/to/library_bench | world_bench | portable_math_bench]

(default build/bench/library_bench). How a figure is made, so that two runs
of the same command give the same verdict:
- an operation and what it is compared with are timed in the same
  iterations (bench/time_against.hpp: batches of independent calls on one
  side, then on the other, the median of the iterations' ratios), so that
  load that comes and goes falls on both; whole trajectories, steps of many
  bodies and the world are timed apart, as the ratio of medians;
- every repetition lasts at least --min-time seconds, and the repetitions
  of all benchmarks are interleaved at random;
- single-threaded comparisons run pinned to one CPU (the process and its
  children), multi-threaded ones in a run of their own, unpinned;
- the spread is the range of the ratios over the repetitions (of the k-th
  repetitions of the two sides, where they are timed apart).
Verdict per goal (an upper bound on the ratio): "holds" when the whole
spread is at or below it, "ABOVE" when the whole spread is above it, "open"
when the goal lies inside the spread. The exit status is 1 exactly when some
verdict is ABOVE, 2 when the benchmark itself failed (its bit checks
included).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

# The project's goals: the most quor's time may be, as a multiple of the
# other's.
#   library_bench: quor's inline hot paths against straight-line code in the
#     same evaluation order, at most 1.10, and against the peer libraries glm
#     and Eigen, at most 1.05 (the goals the benchmarks were written for,
#     commit 2284471). Boost.Odeint is shown without a goal: RK4 on a single
#     trajectory is a chain of dependent steps, and beating Odeint there is no
#     longer asked (the batched integrator carries that goal).
#   world_bench: the world's step on one thread against the plain loop, at most
#     1.05; on two threads at most 1/1.8 of one thread's time, on two idle
#     cores; contacts per body at 10^5 bodies at most 1.5 times those at 10^4;
#     the grid at most 1/20 of all pairs' time at 10^4 (the goals the world
#     was built to).
#   portable_math_bench: portable acos at most 2.5 times glibc's; the other
#     functions and the world step under the portable math are shown without
#     a goal.
# (operation or "*", ours, other): goal.
GOALS = {("*", "quor", "baseline"): 1.10, ("*", "quor", "glm"): 1.05, ("*", "quor", "Eigen"): 1.05,
         ("acos", "portable", "glibc"): 2.5}


def goal_of(operation, ours, other):
    return GOALS.get((operation, ours, other), GOALS.get(("*", ours, other)))


class Row:
    def __init__(self, label, numerator, denominator, goal=None, run=0):
        self.label, self.numerator, self.denominator, self.goal = label, numerator, denominator, goal
        self.run = run  # which of the suite's runs measured both sides


# Rows of the binaries whose benchmarks are not all named
# operation/implementation. Each run: (benchmark filter, pinned to one CPU).
# Benchmarks named operation/ours-vs-other time both sides themselves and
# give a row each.
SUITES = {
    "world_bench": {
        "runs": [("BM_PlainLoopStep|BM_WorldStep/threads:1|BM_FindContacts|BM_AllPairs", True),
                 ("BM_WorldStep", False)],
        "rows": [
            Row("world step, 1 thread / plain loop", "BM_WorldStep/threads:1", "BM_PlainLoopStep", 1.05),
            Row("world step, 2 threads / 1 thread (2 idle cores)", "BM_WorldStep/threads:2", "BM_WorldStep/threads:1",
                1 / 1.8, run=1),
            Row("contacts per body, 10^5 / 10^4", "BM_FindContacts/bodies:100000", "BM_FindContacts/bodies:10000", 1.5),
            Row("contacts at 10^4, grid / all pairs", "BM_FindContacts/bodies:10000", "BM_AllPairsContacts/bodies:10000",
                1 / 20),
        ],
    },
    "portable_math_bench": {
        "runs": [("", True)],
        "rows": [Row("step of 1,000 bodies, portable / glibc", "BM_ThousandBodiesStep_Portable",
                     "BM_ThousandBodiesStep_Libc")],
    },
}


def run_benchmark(binary, flt, pinned, repetitions, min_time):
    """{name: [time of repetition 0, 1, ...]} in ns (per item where the
    benchmark counts items; (quor ns, other ns, ratio) where it timed both
    sides), and the CPU it was pinned to."""
    flags = [f"--benchmark_repetitions={repetitions}", f"--benchmark_min_time={min_time}",
             "--benchmark_enable_random_interleaving=true", "--benchmark_format=json"]
    if flt:
        flags.append(f"--benchmark_filter={flt}")
    cpu = None
    affinity = os.sched_getaffinity(0)
    if pinned:
        cpu = max(affinity)
        os.sched_setaffinity(0, {cpu})
    try:
        run = subprocess.run([binary, *flags], stdout=subprocess.PIPE, check=False)
    finally:
        os.sched_setaffinity(0, affinity)
    if run.returncode != 0:
        print(f"{binary} failed with status {run.returncode}", file=sys.stderr)
        sys.exit(2)
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    times = {}
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"].removesuffix("/real_time")
        real = b["run_name"].endswith("/real_time")
        if "ratio" in b:  # both sides timed in the same iterations (bench/harness.hpp)
            times.setdefault(name, {})[b.get("repetition_index", 0)] = (b["ours_ns"], b["other_ns"], b["ratio"])
            continue
        if "items_per_second" in b:
            ns = 1e9 / b["items_per_second"]  # per item, on the benchmark's own clock
        else:
            ns = (b["real_time"] if real else b["cpu_time"]) * scale[b["time_unit"]]
        times.setdefault(name, {})[b.get("repetition_index", 0)] = ns
    return {name: [reps[k] for k in sorted(reps)] for name, reps in times.items()}, cpu


def named_rows(names):
    """operation/ours-vs-other: one benchmark timed both in the same
    iterations; operation/implementation[/argument] (timed apart): quor
    against every other implementation of the same operation and argument.
    By operation, argument in numeric order, the baseline first."""
    keyed = []
    groups = {}
    for name in names:
        parts = name.split("/")
        if len(parts) < 2:
            continue
        operation, implementation, argument = parts[0], parts[1], "/".join(parts[2:])
        if "-vs-" in implementation:
            ours, other = implementation.split("-vs-", 1)
            row = Row(f"{operation}, {ours} / {other}", name, None, goal_of(operation, ours, other))
            keyed.append(((operation, 0, other != "baseline", other), row))
            continue
        groups.setdefault((operation, argument), {})[implementation] = name
    for (operation, argument), impls in groups.items():
        label = operation + (f" ({argument})" if argument else "")
        for other in impls:
            if "quor" in impls and other != "quor":
                row = Row(f"{label}, quor / {other}", impls["quor"], impls[other], goal_of(operation, "quor", other))
                keyed.append(((operation, int(argument or 0), other != "baseline", other), row))
    return [row for _, row in sorted(keyed, key=lambda k: k[0])]


def measure(row, runs):
    """(quor ns, other ns, ratio, lowest and highest ratio) of a row: the
    medians over repetitions, and the range of the repetitions' ratios."""
    run = runs[row.run]
    if row.denominator is None:  # one benchmark timed both sides
        q, o, pairs = zip(*run[row.numerator])
        return statistics.median(q), statistics.median(o), statistics.median(pairs), min(pairs), max(pairs)
    q, o = run[row.numerator], run[row.denominator]
    pairs = [a / b for a, b in zip(q, o)]
    return statistics.median(q), statistics.median(o), statistics.median(q) / statistics.median(o), min(pairs), max(pairs)


def verdict(row, low, high):
    if row.goal is None:
        return ""
    return "holds" if high <= row.goal else "ABOVE" if low > row.goal else "open"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("binary", nargs="?", default="build/bench/library_bench")
    parser.add_argument("--repetitions", type=int, default=10)
    parser.add_argument("--min-time", type=float, default=0.1, help="seconds per repetition")
    parser.add_argument("--markdown", action="store_true", help="rows of the README's table of figures")
    args = parser.parse_args()

    suite = SUITES.get(os.path.basename(args.binary), {"runs": [("", True)], "rows": []})
    runs, cpus = [], set()
    for flt, pinned in suite["runs"]:
        measured, cpu = run_benchmark(args.binary, flt, pinned, args.repetitions, args.min_time)
        runs.append(measured)
        cpus.add("one CPU" if cpu is not None else "all CPUs")
    rows = named_rows(runs[0]) + suite["rows"]

    load = " ".join(open("/proc/loadavg").read().split()[:3])
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")), "?")
    command = f"bench/ratios.py {args.binary}"
    notes = sys.stderr if args.markdown else sys.stdout  # rows alone on standard output
    print(f"{os.path.basename(args.binary)}: {args.repetitions} interleaved repetitions, {' and '.join(sorted(cpus))}; "
          f"load {load}; {model}, {os.cpu_count()} CPUs", file=notes)
    if not args.markdown:
        print(f"{'ratio':<52} {'ns':>10} {'/ ns':>10} {'ratio':>6}  {'min-max':>13}  {'goal':>8}  verdict")
    missed = 0
    for row in rows:
        q, o, ratio, low, high = measure(row, runs)
        result = verdict(row, low, high)
        missed += result == "ABOVE"
        goal = "" if row.goal is None else f"<= {row.goal:.3g}"
        if args.markdown:
            print(f"| {row.label} | {ratio:.3g} ({low:.3g}–{high:.3g}) | {goal} | {result} | {load.split()[0]} | `{command}` |")
        else:
            print(f"{row.label:<52} {q:>10.1f} {o:>10.1f} {ratio:>6.3g}  {low:>6.3g}-{high:<6.3g}  {goal:>8}  {result}")
    print(f"\n{missed} goal(s) missed beyond the spread", file=notes)
    sys.exit(1 if missed else 0)


if __name__ == "__main__":
    main()
