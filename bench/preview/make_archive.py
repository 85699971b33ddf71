#!/usr/bin/env python3
"""Writes the preview benchmark's archive: about 1 GB in 10,000 entries, the same bytes
for the same seed. Mostly incompressible data stored, some text deflated, in folders, with
a description and a 64 KB CP437 NFO at the end, where a reader finds them last."""

import argparse
import os
import random
import zipfile

BOX = bytes([0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC, 0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF])


def nfo_bytes(rnd, size):
    lines = []
    total = 0
    while total < size:
        art = bytes(rnd.choice(BOX) for _ in range(40))
        text = ("  release line %05d " % len(lines)).encode("ascii")
        line = art + text + b" " * (78 - len(art) - len(text)) + b"\r\n"
        lines.append(line)
        total += len(line)
    return b"".join(lines)[:size]


def text_bytes(rnd, size):
    words = [b"release", b"archive", b"quarrow", b"disk", b"upload", b"group", b"member"]
    out = bytearray()
    while len(out) < size:
        out += rnd.choice(words) + (b"\r\n" if rnd.random() < 0.1 else b" ")
    return bytes(out[:size])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("path")
    ap.add_argument("--seed", type=int, default=20240601)
    ap.add_argument("--entries", type=int, default=10000)
    ap.add_argument("--mean-kb", type=int, default=122)
    args = ap.parse_args()

    rnd = random.Random(args.seed)
    tmp = args.path + ".part"
    with zipfile.ZipFile(tmp, "w", allowZip64=True) as z:
        for i in range(args.entries):
            folder = "" if i % 10 == 0 else "dir%02d/sub%d/" % (i % 37, i % 5)
            size = rnd.randint(1024, 2 * args.mean_kb * 1024)
            info = zipfile.ZipInfo(folder + "file%05d.dat" % i,
                                   date_time=(1997, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0))
            if rnd.random() < 0.15:
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, text_bytes(rnd, size // 4))
            else:
                info.compress_type = zipfile.ZIP_STORED
                z.writestr(info, rnd.randbytes(size))
        diz = b"\xda\xc4\xc4 BENCH RELEASE 1.0 \xc4\xc4\xbf\r\n\xb3 10,000 files      \xb3\r\n"
        z.writestr(zipfile.ZipInfo("FILE_ID.DIZ", (1997, 8, 15, 2, 18, 0)), diz)
        info = zipfile.ZipInfo("RELEASE.NFO", (1997, 8, 15, 2, 18, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, nfo_bytes(rnd, 64 * 1024))
    os.replace(tmp, args.path)


if __name__ == "__main__":
    main()
