"""Worlds saved, loaded and digested from Python agree with the C++ tool
quor_snapshot, byte for byte and digit for digit."""

import os
import pickle
import subprocess

import numpy as np
import pytest
from conftest import same_bits

import quor


@pytest.fixture(scope="module")
def tool():
    program = os.environ.get("QUOR_SNAPSHOT")
    if not program:
        pytest.skip("QUOR_SNAPSHOT (the C++ tool quor_snapshot) is not set: run through CTest")
    return lambda *args: subprocess.run([program, *map(str, args)], capture_output=True, text=True, check=True).stdout


def small_world():
    world = quor.World(G=1e-3, damping=1e-4, contact_threshold=0.2)
    world.add_body([0, 0, 0, 1], mass=1.0, kind="static", attracts=True)
    rng = np.random.default_rng(5)
    world.add_bodies(rng.uniform(-1, 1, (30, 4)), rng.uniform(-0.1, 0.1, (30, 4)), masses=0.01)
    world.add_body([1, 0, 0, np.nan], [0, 0, 0, 0], kind="kinematic")
    return world


@pytest.mark.parametrize("scene", ["moon", "swarm", "cluster"])
def test_scenes_step_on_to_the_digest_of_the_cpp_tool(scene, tool, tmp_path):
    start, end = tmp_path / "start.snap", tmp_path / "end.snap"
    tool("scene", scene, "--out", start)
    tool("run", start, "--steps", 30, "--out", end)
    world = quor.World.load(start)
    assert world.digest() == tool("digest", start).strip()
    world.threads = 2
    world.step(world.last_step_size, steps=30)
    assert world.digest() == tool("digest", end).strip()
    assert same_bits(world.positions, quor.World.load(end).positions)


def test_a_world_saved_from_python_is_the_one_the_tool_reads(tool, tmp_path):
    world = small_world()
    world.step(0.01, steps=5)
    world.save(tmp_path / "w.snap")
    assert tool("digest", tmp_path / "w.snap").strip() == world.digest()
    assert (tmp_path / "w.snap").read_bytes() == world.to_bytes()
    tool("run", tmp_path / "w.snap", "--steps", 7, "--out", tmp_path / "w12.snap")
    world.step(0.01, steps=7)
    assert tool("digest", tmp_path / "w12.snap").strip() == world.digest()


def test_bytes_and_pickles_resume_bit_for_bit():
    world = small_world()
    world.step(0.01, steps=3)
    copies = [quor.World.from_bytes(world.to_bytes()), pickle.loads(pickle.dumps(world)),
              quor.World.from_bytes(memoryview(bytearray(world.to_bytes())))]
    for copy in [world, *copies]:
        copy.step(0.01, steps=4)
    digest = world.digest()
    assert len(digest) == 32 and set(digest) <= set("0123456789abcdef")
    for copy in copies:
        assert copy.digest() == digest
        assert same_bits(copy.velocities, world.velocities)
        assert np.array_equal(copy.contacts, world.contacts)


def test_digests_tell_worlds_apart():
    a, b = small_world(), small_world()
    assert a.digest() == b.digest()
    b.apply_force(3, [0, 0, 1e-9, 0])
    b.step(0.01)
    a.step(0.01)
    assert a.digest() != b.digest()


def test_damaged_or_missing_snapshots_raise_snapshot_error(tmp_path):
    data = small_world().to_bytes()
    assert issubclass(quor.SnapshotError, ValueError)
    with pytest.raises(quor.SnapshotError, match="^bytes: byte"):
        quor.World.from_bytes(data[:-1])
    flipped = bytearray(data)
    flipped[100] ^= 1
    with pytest.raises(quor.SnapshotError, match="^bytes: byte"):
        quor.World.from_bytes(bytes(flipped))
    for strided in (memoryview(data)[::-1], memoryview(data)[::2]):  # would read other bytes, or before the buffer
        with pytest.raises(ValueError, match="data: expected contiguous bytes"):
            quor.World.from_bytes(strided)
    with pytest.raises(quor.SnapshotError, match="missing.snap"):
        quor.World.load(tmp_path / "missing.snap")
    with pytest.raises(quor.SnapshotError, match="no/such/folder"):
        small_world().save(tmp_path / "no/such/folder/w.snap")
    with pytest.raises(TypeError):
        quor.World.load(3)
