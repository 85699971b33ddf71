#!/usr/bin/env python3
"""Builds the preview benchmark's archive of many small entries, the same bytes on every run.

    make_many.py OUT.zip [--entries N]

A FILE_ID.DIZ, a 64 KB release.nfo of CP437 art and N small text files in folders of 1,000
(default 100,000 entries). Nothing is rebuilt when OUT.zip.stamp names the same parameters.
"""

import argparse
import os
import random
import sys
import zipfile

VERSION = 1
FILE_TIME = (2024, 1, 1, 12, 0, 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--entries", type=int, default=100000)
    args = parser.parse_args()
    stamp = args.out + ".stamp"
    want = f"version {VERSION} entries {args.entries}\n"
    if os.path.exists(args.out) and os.path.exists(stamp) and open(stamp).read() == want:
        return
    print(f"building {args.out} ({args.entries} entries, once)", file=sys.stderr)
    rng = random.Random(5)
    blocks = bytes([0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0x20, 0x20])
    nfo = bytearray()
    while len(nfo) < 65536:
        nfo += bytes(rng.choice(blocks) for _ in range(rng.randint(20, 78))) + b"\r\n"
    tmp = args.out + ".tmp"

    def put(z, name, data):
        info = zipfile.ZipInfo(name, FILE_TIME)
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, data)

    with zipfile.ZipFile(tmp, "w") as z:
        put(z, "FILE_ID.DIZ", b"A release of many small files\r\n")
        put(z, "release.nfo", bytes(nfo))
        for i in range(args.entries):
            put(z, "data/part%03d/file%06d.txt" % (i // 1000, i),
                (b"line %d " % i) * rng.randint(1, 20))
    os.replace(tmp, args.out)
    with open(stamp, "w") as f:
        f.write(want)


if __name__ == "__main__":
    main()
