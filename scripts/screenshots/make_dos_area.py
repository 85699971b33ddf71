#!/usr/bin/env python3
"""A file area of 1991 for the README's picture of it: releases packed by Debian's arc (ARC),
arj and lha, the DOS-era archives of tests/data/defacto2 (PKZIP 1.10 with Implode, ARJ 0.20,
LHarc 1.13, PAK 1.00, RAR 2.50), an UltraCompressor II archive nothing here reads (its
signature only, named .ZIP as uploads often were) and an ARC with a damaged byte, whose test
fails.

    make_dos_area.py DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import make_release  # noqa: E402

DOS_DATA = os.path.join(here, "..", "..", "tests", "data", "defacto2")

RELEASES = [
    # archive name, tool, title on the description
    ("ACIDVIEW.ARC", "arc", "ACiD VIEW v1.0"),
    ("FIDOUTIL.ARJ", "arj", "FIDO UTILS 1991"),
    ("MODPLAY3.LZH", "lha", "MOD PLAYER v3"),
]


def diz(title, fmt):
    def row(text):
        return "│ " + text.ljust(38) + " │"

    return [
        "┌" + "─" * 40 + "┐",
        row("▓▒░ " + title.ljust(30) + " ░▒▓"),
        row("Released in 1991, packed as " + fmt),
        row("for the file areas of the boards."),
        row("█" * 14 + "▓" * 8 + "▒" * 8 + "░" * 8),
        "└" + "─" * 40 + "┘",
    ]


def pack(tool, archive, src):
    names = ["FILE_ID.DIZ", "RELEASE.NFO", "SETUP.EXE", "README.TXT"]
    if tool == "arc":
        cmd = ["arc", "a", archive] + names
    elif tool == "arj":
        cmd = ["arj", "a", "-y", "-i", archive] + names
    else:
        cmd = ["lha", "aq", archive] + names
    subprocess.run(cmd, cwd=src, check=True, stdout=subprocess.DEVNULL)


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    for name, tool, title in RELEASES:
        with tempfile.TemporaryDirectory() as src:
            files = {
                "FILE_ID.DIZ": make_release.cp437(diz(title, os.path.splitext(name)[1][1:])),
                "RELEASE.NFO": make_release.cp437(make_release.nfo_lines()),
                "SETUP.EXE": b"MZ" + os.urandom(30000),
                "README.TXT": b"Read me first.\r\n" * 40,
            }
            for rel, data in files.items():
                with open(os.path.join(src, rel), "wb") as f:
                    f.write(data)
            pack(tool, os.path.join(out, name), src)
    for name in ["PKZ110EI.ZIP", "ARJ020B.ARJ", "LH113.LZH", "PAK100.PAK", "RAR250.RAR"]:
        shutil.copy(os.path.join(DOS_DATA, name), os.path.join(out, name))
        os.chmod(os.path.join(out, name), 0o644)
    with open(os.path.join(out, "ULTRA2.ZIP"), "wb") as f:
        f.write(b"UC2\x1a" + os.urandom(2000))
    # A byte of the packed data inverted: the ARC's test fails.
    with open(os.path.join(out, "ACIDVIEW.ARC"), "rb") as f:
        data = bytearray(f.read())
    data[29 + 300] ^= 0xFF  # inside the first entry's data
    with open(os.path.join(out, "TERMINAL.ARC"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
