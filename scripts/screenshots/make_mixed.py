#!/usr/bin/env python3
"""A file area of mixed formats for the README's picture of it: releases packed by the
Debian tools as ZIP (zip), ARJ (arj), LZH (lha), 7z (7zz), two RAR archives from the test
data (no free RAR writer exists) and a 7z with a damaged byte, whose test fails.

    make_mixed.py DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import make_release  # noqa: E402

RAR_DATA = os.path.join(here, "..", "..", "tests", "data", "rar")

RELEASES = [
    # archive name, tool, title on the description
    ("ARJFIX21.ARJ", "arj", "ARJ FIX v2.1"),
    ("BBSLIST9.LZH", "lha", "BBS LIST #9"),
    ("BENCHTLS.ZIP", "zip", "BENCH TOOLS v1.0"),
    ("DOORKIT5.7Z", "7zz", "DOOR KIT v5"),
]


def diz(title, fmt):
    def row(text):
        return "│ " + text.ljust(38) + " │"

    return [
        "┌" + "─" * 40 + "┐",
        row("▓▒░ " + title.ljust(30) + " ░▒▓"),
        row("Release utilities, packed as " + fmt),
        row("for the file areas of the boards."),
        row("█" * 14 + "▓" * 8 + "▒" * 8 + "░" * 8),
        "└" + "─" * 40 + "┘",
    ]


def pack(tool, archive, src):
    names = ["FILE_ID.DIZ", "RELEASE.NFO", "SETUP.EXE", "DOCS/README.TXT"]
    if tool == "zip":
        cmd = ["zip", "-q", "-X", archive] + names
    elif tool == "arj":
        cmd = ["arj", "a", "-y", "-i", archive] + names
    elif tool == "lha":
        cmd = ["lha", "aq", archive] + names
    else:
        cmd = ["7zz", "a", "-bd", "-bso0", archive] + names
    subprocess.run(cmd, cwd=src, check=True, stdout=subprocess.DEVNULL)


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    for name, tool, title in RELEASES:
        with tempfile.TemporaryDirectory() as src:
            os.makedirs(os.path.join(src, "DOCS"))
            files = {
                "FILE_ID.DIZ": make_release.cp437(diz(title, os.path.splitext(name)[1][1:])),
                "RELEASE.NFO": make_release.cp437(make_release.nfo_lines()),
                "SETUP.EXE": b"MZ" + os.urandom(30000),
                "DOCS/README.TXT": b"Read me first.\r\n" * 40,
            }
            for rel, data in files.items():
                with open(os.path.join(src, rel), "wb") as f:
                    f.write(data)
            pack(tool, os.path.join(out, name), src)
    shutil.copy(os.path.join(RAR_DATA, "test_read_format_rar_compress_normal.rar"),
                os.path.join(out, "NORMAL.RAR"))
    shutil.copy(os.path.join(RAR_DATA, "test_read_format_rar5_compressed.rar"),
                os.path.join(out, "RAR5TEST.RAR"))
    # A byte of the packed data inverted: the 7z's test fails.
    with open(os.path.join(out, "DOORKIT5.7Z"), "rb") as f:
        data = bytearray(f.read())
    data[200] ^= 0xFF
    with open(os.path.join(out, "LISTER77.7Z"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
