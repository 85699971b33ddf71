#!/usr/bin/env python3
"""Builds the engine benchmark's corpus, the same bytes on every run (fixed seed, fixed file
times, names given to Info-ZIP zip in sorted order).

    make_corpus.py OUT [--count N] [--seed S]

OUT/releases/*.zip  N release-like archives of 0.2-8 MB: a FILE_ID.DIZ, an NFO of CP437 art,
                    text documents, incompressible data, junk entries, sub-folders
OUT/big.zip         about 1 GB in 10,000 entries, with file_id.diz among them
OUT/medium.zip      about 100 MB, with the junk entry extras/readme.old in the middle
OUT/add1k.txt       the 1 KB file the add measurement adds
OUT/comment.txt     a CP437 comment for the comment measurement
Nothing is rebuilt when OUT/STAMP says the corpus was made with the same parameters.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys

FILE_TIME = 1704110400  # 2024-01-01 12:00 UTC, for every file
VERSION = 1
WORDS = ("release crack patch group greetings members ascii art nfo diz docs install setup "
         "notes support the a of to and in for with from by on at is are was were be this "
         "that it as you we they read first please enjoy disk volume track data game demo "
         "music trainer keygen update version fixed added removed bug").split()


def base_text(rng, size):
    """Text that deflates to about a third, as documents do."""
    out = []
    total = 0
    line = []
    while total < size:
        word = rng.choice(WORDS)
        line.append(word)
        total += len(word) + 1
        if rng.random() < 0.12:
            out.append(" ".join(line) + "\r\n")
            line = []
    out.append(" ".join(line) + "\r\n")
    return "".join(out).encode("ascii")[:size]


def art(rng, lines):
    """NFO-style block art: CP437 shade and box bytes with a few words."""
    blocks = bytes([0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xC4, 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC])
    out = bytearray()
    for _ in range(lines):
        width = rng.randint(20, 78)
        row = bytearray(rng.choice(blocks + b"  ") for _ in range(width))
        if rng.random() < 0.3:
            word = rng.choice(WORDS).upper().encode()
            at = rng.randint(0, max(0, width - len(word)))
            row[at:at + len(word)] = word
        out += row + b"\r\n"
    return bytes(out)


def diz(rng, name):
    lines = [f"{name} (C) 2024".encode(), b"\xc9" + b"\xcd" * 40 + b"\xbb"]
    for _ in range(rng.randint(3, 8)):
        lines.append(" ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 7))).encode())
    lines.append(b"\xc8" + b"\xcd" * 40 + b"\xbc")
    return b"\r\n".join(lines) + b"\r\n"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def zip_folder(folder, archive):
    """Info-ZIP zip of every folder and file below folder, names in sorted order."""
    names = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        rel = os.path.relpath(root, folder)
        if rel != ".":
            names.append(rel + "/")
        names += [os.path.normpath(os.path.join(rel, f)) for f in sorted(files)]
    for root, dirs, files in os.walk(folder):
        for n in dirs + files:
            os.utime(os.path.join(root, n), (FILE_TIME, FILE_TIME))
    os.utime(folder, (FILE_TIME, FILE_TIME))
    if os.path.exists(archive):
        os.remove(archive)
    subprocess.run(["zip", "-q", "-X", "-@", os.path.abspath(archive)], cwd=folder,
                   input="\n".join(sorted(names)).encode(), check=True)


def release(rng, text, folder, name, size):
    """One release archive's files, about size bytes once zipped."""
    text_share = rng.uniform(0.1, 0.6)
    write(os.path.join(folder, "FILE_ID.DIZ"), diz(rng, name))
    write(os.path.join(folder, name[:8].upper() + ".NFO"), art(rng, rng.randint(40, 160)))
    # Text deflates to about a third: three times the share of text bytes.
    text_left = int(size * text_share * 3)
    docs = ["README.TXT", "docs/INSTALL.TXT", "docs/HISTORY.TXT", "extras/sub/NOTES.TXT"]
    for i, doc in enumerate(docs):
        part = text_left // (len(docs) - i)
        start = rng.randint(0, len(text) - part - 1)
        write(os.path.join(folder, doc), text[start:start + part])
        text_left -= part
    data_left = int(size * (1 - text_share))
    parts = rng.randint(1, 6)
    for i in range(parts):
        part = data_left // (parts - i)
        write(os.path.join(folder, f"data/{name.lower()}.{i + 1:03d}"), rng.randbytes(part))
        data_left -= part
    # Junk other groups leave in their releases.
    write(os.path.join(folder, "www.example-board.url"),
          b"[InternetShortcut]\r\nURL=http://example.invalid/\r\n")
    write(os.path.join(folder, "Thumbs.db"), rng.randbytes(rng.randint(2000, 20000)))
    write(os.path.join(folder, "extras/desktop.ini"), b"[.ShellClassInfo]\r\n")


def build(out, count, seed):
    rng = random.Random(seed)
    text = base_text(rng, 16 << 20)
    staging = os.path.join(out, "staging")
    os.makedirs(os.path.join(out, "releases"), exist_ok=True)
    for i in range(count):
        shutil.rmtree(staging, ignore_errors=True)
        size = int(rng.uniform(0.2, 8.0) * 1e6)
        name = f"REL{i:04d}"
        release(rng, text, staging, name, size)
        zip_folder(staging, os.path.join(out, "releases", f"{name.lower()}.zip"))
        if (i + 1) % 50 == 0:
            print(f"  {i + 1} of {count} release archives", file=sys.stderr)

    # About 1 GB in 10,000 entries: 20 folders of 500 files, one in six of them text.
    shutil.rmtree(staging, ignore_errors=True)
    for n in range(10000 - 1):
        folder = f"disk{n // 500 + 1:02d}"
        if n % 6 == 0:
            start = rng.randint(0, len(text) - 300001)
            data = text[start:start + rng.randint(1000, 300000)]
            write(os.path.join(staging, folder, f"notes{n:05d}.txt"), data)
        else:
            write(os.path.join(staging, folder, f"track{n:05d}.bin"),
                  rng.randbytes(rng.randint(20000, 220000)))
    write(os.path.join(staging, "file_id.diz"), diz(rng, "BIG"))
    print("  big archive", file=sys.stderr)
    zip_folder(staging, os.path.join(out, "big.zip"))

    # About 100 MB, 400 entries, the entry to remove in the middle.
    shutil.rmtree(staging, ignore_errors=True)
    for n in range(400):
        folder = ("data", "music", "extras")[n % 3]
        if n % 4 == 0:
            start = rng.randint(0, len(text) - 600001)
            write(os.path.join(staging, folder, f"doc{n:03d}.txt"), text[start:start + 600000])
        else:
            write(os.path.join(staging, folder, f"part{n:03d}.bin"), rng.randbytes(300000))
    write(os.path.join(staging, "extras", "readme.old"), base_text(rng, 5000))
    write(os.path.join(staging, "file_id.diz"), diz(rng, "MEDIUM"))
    print("  medium archive", file=sys.stderr)
    zip_folder(staging, os.path.join(out, "medium.zip"))
    shutil.rmtree(staging, ignore_errors=True)

    write(os.path.join(out, "add1k.txt"), base_text(rng, 1024))
    write(os.path.join(out, "comment.txt"), art(rng, 20))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    stamp = os.path.join(args.out, "STAMP")
    want = f"version {VERSION} count {args.count} seed {args.seed}\n"
    if os.path.exists(stamp) and open(stamp).read() == want:
        return
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    print(f"building the corpus in {args.out} (once)", file=sys.stderr)
    build(args.out, args.count, args.seed)
    with open(stamp, "w") as f:
        f.write(want)


if __name__ == "__main__":
    main()
