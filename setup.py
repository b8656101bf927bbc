"""Builds the extension quor._quor with CMake (the project's own build) for pip."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    """Configures the project with the library alone and the Python module, builds the module and
    copies it where setuptools puts extensions."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        subprocess.run(
            ["cmake", "-S", str(ROOT), "-B", str(build), *generator, "-DCMAKE_BUILD_TYPE=Release",
             "-DQUOR_LIBRARY_ONLY=ON", "-DQUOR_INSTALL=OFF", "-DQUOR_BUILD_DOCS=OFF", "-DQUOR_PYTHON=ON",
             f"-DPython_EXECUTABLE={sys.executable}"],
            check=True,
        )
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build), "--target", "_quor", "-j", jobs], check=True)
        built = next((build / "python" / "quor").glob("_quor*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


def version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(quor VERSION ([0-9.]+)", text).group(1)


setup(version=version(), ext_modules=[Extension("quor._quor", sources=[])], cmdclass={"build_ext": CMakeBuild})
