#!/usr/bin/env python3
"""The file areas of the README's pictures of other formats, made with the Debian tools:

    make_area.py dos DIR     a file area of 1991: releases packed by arc (ARC), arj and lha,
                             the DOS-era archives of tests/data/defacto2 (PKZIP 1.10 with
                             Implode, ARJ 0.20, LHarc 1.13, PAK 1.00, RAR 2.50), an
                             UltraCompressor II archive nothing here reads (its signature
                             only, named .ZIP as uploads often were) and an ARC with a damaged
                             byte, whose test fails;
    make_area.py mixed DIR   mixed formats: releases packed as ZIP (zip), ARJ (arj), LZH (lha),
                             7z (7zz), two RAR archives from the test data (no free RAR writer
                             exists) and a 7z with a damaged byte, whose test fails.
"""

import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import make_release  # noqa: E402

DATA = os.path.join(here, "..", "..", "tests", "data")

PACKERS = {
    "arc": ["arc", "a"],
    "arj": ["arj", "a", "-y", "-i"],
    "lha": ["lha", "aq"],
    "zip": ["zip", "-q", "-X"],
    "7zz": ["7zz", "a", "-bd", "-bso0"],
}

AREAS = {
    "dos": {
        # archive name, tool, title on the description
        "releases": [
            ("ACIDVIEW.ARC", "arc", "ACiD VIEW v1.0"),
            ("FIDOUTIL.ARJ", "arj", "FIDO UTILS 1991"),
            ("MODPLAY3.LZH", "lha", "MOD PLAYER v3"),
        ],
        "blurb": "Released in 1991, packed as ",
        # DOS tools keep no folders: the read-me lies beside the program.
        "readme": "README.TXT",
        # test data copied in: name in the area, file below tests/data
        "copies": [(name, os.path.join("defacto2", name)) for name in
                   ["PKZ110EI.ZIP", "ARJ020B.ARJ", "LH113.LZH", "PAK100.PAK", "RAR250.RAR"]],
        # the release a damaged copy is made of, the copy's name, the byte inverted (inside
        # the first entry's data)
        "damaged": ("ACIDVIEW.ARC", "TERMINAL.ARC", 29 + 300),
        "unreadable": "ULTRA2.ZIP",
    },
    "mixed": {
        "releases": [
            ("ARJFIX21.ARJ", "arj", "ARJ FIX v2.1"),
            ("BBSLIST9.LZH", "lha", "BBS LIST #9"),
            ("BENCHTLS.ZIP", "zip", "BENCH TOOLS v1.0"),
            ("DOORKIT5.7Z", "7zz", "DOOR KIT v5"),
        ],
        "blurb": "Release utilities, packed as ",
        "readme": "DOCS/README.TXT",
        "copies": [
            ("NORMAL.RAR", os.path.join("rar", "test_read_format_rar_compress_normal.rar")),
            ("RAR5TEST.RAR", os.path.join("rar", "test_read_format_rar5_compressed.rar")),
        ],
        "damaged": ("DOORKIT5.7Z", "LISTER77.7Z", 200),
        "unreadable": None,
    },
}


def diz(title, blurb, fmt):
    def row(text):
        return "│ " + text.ljust(38) + " │"

    return [
        "┌" + "─" * 40 + "┐",
        row("▓▒░ " + title.ljust(30) + " ░▒▓"),
        row(blurb + fmt),
        row("for the file areas of the boards."),
        row("█" * 14 + "▓" * 8 + "▒" * 8 + "░" * 8),
        "└" + "─" * 40 + "┘",
    ]


def make_release_archive(area, name, tool, title, out):
    with tempfile.TemporaryDirectory() as src:
        files = {
            "FILE_ID.DIZ": make_release.cp437(diz(title, area["blurb"], os.path.splitext(name)[1][1:])),
            "RELEASE.NFO": make_release.cp437(make_release.nfo_lines()),
            "SETUP.EXE": b"MZ" + os.urandom(30000),
            area["readme"]: b"Read me first.\r\n" * 40,
        }
        for rel, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
            with open(os.path.join(src, rel), "wb") as f:
                f.write(data)
        subprocess.run(PACKERS[tool] + [os.path.join(out, name)] + list(files), cwd=src,
                       check=True, stdout=subprocess.DEVNULL)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in AREAS:
        sys.exit("usage: make_area.py dos|mixed DIR")
    area = AREAS[sys.argv[1]]
    out = os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    for name, tool, title in area["releases"]:
        make_release_archive(area, name, tool, title, out)
    for name, source in area["copies"]:
        shutil.copy(os.path.join(DATA, source), os.path.join(out, name))
        os.chmod(os.path.join(out, name), 0o644)
    if area["unreadable"]:
        with open(os.path.join(out, area["unreadable"]), "wb") as f:
            f.write(b"UC2\x1a" + os.urandom(2000))
    # A byte of the packed data inverted: the copy's test fails.
    source, copy, at = area["damaged"]
    with open(os.path.join(out, source), "rb") as f:
        data = bytearray(f.read())
    data[at] ^= 0xFF
    with open(os.path.join(out, copy), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
