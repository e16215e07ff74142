#!/usr/bin/env python3
"""Reads back the resources of the Windows programs: the application manifest (RT_MANIFEST 1)
with long paths and UTF-8 as the code page, and the version resource (RT_VERSION) with the
product, the version and the program's own name.

    check_windows_resources.py VERSION PROGRAM.exe...

Exit status 0 when every program has them, 1 otherwise (each difference said).
"""

import struct
import sys

RT_VERSION = 16
RT_MANIFEST = 24


def resources(path):
    """Each resource of a PE file as {(type, name): bytes}, by their numbers."""
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", f"{path}: no PE header"
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
    table = optional + optional_size
    base = None
    for index in range(sections):
        _, size, rva, _, raw = struct.unpack_from("<8sIIII", data, table + 40 * index)
        if rva <= rsrc_rva < rva + size:
            base = raw + (rsrc_rva - rva)
            delta = rva - raw
    assert base is not None, f"{path}: no resource section"

    def entries(offset):
        named, numbered = struct.unpack_from("<12xHH", data, base + offset)
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * index)
            yield name, target

    found = {}
    for kind, type_target in entries(0):
        for name, name_target in entries(type_target & 0x7FFFFFFF):
            for _, leaf in entries(name_target & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                start = rva - delta
                found[(kind, name)] = data[start:start + size]
    return found


def version_strings(block):
    """The StringFileInfo values of a version resource, UTF-16 keys and values."""
    text = block.decode("utf-16-le", errors="replace")
    values = {}
    for key in ("FileVersion", "ProductVersion", "ProductName", "OriginalFilename",
                "FileDescription"):
        at = text.find(key + "\0")
        if at < 0:
            continue
        rest = text[at + len(key) + 1:].lstrip("\0")
        values[key] = rest.split("\0", 1)[0]
    return values


def main():
    version = sys.argv[1]
    failures = 0
    for path in sys.argv[2:]:
        name = path.replace("\\", "/").rsplit("/", 1)[-1]
        found = resources(path)
        manifest = found.get((RT_MANIFEST, 1), b"").decode("utf-8", errors="replace")
        for needed in ("<longPathAware", ">true</longPathAware>", ">UTF-8</activeCodePage>",
                       "asInvoker", "supportedOS"):
            if needed not in manifest:
                print(f"{name}: the manifest lacks {needed}")
                failures += 1
        values = version_strings(found.get((RT_VERSION, 1), b""))
        expected = {"FileVersion": version, "ProductVersion": version, "ProductName": "gainscout",
                    "OriginalFilename": name}
        for key, value in expected.items():
            if values.get(key) != value:
                print(f"{name}: {key} is {values.get(key)!r}, expected {value!r}")
                failures += 1
        if not values.get("FileDescription"):
            print(f"{name}: no FileDescription")
            failures += 1
        if failures == 0:
            print(f"{name}: manifest and version {version} as built")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
