#!/usr/bin/env python3
"""A directory of release archives for walking through the program: each made by Info-ZIP
zip with a file_id.diz, a CP437 NFO and some payload; a few get a damaged byte so that
their test fails with a CRC error.

    make_releases.py DIR [COUNT] [--big MB]

--big MB gives every archive an extra incompressible payload of about MB megabytes, for
long batches.
"""

import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_release  # noqa: E402

NAMES = [
    "BENCHTLS", "ARJFIX21", "BBSLIST9", "CDROMUT2", "DIZEDIT3", "DOORKIT5", "FILEAREA",
    "GIFVIEW4", "HEXED110", "INSTALL2", "JOYCAL12", "KEYMAP30", "LISTER77", "MODPLAY2",
    "NFOMAKR1", "PKTOOL22", "QWKREAD4", "RIPTERM1", "SHADES10", "TXTWRAP3", "UPLOADR2",
    "VGAFONT8", "WINDUP15", "XFERLOG6",
]
DAMAGED = {"DOORKIT5", "LISTER77", "RIPTERM1"}


def diz(name):
    if name == "BENCHTLS":
        return make_release.DIZ
    title = f"{name} v1.{len(name) % 10}"

    def row(text):
        return "│ " + text.ljust(36) + " │"

    return [
        "┌" + "─" * 38 + "┐",
        row("▓▒░ " + title.ljust(28) + " ░▒▓"),
        row("Utility for the archive scene"),
        row("█" * 12 + "▓" * 8 + "▒" * 8 + "░" * 8),
        "└" + "─" * 38 + "┘",
    ]


def damage(path):
    # A byte in the middle of the first entry's data: its CRC no longer matches.
    with open(path, "r+b") as f:
        f.seek(0)
        head = f.read(30)
        name_len = int.from_bytes(head[26:28], "little")
        extra_len = int.from_bytes(head[28:30], "little")
        size = int.from_bytes(head[18:22], "little")
        at = 30 + name_len + extra_len + size // 2
        f.seek(at)
        b = f.read(1)
        f.seek(at)
        f.write(bytes([b[0] ^ 0x55]))


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 and not sys.argv[2].startswith("--") else 20
    big = int(sys.argv[sys.argv.index("--big") + 1]) if "--big" in sys.argv else 0
    os.makedirs(out, exist_ok=True)
    rng = random.Random(1997)
    for name in NAMES[:count]:
        with tempfile.TemporaryDirectory() as work:
            def put(rel, data):
                path = os.path.join(work, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
            # The damaged file comes first so that the damage lands in its data.
            words = b"".join(rng.choice([b"zip ", b"diz ", b"nfo ", b"board ", b"release "])
                             for _ in range(20000 + rng.randrange(40000)))
            put(f"{name}.DOC", words)
            put("FILE_ID.DIZ", make_release.cp437(diz(name)))
            put("RELEASE.NFO", make_release.cp437(make_release.nfo_lines()))
            put(f"{name}.EXE", b"MZ" + rng.randbytes(20000 + rng.randrange(200000)))
            if big:
                with open(os.path.join(work, "DATA.BIN"), "wb") as f:
                    for _ in range(big):
                        f.write(rng.randbytes(1024 * 1024))
            target = os.path.abspath(os.path.join(out, name + ".ZIP"))
            if os.path.exists(target):
                os.remove(target)
            files = [f"{name}.DOC", "FILE_ID.DIZ", "RELEASE.NFO", f"{name}.EXE"]
            if big:
                files.append("DATA.BIN")
            subprocess.run(["zip", "-q", "-9", target] + files, cwd=work, check=True)
        if name in DAMAGED:
            damage(target)


if __name__ == "__main__":
    main()
