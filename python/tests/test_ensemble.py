"""Ensembles give the same summaries, digests included, serially, on a local
cluster and on a scheduler with separate worker processes on this machine."""

import os
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
import pytest

import quor
from quor.ensemble import Scenario, run, sweep

SCENARIOS = [Scenario(G=g, seed=s, n_bodies=60, steps=120, record_every=20, contact_threshold=0.05)
             for g in (5e-4, 4e-3) for s in (1, 2)]


def same_summaries(a, b):
    return [(r.scenario, r.digest, r.contacts.tolist(), r.times.tolist()) for r in a] == [
        (r.scenario, r.digest, r.contacts.tolist(), r.times.tolist()) for r in b]


@pytest.fixture(scope="module")
def serial():
    return sweep(SCENARIOS, scheduler="serial")


def test_a_run_is_a_function_of_its_scenario(serial):
    assert same_summaries([run(SCENARIOS[0])], serial[:1])
    assert len({r.digest for r in serial}) == len(SCENARIOS)
    first = serial[0]
    assert first.times.tolist() == [0.2, 0.4, 0.6, 0.8, 1.0, 1.2]
    assert first.contacts.dtype == np.int64 and first.contacts.shape == (6,)
    assert sum(r.contacts.sum() for r in serial) > 0


def test_a_local_cluster_gives_the_serial_results(serial):
    assert same_summaries(sweep(SCENARIOS, n_workers=2), serial)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def test_a_scheduler_with_separate_workers_gives_the_serial_results(serial):
    address = f"tcp://127.0.0.1:{free_port()}"
    common = ["--no-dashboard"]
    # The workers import quor from where this process found it.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(Path(quor.__file__).parent.parent),
                                                       os.environ.get("PYTHONPATH", "")]))
    with tempfile.TemporaryDirectory() as scratch:
        scheduler = subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port",
             address.rsplit(":", 1)[1], *common], cwd=scratch, env=env, stderr=subprocess.DEVNULL)
        workers = [
            subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_worker", address, "--nthreads", "1",
                              "--host", "127.0.0.1", "--local-directory", str(Path(scratch) / f"w{k}"), *common],
                             cwd=scratch, env=env, stderr=subprocess.DEVNULL)
            for k in range(2)
        ]
        try:
            from distributed import Client

            with Client(address, timeout=60) as client:
                client.wait_for_workers(2, timeout=60)
                assert same_summaries(sweep(SCENARIOS, scheduler=client), serial)
                ran_on = set(client.run(lambda: 1).keys())
                assert len(ran_on) == 2
            assert same_summaries(sweep(SCENARIOS, scheduler=address), serial)
        finally:
            for process in [*workers, scheduler]:
                process.terminate()
            deadline = time.monotonic() + 30
            for process in [*workers, scheduler]:
                try:
                    process.wait(timeout=max(0.1, deadline - time.monotonic()))
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def test_bad_arguments():
    with pytest.raises(TypeError, match="scheduler"):
        sweep(SCENARIOS, scheduler=3)
    with pytest.raises(ValueError, match="record_every 0"):
        run(Scenario(record_every=0))
