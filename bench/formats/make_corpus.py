#!/usr/bin/env python3
"""Seeded inputs of bench/formats/run.sh: COUNT release folders packed by 7zz into .7z
archives, and COUNT RAR archives copied from the RAR fixtures of the tests (no free program
writes RAR). Made once; an existing corpus of the same count is kept."""
import argparse
import os
import random
import shutil
import subprocess
import sys

GOOD_RAR = [  # the fixtures that test good (tests/data/rar/SOURCES.md)
    "test_read_format_rar.rar",
    "test_read_format_rar_compress_normal.rar",
    "test_read_format_rar_unicode.rar",
    "test_read_format_rar_subblock.rar",
    "test_read_format_rar5_stored.rar",
    "test_read_format_rar5_compressed.rar",
    "test_read_format_rar5_unicode.rar",
]


def release_files(rng, folder, index):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "file_id.diz"), "wb") as f:
        f.write(b"Release %d\r\n(c) the bench crew\r\n" % index)
    with open(os.path.join(folder, "release.nfo"), "wb") as f:
        f.write(b"\xc9" + b"\xcd" * 40 + b"\xbb\r\n" + b"release notes\r\n" * 200)
    # Half text-like (compresses), half noise (does not): 0.5-3 MB in all.
    size = rng.randint(1 << 19, 3 << 20)
    words = [b"alpha", b"beta", b"gamma", b"delta", b"data", b"release", b"\r\n"]
    with open(os.path.join(folder, "text.dat"), "wb") as f:
        out = bytearray()
        while len(out) < size // 2:
            out += rng.choice(words) + b" "
        f.write(out)
    with open(os.path.join(folder, "noise.bin"), "wb") as f:
        f.write(rng.randbytes(size // 2))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("corpus")
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--rar-fixtures", required=True)
    args = parser.parse_args()
    stamp = os.path.join(args.corpus, "count")
    if os.path.exists(stamp) and open(stamp).read().strip() == str(args.count):
        return 0
    shutil.rmtree(args.corpus, ignore_errors=True)
    sevenz = os.path.join(args.corpus, "7z")
    rar = os.path.join(args.corpus, "rar")
    os.makedirs(sevenz)
    os.makedirs(rar)
    rng = random.Random(16)
    scratch = os.path.join(args.corpus, "scratch")
    for i in range(args.count):
        folder = os.path.join(scratch, "r%03d" % i)
        release_files(rng, folder, i)
        archive = os.path.join(sevenz, "r%03d.7z" % i)
        subprocess.run(["7zz", "a", "-bd", "-bso0", "-mx=5", archive, "."], cwd=folder,
                       check=True)
        shutil.rmtree(folder)
        src = os.path.join(args.rar_fixtures, GOOD_RAR[i % len(GOOD_RAR)])
        shutil.copyfile(src, os.path.join(rar, "r%03d.rar" % i))
    shutil.rmtree(scratch, ignore_errors=True)
    with open(stamp, "w") as f:
        f.write(str(args.count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
