#!/usr/bin/env bash
# Installs the package as the README says, offline into a fresh virtual
# environment over Debian's Python, and runs the tests against that copy.
#   pip_install.sh PYTHON SOURCE_DIR WORK_DIR
set -euo pipefail
python=$1 source=$2 work=$3
rm -rf "$work/venv"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-build-isolation --no-index "$source"
cd "$work"
# The installed copy, not the build folder's.
"$work/venv/bin/python" -c 'import quor, sys; sys.exit(0 if quor.__file__.startswith(sys.prefix) else "quor imported from " + quor.__file__)'
# The copy is a Release build and the C++ reference is not: NaN signs may differ.
QUOR_NAN_AS_ONE=1 "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$source/python/tests/test_bits.py" "$source/python/tests/test_world.py"
