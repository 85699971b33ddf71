#!/usr/bin/env python3
"""Seeded release folders for bench/targets/extract.sh: a file_id.diz, an NFO, a text file
and a noise file (0.5-3 MB in all) in each of COUNT folders.

    make_releases.py DIR COUNT
"""

import os
import random
import sys


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(7)
    words = [b"alpha", b"beta", b"gamma", b"delta", b"data", b"release", b"\r\n"]
    for i in range(count):
        folder = os.path.join(out, f"REL{i:04}")
        os.makedirs(os.path.join(folder, "docs"), exist_ok=True)
        with open(os.path.join(folder, "file_id.diz"), "wb") as f:
            f.write(b"Release %d\r\n(c) the bench crew\r\n" % i)
        with open(os.path.join(folder, "release.nfo"), "wb") as f:
            f.write(b"\xc9" + b"\xcd" * 40 + b"\xbb\r\n" + b"release notes\r\n" * 200)
        size = rng.randint(1 << 19, 3 << 20)
        text = bytearray()
        while len(text) < size // 2:
            text += rng.choice(words) + b" "
        with open(os.path.join(folder, "docs", "text.dat"), "wb") as f:
            f.write(text)
        with open(os.path.join(folder, "noise.bin"), "wb") as f:
            f.write(rng.randbytes(size // 2))


if __name__ == "__main__":
    main()
