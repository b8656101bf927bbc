"""Geometry and point-body dynamics on the unit 3-sphere, from numpy.

Every function takes points and tangent vectors as float64 arrays of shape
(..., 4) (x, y, z, w) and broadcasts its arguments like a numpy ufunc; the
results are those of the C++ library quor, bit for bit. Bools, integers and
floats of up to 64 bits are converted to float64 first; complex numbers,
longer floats, strings and objects are refused with a TypeError. Calls on many
elements release the GIL.
"""

from ._quor import (
    SnapshotError,
    World,
    __version__,
    apply,
    christoffel_symbols,
    exp_map,
    fs_distance,
    geodesic,
    geodesic_acceleration,
    log_map,
    parallel_transport,
    pgl_det,
    pgl_inverse,
    pgl_mul,
    pgl_normalize_det,
    pgl_rotate_z,
    pgl_scale,
    pgl_translate,
    ricci_tensor,
    riemann_tensor,
    rk4_integrate,
    scalar_curvature,
    sectional_curvature,
)

__all__ = [
    "SnapshotError",
    "World",
    "__version__",
    "apply",
    "christoffel_symbols",
    "exp_map",
    "fs_distance",
    "geodesic",
    "geodesic_acceleration",
    "log_map",
    "parallel_transport",
    "pgl_det",
    "pgl_inverse",
    "pgl_mul",
    "pgl_normalize_det",
    "pgl_rotate_z",
    "pgl_scale",
    "pgl_translate",
    "ricci_tensor",
    "riemann_tensor",
    "rk4_integrate",
    "scalar_curvature",
    "sectional_curvature",
]
