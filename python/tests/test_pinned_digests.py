"""The scenes of quor_snapshot, stepped from Python, meet the digests pinned in
tests/determinism/pinned_digests.txt for the C++ library."""

import os
import subprocess
from collections import defaultdict

import pytest

import quor


def program(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} is not set: run through CTest")
    return path


@pytest.fixture(scope="module")
def pins():
    """The pins this build must meet, as {scene: {step: digest}}."""
    path = program("QUOR_PINS")
    mode = subprocess.run([program("QUOR_PINNED_DIGESTS"), "mode", path], capture_output=True, text=True,
                          check=True).stdout.strip()
    if mode == "none":
        pytest.skip("the default-mode pins are for another C library's math")
    found = defaultdict(dict)
    with open(path, encoding="utf-8") as lines:
        for words in (line.split() for line in lines if not line.startswith("#")):
            if len(words) == 4 and words[0] == mode:
                found[words[1]][int(words[2])] = words[3]
    return found


@pytest.mark.parametrize("scene", ["moon", "swarm", "cluster"])
def test_scene_meets_its_pins(scene, pins, tmp_path):
    start = tmp_path / "start.snap"
    subprocess.run([program("QUOR_SNAPSHOT"), "scene", scene, "--out", start], check=True)
    world = quor.World.load(start)
    world.threads = 2
    done = 0
    for step, digest in sorted(pins[scene].items()):
        world.step(world.last_step_size, steps=step - done)
        done = step
        assert world.digest() == digest, f"{scene} after step {step}"
