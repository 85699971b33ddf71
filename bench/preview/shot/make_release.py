#!/usr/bin/env python3
"""A release archive with a CP437 NFO (box drawing, shading blocks) and a description,
for the preview screenshot."""

import sys
import zipfile

NFO = r"""
          ▄▄▄▄▄▄▄▄▄   ▄▄    ▄▄   ▄▄▄▄▄▄    ▄▄▄▄▄▄▄    ▄▄▄▄▄▄▄
         ██▀▀▀▀▀▀██  ██    ██  ██▀▀▀▀██  ██▀▀▀▀▀██  ██▀▀▀▀▀██
         ██  ░▒▓ ██  ██    ██  ████████  ███████▀   ███████▀
         ██▄▄▄▄▄▄██▄ ▀██▄▄██▀  ██    ██  ██   ▀██▄  ██   ▀██▄
          ▀▀▀▀▀▀▀▀▀▀   ▀▀▀▀    ▀▀    ▀▀  ▀▀     ▀▀  ▀▀     ▀▀
   ░░░░░░▒▒▒▒▒▒▓▓▓▓▓▓██████  Q U A R R O W  ██████▓▓▓▓▓▓▒▒▒▒▒▒░░░░░░

   ╔══════════════════════════════════════════════════════════════╗
   ║  RELEASE ....... Bench Tools v1.0                            ║
   ║  DATE .......... 08-15-97           DISKS ...... 02 x 1.44   ║
   ║  TYPE .......... Utility            FORMAT ..... ZIP         ║
   ╟──────────────────────────────────────────────────────────────╢
   ║  Unzip to a directory of your own and run SETUP.EXE.         ║
   ║  Every disk carries a FILE_ID.DIZ; check them all first.     ║
   ╠══════════════════════════════════════════════════════════════╣
   ║   ┌────────┐   ┌────────┐   ┌────────┐   ░▒▓█ █▓▒░           ║
   ║   │ SUPPLY │───│  TEST  │───│  PACK  │   shading test        ║
   ║   └────────┘   └────────┘   └────────┘   ▀▄▀▄▀▄▀▄            ║
   ╚══════════════════════════════════════════════════════════════╝
                      ·∙ greets to all the boards ∙·
"""

DIZ = """┌────────────────────────────────────┐
│ ▓▒░ BENCH TOOLS v1.0 ░▒▓  [01/02]  │
│ Release utilities for the archive  │
│ scene: test, clean, comment, list. │
│ ████████████████▓▓▓▓▓▒▒▒▒▒░░░░░░░  │
└────────────────────────────────────┘
"""


def main():
    path = sys.argv[1]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("FILE_ID.DIZ", DIZ.replace("\n", "\r\n").encode("cp437"))
        z.writestr("RELEASE.NFO", NFO.lstrip("\n").replace("\n", "\r\n").encode("cp437"))
        z.writestr("SETUP.EXE", b"MZ" + bytes(4000))
        z.writestr("docs/README.TXT", b"Read me first.\r\n" * 40)
        z.writestr("docs/ORDER.FRM", b"Order form\r\n" * 20)


if __name__ == "__main__":
    main()
