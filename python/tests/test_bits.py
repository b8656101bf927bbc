"""Every bound operation gives the C++ library's scalar results, bit for bit."""

import numpy as np
import pytest
from conftest import HOSTILE, same_bits, sample_vectors

import quor

# Times and angles down their special paths as well as ordinary ones.
SPECIAL_SCALARS = np.array([0.0, -0.0, 1.0, -1.0, np.pi, 1e300, 5e-324, np.nan, np.inf, -np.inf])


def vector_operands(rng, count):
    """count arrays of vectors: every pair of hostile vectors, then random picks among all kinds."""
    grid = np.array([(a, b) for a in HOSTILE for b in HOSTILE])
    pool = sample_vectors(rng, 150)
    picks = pool[rng.integers(len(pool), size=(400, count))]
    rows = np.concatenate([np.concatenate([grid, picks[: len(grid), 2:]], axis=1)[:, :count], picks])
    return [rows[:, k] for k in range(count)]


def scalar_operand(rng, n):
    return rng.choice(np.concatenate([SPECIAL_SCALARS, rng.normal(scale=3.0, size=40)]), size=n)


# (name, vector arguments, whether a time follows them)
POINTWISE = [
    ("fs_distance", 2, False),
    ("log_map", 2, False),
    ("exp_map", 2, False),
    ("geodesic", 2, True),
    ("parallel_transport", 3, True),
    ("geodesic_acceleration", 2, False),
    ("sectional_curvature", 1, False),
    ("scalar_curvature", 1, False),
    ("christoffel_symbols", 1, False),
    ("ricci_tensor", 1, False),
    ("riemann_tensor", 1, False),
]


@pytest.mark.parametrize("name, vectors, timed", POINTWISE, ids=[p[0] for p in POINTWISE])
def test_pointwise_operations(name, vectors, timed, reference, rng):
    args = vector_operands(rng, vectors)
    if timed:
        args.append(scalar_operand(rng, len(args[0])))
    records = np.column_stack([a.reshape(len(a), -1) for a in args])
    actual = getattr(quor, name)(*args)
    assert same_bits(actual.reshape(len(records), -1), reference(name, records))


RK4_RUNS = [(0.0, 1.5, 37), (2.0, -1.0, 1), (0.0, 1.0, 0), (0.0, np.nan, 3)]


@pytest.mark.parametrize("threads", [1, 3])
@pytest.mark.parametrize("t0, t1, n_steps", RK4_RUNS)
def test_rk4_integrate(t0, t1, n_steps, threads, reference, rng):
    q, v = vector_operands(rng, 2)
    actual = np.column_stack(quor.rk4_integrate(q, v, t0, t1, n_steps, threads=threads))
    assert same_bits(actual, reference("rk4_integrate", np.column_stack([q, v]), t0, t1, n_steps), nan_as_one=True)


def matrices(rng):
    """Random matrices and ones down the special paths: identity, zero, singular, signed zeros, NaN, huge."""
    special = [np.eye(4), np.zeros((4, 4)), np.diag([0.0, 1.0, 1.0, 1.0]), -np.zeros((4, 4)), np.full((4, 4), np.nan),
               np.diag([1e200, 1e200, 1.0, 1.0]), np.diag([2.0, 3.0, 4.0, 1.0]), np.ones((4, 4))]
    return np.concatenate([np.array(special), rng.normal(size=(40, 4, 4))])


def test_matrix_action(reference, rng):
    ms = matrices(rng)
    vs = sample_vectors(rng, 10)
    pairs = [(m, v) for m in ms for v in vs[:12]]
    actual = np.array([quor.apply(m, v[None, :]) [0] for m, v in pairs])
    records = np.array([np.concatenate([m.ravel(), v]) for m, v in pairs])
    assert same_bits(actual, reference("apply", records))
    # Many vectors under one matrix, in one call.
    assert same_bits(quor.apply(ms[-1], vs), reference("apply", np.column_stack([np.tile(ms[-1].ravel(), (len(vs), 1)), vs])))


@pytest.mark.parametrize(
    "name, parameters",
    [("pgl_det", ()), ("pgl_normalize_det", ()), ("pgl_inverse", (1e-10, 15)), ("pgl_inverse", (0.0, 0)),
     ("pgl_inverse", (1.0, 30))],
)
def test_matrix_operations(name, parameters, reference, rng):
    ms = matrices(rng)
    actual = np.array([getattr(quor, name)(m, *parameters) for m in ms])
    assert same_bits(actual.reshape(len(ms), -1), reference(name, ms.reshape(len(ms), 16), *parameters))


def test_matrix_products_and_builders(reference, rng):
    ms = matrices(rng)
    pairs = [(a, b) for a in ms[:12] for b in ms[:12]]
    actual = np.array([quor.pgl_mul(a, b) for a, b in pairs]).reshape(len(pairs), 16)
    assert same_bits(actual, reference("pgl_mul", np.array([np.concatenate([a.ravel(), b.ravel()]) for a, b in pairs])))
    triples = np.column_stack([scalar_operand(rng, 30) for _ in range(3)])
    for name in ("pgl_translate", "pgl_scale"):
        actual = np.array([getattr(quor, name)(*t) for t in triples]).reshape(len(triples), 16)
        assert same_bits(actual, reference(name, triples)), name
    angles = scalar_operand(rng, 30)
    actual = np.array([quor.pgl_rotate_z(a) for a in angles]).reshape(len(angles), 16)
    assert same_bits(actual, reference("pgl_rotate_z", angles[:, None]))
