"""World from Python: the C++ world's bits, views of its own memory, and
errors where the C++ library would stop the process."""

import gc

import numpy as np
import pytest
from conftest import same_bits

import quor

KINDS = {"static": 0, "dynamic": 1, "kinematic": 2}


def scene(rng, n=60):
    """A sun, three planets that attract too, and a swarm; records as the C++ reference reads them."""
    bodies = [([0, 0, 0, 1], [0, 0, 0, 0], 1.0, "static", True)]
    for k in range(3):
        angle = 0.4 + 0.3 * k
        bodies.append(([np.sin(angle), 0, 0, np.cos(angle)], [0, 0.15 + 0.02 * k, 0, 0], 0.05, "dynamic", True))
    positions = rng.normal(size=(n, 4))
    velocities = 0.1 * rng.normal(size=(n, 4))
    for i in range(n):
        kind = "kinematic" if i % 10 == 0 else "dynamic"
        bodies.append((positions[i], velocities[i], 1e-3 * (1 + i % 4), kind, False))
    return bodies


def build(bodies, threads, **settings):
    world = quor.World(**settings)
    for position, velocity, mass, kind, attracts in bodies:
        world.add_body(position, velocity, mass, kind=kind, attracts=attracts)
    world.threads = threads
    return world


@pytest.mark.parametrize("threads", [1, 3])
def test_steps_give_the_bits_of_the_cpp_world(threads, reference, rng):
    bodies = scene(rng)
    settings = dict(G=2e-3, damping=1e-3, contact_threshold=0.15)
    world = build(bodies, threads, **settings)
    world.step(0.01, steps=40)
    records = np.array([np.concatenate([p, v, [m, KINDS[k], a]]) for p, v, m, k, a in bodies])
    expected = reference("world", records[None, :].reshape(1, -1), 2e-3, 1e-3, 0.15, 0.01, 40, threads).ravel()
    states = expected[: 8 * len(bodies)].reshape(len(bodies), 8)
    assert same_bits(world.positions, states[:, :4])
    assert same_bits(world.velocities, states[:, 4:])
    contacts = expected[8 * len(bodies):].reshape(-1, 3)
    assert len(contacts) > 0
    assert np.array_equal(world.contacts, contacts[:, :2].astype(np.int64))
    assert same_bits(world.contact_distances, contacts[:, 2])


def test_views_are_read_only_windows_on_the_world_that_outlive_it():
    world = quor.World(G=1e-3)
    world.add_body([0, 0, 0, 1], mass=1.0, kind="static", attracts=True)
    world.add_bodies([[0.3, 0, 0, 1], [0, 0.3, 0, 1]], [[0, 0.1, 0, 0], [0.1, 0, 0, 0]], masses=[0.1, 0.2])
    positions, velocities, masses = world.positions, world.velocities, world.masses
    assert positions.shape == (3, 4) and velocities.shape == (3, 4) and masses.shape == (3,)
    assert not positions.flags.writeable
    with pytest.raises(ValueError):
        positions[0, 0] = 1.0
    before = positions.copy()
    world.step(0.1)
    assert not np.array_equal(positions, before)  # the same memory, moved by the step
    assert same_bits(positions, world.positions)
    assert np.array_equal(masses, [1.0, 0.1, 0.2])
    del world
    gc.collect()
    assert same_bits(positions, positions.copy())  # still readable: the view holds the world


def test_adding_waits_until_no_view_is_alive():
    world = quor.World()
    world.add_body([0, 0, 0, 1])
    view = world.positions
    with pytest.raises(BufferError, match="1 numpy view"):
        world.add_bodies(np.eye(4))
    assert len(world) == 1
    del view
    assert list(world.add_bodies(np.eye(4))) == [1, 2, 3, 4]


def test_add_bodies_broadcasts_and_returns_ids_in_the_shape_of_the_positions():
    world = quor.World()
    ids = world.add_bodies(np.tile([0.0, 0.0, 0.0, 2.0], (2, 3, 1)), masses=0.5, kind="kinematic")
    assert ids.shape == (2, 3) and list(ids.ravel()) == list(range(6))
    assert np.array_equal(world.positions, np.tile([0.0, 0.0, 0.0, 1.0], (6, 1)))  # normalised
    assert np.array_equal(world.masses, np.full(6, 0.5))


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda w: w.attracts(2), IndexError, "unknown body id 2: the world holds 2 bodies"),
        (lambda w: w.set_attracts(-1, True), IndexError, "unknown body id -1"),
        (lambda w: w.set_active(7, False), IndexError, "unknown body id 7"),
        (lambda w: w.apply_force(2, [0, 0, 0, 1]), IndexError, "unknown body id 2"),
        (lambda w: w.apply_force(0, [0, 0, 1]), ValueError, r"force: expected an array of shape \(\.\.\., 4\)"),
        (lambda w: setattr(w, "threads", 0), ValueError, "thread count 0: at least one thread is needed"),
        (lambda w: setattr(w, "threads", -3), ValueError, "thread count -3"),
        (lambda w: w.step(0.1, steps=-1), ValueError, "steps -1"),
        (lambda w: w.add_body([0, 0, 0, 1], kind="ghost"), ValueError, "kind 'ghost'"),
        (lambda w: w.add_bodies(np.zeros((2, 3))), ValueError, "positions: expected"),
        (lambda w: w.add_bodies(np.zeros((2, 4)), masses=np.ones(3)), ValueError, "do not broadcast"),
    ],
)
def test_what_would_stop_the_cpp_library_is_an_exception(call, error, message):
    world = quor.World()
    world.add_bodies(np.eye(4)[:2])
    with pytest.raises(error, match=message):
        call(world)
    world.step(0.1)  # the world is still whole
    assert len(world) == 2 and world.threads == 1


def test_settings_and_forces_reach_the_step():
    world = quor.World(G=0.0, damping=0.0, contact_threshold=0.5)
    world.add_bodies([[0, 0, 0, 1], [0.1, 0, 0, 1]])
    world.apply_force(1, [0, 0.2, 0, 0])
    world.set_active(0, False)
    world.step(0.1)
    assert np.array_equal(world.positions[0], [0, 0, 0, 1])
    assert world.positions[1, 1] > 0
    assert np.array_equal(world.contacts, [[0, 1]])
    world.contact_threshold = 0.0
    world.G = 1.0
    world.set_attracts(0, True)
    assert world.attracts(0) and world.G == 1.0
    world.step(0.1)
    assert world.contacts.shape == (0, 2) and world.contact_distances.shape == (0,)


@pytest.mark.parametrize(
    "call",
    [
        lambda w, path: setattr(w, "G", 1e-3),
        lambda w, path: w.contacts,  # a step replaces them
        lambda w, path: w.contact_distances,
        lambda w, path: w.digest(),
        lambda w, path: w.to_bytes(),
        lambda w, path: w.save(path),
    ],
)
def test_a_step_releases_the_gil_and_the_world_refuses_changes_and_reads_meanwhile(call, tmp_path):
    import threading

    world = quor.World(G=1e-3, contact_threshold=0.01)
    world.add_body([0, 0, 0, 1], mass=1.0, kind="static", attracts=True)
    world.add_bodies(np.random.default_rng(4).uniform(-1, 1, (3000, 4)), masses=1e-3)
    stepping = threading.Thread(target=world.step, args=(0.001, 300))
    refused = None
    stepping.start()
    while stepping.is_alive() and refused is None:  # this thread runs only while the step has let go of the GIL
        try:
            call(world, tmp_path / "w.snap")
        except RuntimeError as error:
            refused = error
    stepping.join()
    assert refused is not None and "stepped on another thread" in str(refused)
    world.step(0.001)  # free again once the step is over
    assert len(world.contacts) >= 0


def test_add_body_takes_one_body_and_adds_nothing_when_given_more():
    world = quor.World()
    with pytest.raises(ValueError, match="shape \\(4,\\)"):
        world.add_body([[0, 0, 0, 1], [1, 0, 0, 0]])
    assert len(world) == 0
    assert world.add_body([0, 0, 0, 1]) == 0 and world.positions.shape == (1, 4)
    assert quor.World().positions.shape == (0, 4) and quor.World().masses.shape == (0,)
