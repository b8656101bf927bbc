#!/usr/bin/python3
"""Sweeps the gravitational constant G over 32 worlds on Dask and plots each
world's contacts over time (docs/ensemble_contacts.png).

Every world is the same sun and swarm of 300 light bodies (the same seed);
only G differs. The worlds run on a local cluster of processes, or on the
Dask scheduler given by --scheduler (or serially with --scheduler serial),
with the same result every way: each run's digest is printed.

    PYTHONPATH=build/default/python /usr/bin/python3 python/examples/sweep_g.py docs/ensemble_contacts.png
"""

import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.colors import LogNorm  # noqa: E402

from quor.ensemble import Scenario, sweep  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("picture", help="the PNG file to write")
    parser.add_argument("--scheduler", help='a Dask scheduler\'s address, or "serial" (default: a local cluster)')
    parser.add_argument("--workers", type=int, help="processes of the local cluster (default: one per CPU)")
    parser.add_argument("--worlds", type=int, default=32)
    args = parser.parse_args()

    gs = np.geomspace(1e-5, 3e-4, args.worlds)
    scenarios = [Scenario(G=g, seed=7, n_bodies=300, contact_threshold=0.08, dt=0.01, steps=2000, record_every=20)
                 for g in gs]
    summaries = sweep(scenarios, scheduler=args.scheduler, n_workers=args.workers)
    for summary in summaries:
        print(f"G={summary.scenario.G:.3e}  contacts at the end {summary.contacts[-1]:3d}  digest {summary.digest}")

    figure, axes = plt.subplots(figsize=(8, 4.5), layout="constrained")
    colours = plt.get_cmap("viridis")
    norm = LogNorm(gs[0], gs[-1])
    for summary in summaries:
        axes.plot(summary.times, summary.contacts, color=colours(norm(summary.scenario.G)), linewidth=1)
    figure.colorbar(plt.cm.ScalarMappable(norm=norm, cmap=colours), ax=axes, label="G")
    axes.set_xlabel("time")
    axes.set_ylabel("pairs in contact")
    axes.set_title(f"A sun and 300 light bodies on S³, {args.worlds} worlds from G = 1e-5 to 3e-4")
    figure.savefig(args.picture, dpi=100, metadata={"Software": None})


if __name__ == "__main__":
    main()
