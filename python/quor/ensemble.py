"""Ensembles of independent worlds: parameter sweeps and Monte Carlo runs on Dask.

Each run is a pure function from a :class:`Scenario` to a small
:class:`RunSummary` (contacts over time and the final world's digest), so Dask
may place it on any worker of any machine. :func:`sweep` runs a list of
scenarios on a local cluster of processes by default, on a Dask scheduler
given by its address, or serially in this process; the summaries, digests
included, are the same every way::

    from quor.ensemble import Scenario, sweep

    scenarios = [Scenario(G=g, seed=1) for g in (1e-3, 2e-3, 4e-3)]
    summaries = sweep(scenarios)                                  # local cluster
    summaries = sweep(scenarios, scheduler="tcp://head:8786")     # a real cluster
    summaries = sweep(scenarios, scheduler="serial")              # here, one by one
"""

from __future__ import annotations

import os
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, Any, Callable, Sequence, Union

import numpy as np

from ._quor import World

if TYPE_CHECKING:
    from distributed import Client


def sun_and_swarm(scenario: Scenario) -> World:
    """The default world: a fixed sun of mass 1 at (0, 0, 0, 1) that attracts,
    and scenario.n_bodies light bodies (mass 1e-3) placed and launched along
    their tangent spaces from uniform draws of numpy's PCG64 seeded with
    scenario.seed (uniform draws are exact, so the same seed gives the same
    world on every machine)."""
    world = World(G=scenario.G, damping=scenario.damping, contact_threshold=scenario.contact_threshold)
    world.add_body([0.0, 0.0, 0.0, 1.0], mass=1.0, kind="static", attracts=True)
    rng = np.random.Generator(np.random.PCG64(scenario.seed))
    positions = rng.uniform(-1.0, 1.0, size=(scenario.n_bodies, 4))
    positions /= np.linalg.norm(positions, axis=1, keepdims=True)
    velocities = rng.uniform(-0.2, 0.2, size=(scenario.n_bodies, 4))
    velocities -= np.sum(velocities * positions, axis=1, keepdims=True) * positions
    world.add_bodies(positions, velocities, masses=1e-3)
    return world


@dataclass(frozen=True)
class Scenario:
    """One run: how to build the world and how to step it.

    build(scenario) makes the world (default :func:`sun_and_swarm`, which reads
    G, damping, contact_threshold, n_bodies and seed); it must be a function a
    worker can import (module level, not a lambda) when the run goes to Dask.
    The world then takes `steps` steps of `dt`, and the number of pairs in
    contact is recorded after every `record_every` steps (and after the last).
    `params` carries anything else a custom build needs.
    """

    G: float = 1e-3
    damping: float = 0.0
    contact_threshold: float = 0.02
    n_bodies: int = 200
    seed: int = 0
    dt: float = 0.01
    steps: int = 1000
    record_every: int = 10
    threads: int = 1
    build: Callable[[Scenario], World] = sun_and_swarm
    params: tuple[tuple[str, Any], ...] = field(default=())


@dataclass(frozen=True)
class RunSummary:
    """What a run returns: its scenario, the times of the records, the number
    of contacts at each, and the digest of the world after the last step."""

    scenario: Scenario
    times: np.ndarray
    contacts: np.ndarray
    digest: str


def run(scenario: Scenario) -> RunSummary:
    """Builds the scenario's world, steps it and summarises it; a pure
    function of the scenario, with the same result wherever it runs."""
    if scenario.record_every < 1:
        raise ValueError(f"record_every {scenario.record_every}: expected 1 or more")
    world = scenario.build(scenario)
    world.threads = scenario.threads
    times, contacts = [], []
    done = 0
    while done < scenario.steps:
        chunk = min(scenario.record_every, scenario.steps - done)
        world.step(scenario.dt, steps=chunk)
        done += chunk
        times.append(done * scenario.dt)
        contacts.append(len(world.contacts))
    return RunSummary(scenario, np.array(times), np.array(contacts, dtype=np.int64), world.digest())


Scheduler = Union[None, str, "Client"]


def sweep(scenarios: Sequence[Scenario], scheduler: Scheduler = None, *, n_workers: int | None = None) -> list[RunSummary]:
    """Runs every scenario and returns the summaries in the same order.

    scheduler: None starts a local cluster of n_workers processes (default:
    one per CPU) with one thread each and stops it at the end; "serial" runs
    in this process, one after another; any other string is the address of a
    running Dask scheduler ("tcp://host:8786"); a distributed.Client is used
    as it is.
    """
    scenarios = list(scenarios)
    if scheduler == "serial":
        return [run(s) for s in scenarios]
    from distributed import Client, LocalCluster

    if isinstance(scheduler, Client):
        return _on(scheduler, scenarios)
    if isinstance(scheduler, str):
        with Client(scheduler) as client:
            return _on(client, scenarios)
    if scheduler is not None:
        raise TypeError(f"scheduler: expected None, 'serial', an address or a distributed.Client, got {type(scheduler).__name__}")
    workers = n_workers if n_workers is not None else os.cpu_count() or 1
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with Client(cluster) as client:
            return _on(client, scenarios)


def _on(client: Client, scenarios: list[Scenario]) -> list[RunSummary]:
    # pure=False: every scenario is a task of its own, even two equal ones.
    return client.gather(client.map(run, scenarios, pure=False))
