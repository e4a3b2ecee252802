#!/usr/bin/python3
"""Writes the %%ra extension's wheel from the source tree, with no network
and no build tool: the wheel is a zip file of the modules and its
dist-info (METADATA, WHEEL, top_level.txt and RECORD with each file's hash),
written with every time stamp at 1980-01-01 so that a tree gives the same
bytes.

    make_wheel.py VERSION OUT_DIR      prints the wheel's path

The wheel holds raeval_magic and raeval_host, pure Python; raeval,
raeval-check and raeval-trace come from the raeval packages or the static
release, on the PATH or named by RAEVAL, RAEVAL_CHECK and RAEVAL_TRACE.
"""

import base64
import hashlib
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.realpath(__file__))
NAME = "raeval_magic"
MODULES = {
    "raeval_magic/__init__.py": os.path.join(HERE, "raeval_magic", "__init__.py"),
    "raeval_host.py": os.path.join(HERE, "..", "common", "raeval_host.py"),
}


def metadata(version: str) -> str:
    return (f"Metadata-Version: 2.1\nName: raeval-magic\nVersion: {version}\n"
            "Summary: The %%ra cell magic: relational-algebra queries in IPython and Jupyter, "
            "run by raeval and checked by raeval-check\n"
            "License: MIT\nRequires-Python: >=3.9\nRequires-Dist: ipython\n")


WHEEL = "Wheel-Version: 1.0\nGenerator: raeval make_wheel.py\nRoot-Is-Purelib: true\nTag: py3-none-any\n"


def digest(data: bytes) -> str:
    return "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()


def write_wheel(version: str, out_dir: str) -> str:
    info = f"{NAME}-{version}.dist-info"
    files = {}
    for name, path in MODULES.items():
        with open(path, "rb") as source:
            files[name] = source.read()
    files[f"{info}/METADATA"] = metadata(version).encode()
    files[f"{info}/WHEEL"] = WHEEL.encode()
    files[f"{info}/top_level.txt"] = b"raeval_host\nraeval_magic\n"
    record = "".join(f"{name},{digest(data)},{len(data)}\n" for name, data in files.items())
    files[f"{info}/RECORD"] = (record + f"{info}/RECORD,,\n").encode()
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, f"{NAME}-{version}-py3-none-any.whl")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data in files.items():
            entry = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            entry.external_attr = 0o644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(entry, data)
    return path


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    print(write_wheel(sys.argv[1], sys.argv[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
