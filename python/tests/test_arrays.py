"""Arguments as numpy users give them: any broadcastable shapes, other dtypes,
strided and read-only arrays, empty arrays, hostile values and wrong types."""

import numpy as np
import pytest
from conftest import same_bits
from hypothesis import given
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

import quor

any_double = st.floats(allow_nan=True, allow_infinity=True, width=64)


def float_arrays(shape):
    return hnp.arrays(np.float64, shape, elements=any_double)


def one_by_one(function, vectors, trailing, *args):
    """function applied to the broadcast arguments one element at a time: the first `vectors`
    arguments keep their last axis of 4, the others are scalars; each result has the shape trailing."""
    arrays = [np.asarray(a) for a in args]
    leading = np.broadcast_shapes(*[a.shape[:-1] for a in arrays[:vectors]], *[a.shape for a in arrays[vectors:]])
    spread = [np.broadcast_to(a, leading + a.shape[-1:]) for a in arrays[:vectors]]
    spread += [np.broadcast_to(a, leading) for a in arrays[vectors:]]
    results = [function(*[s[index] for s in spread]) for index in np.ndindex(*leading)]
    return np.array(results, dtype=np.float64).reshape(leading + trailing)


@given(st.data(), hnp.mutually_broadcastable_shapes(signature="(4),(4),()->(4)", max_dims=3, max_side=3))
def test_broadcasting_matches_one_call_per_element(data, shapes):
    p_shape, v_shape, t_shape = shapes.input_shapes
    p, v = data.draw(float_arrays(p_shape)), data.draw(float_arrays(v_shape))
    t = data.draw(float_arrays(t_shape))
    result = quor.geodesic(p, v, t)
    assert result.shape == shapes.result_shape
    assert same_bits(result, one_by_one(quor.geodesic, 2, (4,), p, v, t))
    distance = quor.fs_distance(p, v)
    assert np.shape(distance) == np.broadcast_shapes(p_shape[:-1], v_shape[:-1])
    assert same_bits(distance, one_by_one(quor.fs_distance, 2, (), p, v))


@given(hnp.arrays(np.float64, (5, 4), elements=any_double), hnp.arrays(np.float64, (5, 4), elements=any_double))
def test_strided_read_only_and_fortran_arrays_give_the_same_bits(a, b):
    expected = quor.log_map(a, b)
    spaced = np.zeros((10, 8))
    spaced[::2, ::2] = a
    frozen = b.copy()
    frozen.setflags(write=False)
    assert same_bits(quor.log_map(spaced[::2, ::2], frozen), expected)
    assert same_bits(quor.log_map(np.asfortranarray(a), b), expected)
    assert same_bits(quor.log_map(a[::-1], b[::-1])[::-1], expected)


@pytest.mark.parametrize(
    "dtype", [np.float32, np.float16, np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint64, np.bool_]
)
def test_other_real_dtypes_are_converted_to_float64(dtype):
    a = (np.arange(8).reshape(2, 4) % 3).astype(dtype)
    b = np.array([0.25, -1.0, 2.0, 0.5])
    assert same_bits(quor.log_map(a, b), quor.log_map(a.astype(np.float64), b))
    assert same_bits(quor.fs_distance(b, a), quor.fs_distance(b, a.astype(np.float64)))


@pytest.mark.parametrize(
    "value, kind",
    [
        (np.zeros(4, np.complex128), "complex128"),
        (np.zeros(4, np.longdouble), "float128"),
        (np.array([None] * 4), "object"),
        (np.array(["a"] * 4), "str"),
        (np.zeros(4, "datetime64[s]"), "datetime64"),
        ("abcd", "str"),
        ({"x": 1}, "object"),
        ([[1.0, 2.0], [3.0]], "list"),
        (None, "object"),
    ],
)
def test_other_types_are_refused_naming_the_argument(value, kind):
    with pytest.raises(TypeError, match=f"^q: .*{kind}"):
        quor.log_map(np.zeros(4), value)


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: quor.fs_distance(np.zeros(3), np.zeros(4)), r"^a: expected an array of shape \(\.\.\., 4\), got shape \(3,\)"),
        (lambda: quor.exp_map(np.zeros(4), np.zeros((2, 5))), r"^v: .*got shape \(2, 5\)"),
        (lambda: quor.sectional_curvature(1.0), r"^point: .*got shape \(\)"),
        (lambda: quor.log_map(np.zeros((2, 4)), np.zeros((3, 4))), r"p of shape \(2, 4\), q of shape \(3, 4\)"),
        (lambda: quor.geodesic(np.zeros((2, 4)), np.zeros(4), np.zeros(3)), r"p of shape \(2, 4\), v of shape \(4,\), t of shape \(3,\)"),
        (lambda: quor.apply(np.eye(3), np.zeros(4)), r"^m: expected an array of shape \(4, 4\)"),
        (lambda: quor.rk4_integrate(np.zeros(4), np.zeros(4), 0.0, 1.0, -1), r"^n_steps -1"),
        (lambda: quor.rk4_integrate(np.zeros(4), np.zeros(4), 0.0, 1.0, 2**32 - 1), r"^n_steps 4294967295"),
        (lambda: quor.rk4_integrate(np.zeros(4), np.zeros(4), 0.0, 1.0, 1, threads=0), r"^thread count 0"),
    ],
)
def test_wrong_shapes_and_values_are_value_errors(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_empty_arrays_give_empty_results():
    assert quor.fs_distance(np.zeros((0, 4)), np.zeros(4)).shape == (0,)
    assert quor.log_map(np.zeros((3, 0, 4)), np.zeros((1, 4))).shape == (3, 0, 4)
    assert quor.geodesic(np.zeros((0, 4)), np.zeros(4), []).shape == (0, 4)
    assert [a.shape for a in quor.rk4_integrate(np.zeros((0, 4)), np.zeros(4), 0.0, 1.0, 5)] == [(0, 4), (0, 4)]
    assert quor.apply(np.eye(4), np.zeros((0, 4))).shape == (0, 4)
    assert quor.riemann_tensor(np.zeros((0, 4))).shape == (0, 4, 4, 4, 4)


def test_single_points_give_numpy_scalars_and_arrays():
    assert isinstance(quor.fs_distance([1, 0, 0, 0], [0, 1, 0, 0]), np.float64)
    assert quor.fs_distance([1, 0, 0, 0], [0, 1, 0, 0]) == np.pi / 2
    assert quor.log_map([0, 0, 0, 1], [0, 0, 1, 1]).shape == (4,)


@pytest.mark.parametrize(
    "a_shape, b_shape",
    [((2**31, 1, 4), (2**31, 4)), ((2**56, 4), (1, 4)), ((2**40, 1, 4), (2**40, 4))],
)
def test_huge_results_are_refused_cleanly(a_shape, b_shape):
    a = np.broadcast_to(np.zeros(4), a_shape)
    b = np.broadcast_to(np.zeros(4), b_shape)
    with pytest.raises((MemoryError, ValueError)):
        quor.fs_distance(a, b)


def test_out_is_filled_and_returned_even_when_it_is_an_argument():
    rng = np.random.default_rng(2)
    p, q = rng.normal(size=(2, 50, 4))
    expected = quor.log_map(p, q)
    out = np.empty((50, 4))
    assert quor.log_map(p, q, out=out) is out and same_bits(out, expected)
    in_place = p.copy()
    assert same_bits(quor.log_map(in_place, q, out=in_place), expected)
    # Overlapping an argument other than element for element: the argument is read as given.
    buffer = np.concatenate([p, np.zeros((1, 4))])
    assert same_bits(quor.log_map(buffer[:-1], q, out=buffer[1:]), expected)
    distances = np.empty(50)
    assert quor.fs_distance(p, q, out=distances) is distances
    assert same_bits(distances, quor.fs_distance(p, q))
    vectors = p.copy()
    assert same_bits(quor.fs_distance(vectors, q, out=vectors.reshape(-1)[:50]), quor.fs_distance(p, q))
    matrix = quor.pgl_rotate_z(0.5)
    assert same_bits(quor.apply(matrix, p, out=p.copy()), quor.apply(matrix, p))


@pytest.mark.parametrize(
    "out", [np.empty((50, 3)), np.empty((50, 4), np.float32), np.empty((4, 50)).T, np.empty((50, 4))[::1].copy()[None],
            np.broadcast_to(np.empty(4), (50, 4)), [[0.0] * 4] * 50],
)
def test_an_out_that_does_not_fit_is_refused(out):
    with pytest.raises(ValueError, match=r"^out: expected a writeable, C-contiguous float64 array of shape \(50, 4\)"):
        quor.exp_map(np.zeros((50, 4)), np.zeros(4), out=out)


def test_concurrent_calls_from_threads_agree():
    from concurrent.futures import ThreadPoolExecutor

    rng = np.random.default_rng(1)
    a, b = rng.normal(size=(2, 50_000, 4))
    expected = quor.log_map(a, b)
    with ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda _: quor.log_map(a, b), range(8)))
    assert all(same_bits(r, expected) for r in results)
