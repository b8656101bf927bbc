#!/usr/bin/python3
"""The Python module's speed as ratios, each measured in this one process with
its baseline, repetitions interleaved; medians and the spread (min-max) of the
per-repetition ratios.

    PYTHONPATH=build/default/python /usr/bin/python3 python/bench/python_ratios.py \
        build/default/python/bench/quor_python_baseline.so [--sweep]

Goals: fs_distance and log_map on 10^6 pairs at most 1.2x the C++ call and at
least 3x faster than the numpy formula; a call on one point at most 3x
numpy.dot on two 4-vectors; World.step of 1,000 bodies at most 1.05x the C++
step; with --sweep, 16 worlds of about a second on a local cluster of 2
workers at least 1.8x faster than serially, with the same digests.
"""

import argparse
import ctypes
import multiprocessing
import os
import statistics
import time
from concurrent.futures import ProcessPoolExecutor

import numpy as np

import quor

c_double_p = ctypes.POINTER(ctypes.c_double)


def pointer(array):
    return array.ctypes.data_as(c_double_p)


def numpy_fs_distance(a, b):
    """Fubini-Study distance as pure-numpy geometry packages write it."""
    cos = np.abs(np.einsum("...i,...i->...", a, b)) / (np.linalg.norm(a, axis=-1) * np.linalg.norm(b, axis=-1))
    return np.arccos(np.clip(cos, 0.0, 1.0))


def numpy_log_map(p, q):
    d = numpy_fs_distance(p, q)[..., None]
    sin = np.sin(d)
    scale = np.divide(d, sin, out=np.zeros_like(d), where=np.abs(sin) >= 1e-15)
    return scale * (q - np.cos(d) * p)


def clock(function, calls=1):
    start = time.perf_counter_ns()
    for _ in range(calls):
        function()
    return (time.perf_counter_ns() - start) / calls


def interleaved(variants, repetitions, calls=1):
    """Times each variant once per repetition, in turn; returns the per-repetition times."""
    times = {name: [] for name in variants}
    for _ in range(repetitions):
        for name, function in variants.items():
            times[name].append(clock(function, calls))
    return times


def report(label, times, numerator, denominator, goal):
    ratios = [n / d for n, d in zip(times[numerator], times[denominator])]
    median = statistics.median(ratios)
    print(f"{label:<48} {median:6.3f}  ({min(ratios):.3f}-{max(ratios):.3f})" + (f"  goal {goal}" if goal else ""))


def pairs_benchmarks(lib, repetitions):
    rng = np.random.default_rng(7)
    n = 1_000_000
    a, b = rng.normal(size=(2, n, 4))
    out1, out4 = np.empty(n), np.empty((n, 4))
    assert np.array_equal(quor.fs_distance(a, b).view(np.uint64),
                          (lib.baseline_fs_distance(pointer(a), pointer(b), pointer(out1), n), out1)[1].view(np.uint64))
    into1, into4 = np.empty(n), np.empty((n, 4))
    # For the bound: no implementation with the library's bits is faster than
    # its calls to the math functions, here on these pairs' arguments (acos's
    # to within rounding).
    distances = quor.fs_distance(a, b)
    cosines = np.cos(distances)
    times = interleaved({
        "python": lambda: quor.fs_distance(a, b),
        "python out": lambda: quor.fs_distance(a, b, out=into1),
        "cpp": lambda: lib.baseline_fs_distance(pointer(a), pointer(b), pointer(out1), n),
        "numpy": lambda: numpy_fs_distance(a, b),
        "acos": lambda: lib.baseline_fs_distance_functions(pointer(cosines), pointer(out1), n),
    }, repetitions)
    report("fs_distance 10^6: quor / C++ call", times, "python", "cpp", "<= 1.2")
    report("  the same with out= (no new array)", times, "python out", "cpp", "<= 1.2")
    report("fs_distance 10^6: numpy formula / quor", times, "numpy", "python", ">= 3")
    report("  bound: numpy formula / the acos calls alone", times, "numpy", "acos", "")
    times = interleaved({
        "python": lambda: quor.log_map(a, b),
        "python out": lambda: quor.log_map(a, b, out=into4),
        "cpp": lambda: lib.baseline_log_map(pointer(a), pointer(b), pointer(out4), n),
        "numpy": lambda: numpy_log_map(a, b),
        "functions": lambda: lib.baseline_log_map_functions(pointer(cosines), pointer(distances), pointer(out1), n),
    }, repetitions)
    report("log_map 10^6: quor / C++ call", times, "python", "cpp", "<= 1.2")
    report("  the same with out= (no new array)", times, "python out", "cpp", "<= 1.2")
    report("log_map 10^6: numpy formula / quor", times, "numpy", "python", ">= 3")
    report("  bound: numpy formula / the acos, sin and cos calls alone", times, "numpy", "functions", "")


def single_point_benchmark(repetitions):
    a, b = np.array([0.1, 0.2, 0.3, 0.9]), np.array([0.3, -0.1, 0.5, 0.8])
    times = interleaved({"quor": lambda: quor.fs_distance(a, b), "dot": lambda: np.dot(a, b)}, repetitions, 20_000)
    report("fs_distance on one point / numpy.dot", times, "quor", "dot", "<= 3")
    times = interleaved({"quor": lambda: quor.log_map(a, b), "dot": lambda: np.dot(a, b)}, repetitions, 20_000)
    report("log_map on one point / numpy.dot", times, "quor", "dot", "<= 3")


def world_benchmark(lib, repetitions):
    rng = np.random.default_rng(3)
    n = 1000
    positions = rng.uniform(-1, 1, size=(n, 4))
    positions /= np.linalg.norm(positions, axis=1, keepdims=True)
    velocities = rng.uniform(-0.1, 0.1, size=(n, 4))
    masses = np.full(n, 1e-3)
    world = quor.World(G=1e-3)
    world.add_body([0, 0, 0, 1], mass=1.0, kind="static", attracts=True)
    world.add_bodies(positions, velocities, masses)
    handle = lib.baseline_world_new(1e-3, 1.0, pointer(positions), pointer(velocities), pointer(masses), n)
    steps = 50
    times = interleaved({
        "python": lambda: [world.step(0.001) for _ in range(steps)],
        "cpp": lambda: lib.baseline_world_step(handle, 0.001, steps),
    }, repetitions)
    cpp_positions = np.empty((n + 1, 4))
    lib.baseline_world_positions(handle, pointer(cpp_positions))
    assert np.array_equal(world.positions.view(np.uint64), cpp_positions.view(np.uint64))
    lib.baseline_world_free(handle)
    report("World.step, 1,000 bodies, one step a call / C++", times, "python", "cpp", "<= 1.05")


def sweep_benchmark(repetitions):
    from distributed import Client, LocalCluster

    from quor.ensemble import Scenario, run, sweep

    # About a second each on this machine, unloaded.
    scenarios = [Scenario(G=2e-5 * (1 + k), seed=k, n_bodies=1000, steps=4000, record_every=100) for k in range(16)]
    serial_times, cluster_times, started_times, pool_times = [], [], [], []
    # The machine's own bound: the same runs on a bare pool of 2 processes,
    # forked before Dask starts any thread here.
    pool = ProcessPoolExecutor(2, mp_context=multiprocessing.get_context("fork"))
    list(pool.map(time.sleep, [0.1, 0.1]))  # both processes up
    for _ in range(repetitions):
        start = time.perf_counter()
        list(pool.map(run, scenarios))
        pool_times.append(time.perf_counter() - start)
        start = time.perf_counter()
        serial = sweep(scenarios, scheduler="serial")
        serial_times.append(time.perf_counter() - start)
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
            with Client(cluster) as client:
                client.wait_for_workers(2)
                start = time.perf_counter()
                parallel = sweep(scenarios, scheduler=client)
                cluster_times.append(time.perf_counter() - start)
        start = time.perf_counter()
        sweep(scenarios, n_workers=2)
        started_times.append(time.perf_counter() - start)
        assert [r.digest for r in serial] == [r.digest for r in parallel]
    pool.shutdown()
    times = {"serial": serial_times, "cluster": cluster_times, "started": started_times, "pool": pool_times}
    print(f"serial sweep: median {statistics.median(serial_times):.2f} s for 16 worlds")
    report("16-world sweep: serial / local cluster of 2", times, "serial", "cluster", ">= 1.8")
    report("  the same, cluster start-up included", times, "serial", "started", "")
    report("  bound: serial / a bare pool of 2 processes", times, "serial", "pool", "")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("baseline", help="the library quor_python_baseline")
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--sweep", action="store_true", help="also time the 16-world sweep (about a minute per repetition)")
    parser.add_argument("--only", choices=["pairs", "point", "world", "sweep"], help="time this group alone")
    args = parser.parse_args()
    lib = ctypes.CDLL(os.path.abspath(args.baseline))
    lib.baseline_fs_distance.argtypes = [c_double_p, c_double_p, c_double_p, ctypes.c_size_t]
    lib.baseline_log_map.argtypes = [c_double_p, c_double_p, c_double_p, ctypes.c_size_t]
    lib.baseline_fs_distance_functions.argtypes = [c_double_p, c_double_p, ctypes.c_size_t]
    lib.baseline_log_map_functions.argtypes = [c_double_p, c_double_p, c_double_p, ctypes.c_size_t]
    lib.baseline_world_new.argtypes = [ctypes.c_double, ctypes.c_double, c_double_p, c_double_p, c_double_p, ctypes.c_size_t]
    lib.baseline_world_new.restype = ctypes.c_void_p
    lib.baseline_world_step.argtypes = [ctypes.c_void_p, ctypes.c_double, ctypes.c_int64]
    lib.baseline_world_positions.argtypes = [ctypes.c_void_p, c_double_p]
    lib.baseline_world_free.argtypes = [ctypes.c_void_p]
    print(f"load average {os.getloadavg()}; {args.repetitions} interleaved repetitions; median (min-max)")
    groups = {
        "pairs": lambda: pairs_benchmarks(lib, args.repetitions),
        "point": lambda: single_point_benchmark(args.repetitions),
        "world": lambda: world_benchmark(lib, args.repetitions),
        "sweep": lambda: sweep_benchmark(max(1, args.repetitions // 3)),
    }
    for name, group in groups.items():
        if args.only == name or (args.only is None and (name != "sweep" or args.sweep)):
            group()
    print(f"load average {os.getloadavg()}")


if __name__ == "__main__":
    main()
