#!/usr/bin/env python3
"""Seeded text files for the tar.gz and bzip2 ZIP rows: 40 files of words, 100 MB in all.

    make_texts.py DIR
"""

import os
import random
import sys


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(11)
    letters = "abcdefghijklmnopqrstuvwxyz"
    words = ["".join(rng.choice(letters) for _ in range(rng.randint(2, 9))) for _ in range(5000)]
    for i in range(40):
        with open(os.path.join(out, f"text{i:02}.txt"), "w") as f:
            f.write(" ".join(rng.choice(words) for _ in range(400000)))


if __name__ == "__main__":
    main()
