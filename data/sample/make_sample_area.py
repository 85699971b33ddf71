#!/usr/bin/env python3
"""The sample file area a first start opens: a handful of releases that show what Quarrow
does, made from the project's own release makers.

    make_sample_area.py DIR

BENCHTLS.ZIP   a CP437 art NFO and description
ANSIDIZ.ZIP    an ANSI description with its SAUCE record
UTF8NFO.ZIP    an NFO saved as UTF-8
DOORKIT1.ZIP, DOORKIT3.ZIP
               a set of three disks ("[1/3]", "[3/3]"), the second missing
DAMAGED.ZIP    a release with a damaged byte: its test fails with a CRC error
"""

import os
import shutil
import sys
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "scripts", "screenshots"))
import make_release  # noqa: E402
import make_texts  # noqa: E402

# Fixed times: the same bytes at every build.
WHEN = (1996, 5, 17, 12, 0, 0)


def write(z, name, data):
    info = zipfile.ZipInfo(name, WHEN)
    info.compress_type = zipfile.ZIP_DEFLATED
    z.writestr(info, data)


def disk_diz(n, total):
    return make_release.cp437([
        "DOOR KIT v5  [%d/%d]" % (n, total),
        "A door game kit for the boards.",
        "Disk %d of %d." % (n, total),
    ])


def main():
    out = sys.argv[1]
    tmp = out + ".new"
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)

    with zipfile.ZipFile(os.path.join(tmp, "BENCHTLS.ZIP"), "w") as z:
        write(z, "FILE_ID.DIZ", make_release.cp437(make_release.DIZ))
        write(z, "RELEASE.NFO", make_release.cp437(make_release.nfo_lines()))
        write(z, "SETUP.EXE", b"MZ" + bytes(20000))
    with zipfile.ZipFile(os.path.join(tmp, "ANSIDIZ.ZIP"), "w") as z:
        write(z, "FILE_ID.DIZ", make_texts.ansi_diz())
        write(z, "SHADES.EXE", b"MZ" + bytes(2000))
    with zipfile.ZipFile(os.path.join(tmp, "UTF8NFO.ZIP"), "w") as z:
        write(z, "FILE_ID.DIZ", "UTF8TOOL v2.1 - an NFO in UTF-8\r\n".encode("cp437"))
        write(z, "release.nfo", make_texts.utf8_nfo())
        write(z, "UTF8TOOL.EXE", b"MZ" + bytes(2000))
    for n in (1, 3):
        with zipfile.ZipFile(os.path.join(tmp, "DOORKIT%d.ZIP" % n), "w") as z:
            write(z, "FILE_ID.DIZ", disk_diz(n, 3))
            write(z, "DOORKIT.%03d" % n, bytes([n]) * 3000)
    damaged = os.path.join(tmp, "DAMAGED.ZIP")
    with zipfile.ZipFile(damaged, "w") as z:
        write(z, "FILE_ID.DIZ", "BROKEN TOOL v0.9 - a damaged upload\r\n".encode("cp437"))
        write(z, "PROGRAM.EXE", bytes(range(256)) * 64)
    # One byte of the program's compressed data changed: the archive opens, its test fails.
    with zipfile.ZipFile(damaged) as z:
        info = z.getinfo("PROGRAM.EXE")
    with open(damaged, "r+b") as f:
        f.seek(info.header_offset + 30 + len("PROGRAM.EXE") + info.compress_size // 2)
        byte = f.read(1)
        f.seek(-1, 1)
        f.write(bytes([byte[0] ^ 0x55]))

    shutil.rmtree(out, ignore_errors=True)
    os.rename(tmp, out)


if __name__ == "__main__":
    main()
