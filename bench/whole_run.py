#!/usr/bin/env python3
"""The whole terminal run (all cases, standard error to a file) against a
statically linked hello-world, measured in pairs.

    bench/whole_run.py [--markdown] [quor_test] [hello_static] [pairs]

Runs the two programs in turn, A B A B ..., `pairs` times each (default 40,
after one pair for warming up), all on one CPU, so that both sides of a pair
meet the same load. For each pair it takes the ratio of the CPU times (user +
system, the kernel's accounting of the child, wait4) and of the wall times,
and prints the median of those ratios with their quartiles and extremes.
Exits 1 when quor_test fails, and 2 when the CPU-time goal (at most 1.5)
fails beyond the spread (the lower quartile above it; "holds" when the upper
quartile is at or below it, "open" otherwise). --markdown prints the row of
the README's table of figures instead.
"""
import os
import statistics
import sys
import tempfile
import time

GOAL = 1.5


def run(argv, stderr_fd):
    """(CPU seconds, wall seconds) of one run."""
    # posix_spawn, not fork: a forked copy of this interpreter would bill its
    # own start-up to the child. An empty environment for both programs.
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0), (os.POSIX_SPAWN_DUP2, stderr_fd, 2)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, {}, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} ended with status {os.waitstatus_to_exitcode(status)}")
    return usage.ru_utime + usage.ru_stime, wall


def quartiles(ratios):
    return statistics.quantiles(ratios, n=4, method="inclusive")


def summary(ratios):
    q1, median, q3 = quartiles(ratios)
    return f"{median:5.2f}  (quartiles {q1:.2f}-{q3:.2f}, min-max {min(ratios):.2f}-{max(ratios):.2f})"


def main():
    markdown = "--markdown" in sys.argv
    args = [a for a in sys.argv[1:] if a != "--markdown"]
    quor_test = args[0] if len(args) > 0 else "build/bench/quor_test"
    hello = args[1] if len(args) > 1 else "build/bench/hello_static"
    pairs = int(args[2]) if len(args) > 2 else 40
    # One CPU for this process and, inherited, for every child.
    cpu = max(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cpu})
    cpu_ratios, wall_ratios, quor_cpu, hello_cpu = [], [], [], []
    with tempfile.TemporaryFile() as report:
        for i in range(pairs + 1):
            report.seek(0)
            report.truncate()
            q = run([quor_test], report.fileno())
            h = run([hello], report.fileno())
            if i == 0:
                continue  # warming up: page cache, branch predictors
            quor_cpu.append(q[0])
            hello_cpu.append(h[0])
            cpu_ratios.append(q[0] / h[0])
            wall_ratios.append(q[1] / h[1])
    load = open("/proc/loadavg").read().split()[:3]
    q1, median, q3 = quartiles(cpu_ratios)
    verdict = "holds" if q3 <= GOAL else "ABOVE" if q1 > GOAL else "open"
    if markdown:
        print(f"| whole terminal run, quor_test / static hello-world (CPU time, median of {pairs} pairs) | "
              f"{median:.2f} ({q1:.2f}–{q3:.2f}, quartiles) | <= {GOAL} | {verdict} | {load[0]} | `bench/whole_run.py` |")
    else:
        print(f"{pairs} pairs on CPU {cpu}, load {' '.join(load)}; quor_test {statistics.median(quor_cpu) * 1e6:.0f} us "
              f"CPU, static hello-world {statistics.median(hello_cpu) * 1e6:.0f} us (medians)")
        print(f"  CPU time ratio, median of pairs   {summary(cpu_ratios)}   goal <= {GOAL}: {verdict}")
        # Pinned to one CPU shared with other work, the wall time waits for it.
        print(f"  wall time ratio, median of pairs  {summary(wall_ratios)}   (meaningful on an idle machine)")
    if verdict == "ABOVE":
        sys.exit(2)

if __name__ == "__main__":
    main()
