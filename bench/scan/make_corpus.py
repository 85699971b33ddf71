#!/usr/bin/env python3
"""A directory of small archives for the scan benchmark: each a real ZIP with a
description and a text file, written straight from bytes so 10,000 take a second."""
import io
import os
import sys
import zipfile

target, count = sys.argv[1], int(sys.argv[2])
os.makedirs(target, exist_ok=True)
for i in range(count):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("file_id.diz", f"Release {i:05d}\r\nA small archive\r\n")
        archive.writestr("readme.txt", "x" * (i % 500))
    with open(os.path.join(target, f"release-{i:05d}.zip"), "wb") as out:
        out.write(buffer.getvalue())
