#!/usr/bin/env python3
"""Writes a seeded, reproducible corpus of release-like archives for the batch benchmark.

make_corpus.py <dir> [count] [seed]

Each archive holds a FILE_ID.DIZ, a release NFO, text, incompressible data, junk entries
(README.TXT, ADVERT.EXE, in the top folder and in sub-folders) and sub-folders, from 0.2 to
about 4 MB.
"""
import os
import random
import sys
import zipfile


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 120
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1997)
    os.makedirs(out, exist_ok=True)
    words = [b"release", b"group", b"courier", b"board", b"greets", b"crack", b"docs",
             b"setup", b"level", b"music", b"intro", b"patch"]
    for i in range(count):
        path = os.path.join(out, "REL%04d.zip" % i)
        target = rng.randint(200_000, 4_000_000)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("FILE_ID.DIZ", b"\xdb\xdb release %d \xdb\xdb\r\n" % i * 5)
            z.writestr("release.nfo", (b"\xc9" + b"\xcd" * 60 + b"\xbb\r\n") * 40)
            z.writestr("README.TXT", b"read me\r\n" * 50)
            z.writestr("ADVERT.EXE", rng.randbytes(20_000), zipfile.ZIP_STORED)
            z.writestr("docs/readme.txt", b"more to read\r\n" * 80)
            text = b" ".join(rng.choice(words) for _ in range(target // 14))
            z.writestr("docs/manual.txt", text)
            z.writestr("data/game.dat", rng.randbytes(target // 2))
            z.writestr("data/sub/ADVERT.EXE", rng.randbytes(5_000))
            z.writestr("data/sub/level.bin", rng.randbytes(target // 8), zipfile.ZIP_STORED)
            z.comment = b"old comment of release %d" % i


if __name__ == "__main__":
    main()
