"""Shared pieces of the tests: the C++ reference, bitwise comparison and inputs."""

import os
import subprocess

import numpy as np
import pytest
from hypothesis import settings

# No time limits (the machine is shared) and the same examples on every run.
settings.register_profile("quor", deadline=None, max_examples=60, derandomize=True)
settings.load_profile("quor")


# Set where the module and the reference come from different builds (the pip
# test: Release against RelWithDebInfo). The sign of a NaN then may differ, as
# it may between compilers, and every NaN counts as one, as in the world
# digest; every other value keeps all its bits.
NAN_AS_ONE = os.environ.get("QUOR_NAN_AS_ONE") == "1"


def same_bits(actual, expected, nan_as_one=NAN_AS_ONE):
    """Whether two float64 arrays have the same shape and the same bits (signed zeros, NaN payloads);
    with nan_as_one, every NaN equals every other."""
    actual = np.array(actual, dtype=np.float64, order="C")
    expected = np.array(expected, dtype=np.float64, order="C")
    if nan_as_one:
        actual[np.isnan(actual)] = np.nan
        expected[np.isnan(expected)] = np.nan
    return actual.shape == expected.shape and np.array_equal(actual.view(np.uint64), expected.view(np.uint64))


@pytest.fixture(scope="session")
def reference():
    """reference(operation, records, *parameters): the C++ scalar results, one row per record."""
    program = os.environ.get("QUOR_REFERENCE")
    if not program:
        pytest.skip("QUOR_REFERENCE (the C++ reference program) is not set: run through CTest")

    def run(operation, records, *parameters):
        records = np.ascontiguousarray(records, dtype=np.float64)
        done = subprocess.run(
            [program, operation, *(repr(float(p)) for p in parameters)],
            input=records.tobytes(),
            capture_output=True,
            check=True,
        )
        results = np.frombuffer(done.stdout, dtype=np.float64)
        return results.reshape(len(records), -1) if len(records) else results

    return run


# Vectors that take the operations down their special paths: zero and tiny
# (norm below 1e-15), signed zeros, huge (norm overflows), NaN and infinity,
# the base point, points equal or antipodal to others in the list.
HOSTILE = np.array(
    [
        [0.0, 0.0, 0.0, 0.0],
        [-0.0, -0.0, -0.0, -0.0],
        [1e-16, 0.0, 0.0, 0.0],
        [0.0, 0.0, 0.0, 1.0],
        [0.0, 0.0, 0.0, -1.0],
        [1.0, 0.0, 0.0, 0.0],
        [0.5, 0.5, 0.5, 0.5],
        [-0.5, -0.5, -0.5, -0.5],
        [1e200, 1e200, 0.0, 0.0],
        [np.nan, 0.0, 0.0, 1.0],
        [np.inf, 0.0, 0.0, 0.0],
        [-np.inf, 1.0, 0.0, 0.0],
        [0.6, 0.8, 0.0, 0.0],
        [0.6, 0.8, 1e-17, 0.0],
        [5e-324, 0.0, 0.0, 1.0],
        [3.0, -4.0, 12.0, 0.0],
    ]
)


def sample_vectors(rng, n):
    """n unit vectors, n raw normal vectors and every hostile vector, shuffled into one (m, 4) array."""
    raw = rng.normal(size=(n, 4))
    unit = raw / np.linalg.norm(raw, axis=1, keepdims=True)
    vectors = np.concatenate([unit, raw, HOSTILE])
    return vectors[rng.permutation(len(vectors))]


@pytest.fixture
def rng():
    return np.random.default_rng(20261213)
