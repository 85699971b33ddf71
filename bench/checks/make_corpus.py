#!/usr/bin/env python3
"""Builds the release-check benchmark's directory, the same bytes on every run (fixed seed,
fixed entry times).

    make_corpus.py OUT [--count N] [--seed S]

OUT/*.zip   N release archives of 40-700 KB in sets of ten volumes (grp-t000d01.zip ...),
            each with a file_id.diz carrying its disk count "[03/10]", an NFO of CP437 art,
            a text document and data that deflates a little
Nothing is rebuilt when OUT/STAMP says the directory was made with the same parameters.
"""

import argparse
import os
import random
import shutil
import zipfile

VERSION = 2
DATE = (2024, 1, 1, 12, 0, 0)
WORDS = ("release crack patch group greetings members ascii art disk volume track data game demo "
         "music trainer update version fixed added removed bug the a of to and in for with").split()


def text(rng, size):
    out = []
    while sum(len(w) + 1 for w in out) < size:
        out.append(rng.choice(WORDS) + ("\r\n" if rng.random() < 0.12 else " "))
    return "".join(out).encode("ascii")[:size]


def art(rng, lines):
    blocks = bytes([0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xC4, 0xCD, 0xBA])
    return b"".join(bytes(rng.choice(blocks + b"  ") for _ in range(rng.randint(20, 78))) + b"\r\n"
                    for _ in range(lines))


def data(rng, size):
    # Half random bytes, half runs: deflates to about three quarters.
    out = bytearray()
    while len(out) < size:
        out += rng.randbytes(256) if rng.random() < 0.5 else bytes([rng.randrange(256)]) * 256
    return bytes(out[:size])


def add(archive, name, payload):
    info = zipfile.ZipInfo(name, DATE)
    info.compress_type = zipfile.ZIP_DEFLATED
    archive.writestr(info, payload)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=15)
    args = parser.parse_args()
    stamp = f"{VERSION} {args.count} {args.seed}\n"
    stamp_path = os.path.join(args.out, "STAMP")
    if os.path.exists(stamp_path) and open(stamp_path).read() == stamp:
        return
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    rng = random.Random(args.seed)
    for i in range(args.count):
        title, volume = divmod(i, 10)
        name = f"grp-t{title:03d}d{volume + 1:02d}.zip"
        diz = (f"Title {title} by GRP\r\n"
               f"[{volume + 1:02d}/10]\r\n"
               f"A release of the benchmark\r\n"
               f"in a set of ten volumes.\r\n").encode("ascii")
        with zipfile.ZipFile(os.path.join(args.out, name), "w") as archive:
            add(archive, "file_id.diz", diz)
            add(archive, "GRP.NFO", art(rng, rng.randint(20, 60)))
            add(archive, "readme.txt", text(rng, rng.randint(2_000, 20_000)))
            add(archive, f"data/disk{volume + 1:02d}.bin", data(rng, rng.randint(40_000, 700_000)))
    with open(stamp_path, "w") as f:
        f.write(stamp)


if __name__ == "__main__":
    main()
