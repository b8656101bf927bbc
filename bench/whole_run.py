#!/usr/bin/env python3
"""The CPU time of the whole terminal run (all cases, standard error to a
file) against a statically linked hello-world, measured in pairs.

    bench/whole_run.py [quor_test] [hello_static] [pairs]

Runs the two programs alternately, `pairs` times each (default 40), and takes
each run's user + system time from the kernel's accounting of the child
(wait4). Prints the medians and their ratio. Fails when quor_test fails.
"""
import os
import statistics
import sys
import tempfile


def cpu_seconds(argv, stderr_fd):
    # posix_spawn, not fork: a forked copy of this interpreter would bill its
    # own start-up to the child.
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0), (os.POSIX_SPAWN_DUP2, stderr_fd, 2)]
    pid = os.posix_spawn(argv[0], argv, {}, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} ended with status {os.waitstatus_to_exitcode(status)}")
    return usage.ru_utime + usage.ru_stime


def main():
    quor_test = sys.argv[1] if len(sys.argv) > 1 else "build/bench/quor_test"
    hello = sys.argv[2] if len(sys.argv) > 2 else "build/bench/hello_static"
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    quor_times, hello_times = [], []
    with tempfile.TemporaryFile() as report:
        for _ in range(pairs):
            report.seek(0)
            report.truncate()
            quor_times.append(cpu_seconds([quor_test], report.fileno()))
            hello_times.append(cpu_seconds([hello], report.fileno()))
    q = statistics.median(quor_times)
    h = statistics.median(hello_times)
    print(f"{pairs} pairs, CPU time (user + system), median:")
    print(f"  quor_test terminal run  {q * 1e6:8.0f} us")
    print(f"  static hello-world      {h * 1e6:8.0f} us")
    print(f"  ratio                   {q / h:8.2f}")


if __name__ == "__main__":
    main()
