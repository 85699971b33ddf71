#!/usr/bin/env python3
"""Seeded inputs of bench/methods/run.sh, made once under the given folder:
  dos/      copies of the Shrink and Implode archives of tests/data/defacto2 (HWSHRINK.ZIP,
            HWIMPODE.ZIP, PKZ110EI.ZIP), as many rounds as make 200 MB of archives;
  big.bin   100 MB of text-like lines and noise; and big-<method>.zip of it by 7zz
            -mm=<method> for Deflate64, LZMA, PPMd, and stored.zip (no compression)."""
import os
import random
import shutil
import subprocess
import sys

DOS = ["HWSHRINK.ZIP", "HWIMPODE.ZIP", "PKZ110EI.ZIP"]
METHODS = ["Deflate64", "LZMA", "PPMd"]


def main():
    work, data = sys.argv[1], sys.argv[2]
    dos = os.path.join(work, "dos")
    if not os.path.isdir(dos):
        os.makedirs(dos + ".tmp", exist_ok=True)
        total, n = 0, 0
        while total < 200 << 20:
            for name in DOS:
                dest = os.path.join(dos + ".tmp", "%04d-%s" % (n, name))
                shutil.copyfile(os.path.join(data, name), dest)
                total += os.path.getsize(dest)
            n += 1
        os.rename(dos + ".tmp", dos)
    big = os.path.join(work, "big.bin")
    if not os.path.exists(big):
        rng = random.Random(22)
        words = [bytes(rng.choice(b"etaoinshrdlucmfwypvbgkqjxz") for _ in range(rng.randint(2, 9)))
                 for _ in range(3000)]
        with open(big + ".tmp", "wb") as f:
            written = 0
            while written < 100 << 20:
                if rng.random() < 0.1:
                    chunk = rng.randbytes(4096)
                else:
                    chunk = b"".join(b" ".join(rng.choice(words) for _ in range(12)) + b"\r\n"
                                     for _ in range(60))
                f.write(chunk)
                written += len(chunk)
        os.rename(big + ".tmp", big)
    for method in METHODS + ["Copy"]:
        out = os.path.join(work, "stored.zip" if method == "Copy" else "big-%s.zip" % method)
        if not os.path.exists(out):
            subprocess.run(["7zz", "a", "-tzip", "-bd", "-mm=" + method, out + ".tmp.zip", "big.bin"],
                           cwd=work, check=True, stdout=subprocess.DEVNULL)
            os.rename(out + ".tmp.zip", out)


if __name__ == "__main__":
    main()
