#!/usr/bin/env python3
"""Checks the application manifests embedded in the built programs.

Each program must carry exactly one RT_MANIFEST (24) resource, id 1, holding
well-formed XML with the expected execution level, uiAccess false, the
supportedOS entries from Vista to 10/11, system DPI awareness and no
common-controls 6 dependency.
"""
import struct
import sys
import xml.etree.ElementTree as ET

ASM1 = "urn:schemas-microsoft-com:asm.v1"
ASM3 = "urn:schemas-microsoft-com:asm.v3"
COMPAT = "urn:schemas-microsoft-com:compatibility.v1"
SMI2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}
EXPECTED = {
    "InstMVLF.exe": "highestAvailable",
    "UNINSTAL.EXE": "highestAvailable",
    "MVLFENG.scr": "asInvoker",
}


def resources(data):
    """Yields (type, name, lang, bytes) for every resource of a PE32 file."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    nsec = struct.unpack_from("<H", data, pe + 6)[0]
    optsize = struct.unpack_from("<H", data, pe + 20)[0]
    opt = pe + 24
    if struct.unpack_from("<H", data, opt)[0] != 0x10B:
        raise ValueError("not PE32")
    rsrc_rva = struct.unpack_from("<I", data, opt + 96 + 2 * 8)[0]
    sections = []
    for i in range(nsec):
        s = opt + optsize + 40 * i
        vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, s + 8)
        sections.append((va, max(vsize, rawsize), rawptr))

    def off(rva):
        for va, size, raw in sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("rva outside sections")

    if rsrc_rva == 0:
        return
    base = off(rsrc_rva)

    def entries(d):
        named, ids = struct.unpack_from("<HH", data, base + d + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + d + 16 + 8 * i)
            if name & 0x80000000:
                p = base + (name & 0x7FFFFFFF)
                n = struct.unpack_from("<H", data, p)[0]
                name = data[p + 2:p + 2 + 2 * n].decode("utf-16-le")
            yield name, target

    for t, tdir in entries(0):
        for n, ndir in entries(tdir & 0x7FFFFFFF):
            for lang, leaf in entries(ndir & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                yield t, n, lang, data[off(rva):off(rva) + size]


def check(path, level):
    problems = []
    with open(path, "rb") as f:
        data = f.read()
    manifests = [r for r in resources(data) if r[0] == 24]
    if len(manifests) != 1:
        return ["%d manifest resources, expected 1" % len(manifests)]
    _, name, _, text = manifests[0]
    if name != 1:
        problems.append("manifest id %r, expected 1" % (name,))
    try:
        root = ET.fromstring(text)
    except ET.ParseError as e:
        return problems + ["manifest is not well-formed XML: %s" % e]
    if root.tag != "{%s}assembly" % ASM1:
        problems.append("root element %s" % root.tag)
    levels = root.findall(".//{%s}requestedExecutionLevel" % ASM3)
    if len(levels) != 1:
        problems.append("%d requestedExecutionLevel elements" % len(levels))
    else:
        if levels[0].get("level") != level:
            problems.append("level %r, expected %r" % (levels[0].get("level"), level))
        if levels[0].get("uiAccess") != "false":
            problems.append("uiAccess %r, expected 'false'" % levels[0].get("uiAccess"))
    oses = {e.get("Id") for e in root.findall(".//{%s}supportedOS" % COMPAT)}
    if oses != SUPPORTED_OS:
        problems.append("supportedOS %s" % sorted(oses))
    dpi = root.findall(".//{%s}dpiAware" % SMI2005)
    if len(dpi) != 1 or (dpi[0].text or "").strip().lower() != "true":
        problems.append("system DPI awareness missing")
    if root.findall(".//{%s}dependency" % ASM1):
        problems.append("a dependency (common controls 6 would change the dialogs' look)")
    return problems


def main():
    out = sys.argv[1]
    failed = False
    for prog, level in EXPECTED.items():
        problems = check("%s/%s" % (out, prog), level)
        for p in problems:
            print("%s: %s" % (prog, p))
        failed |= bool(problems)
        if not problems:
            print("%s: manifest ok (%s)" % (prog, level))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
