#!/usr/bin/env python3
"""Release archives for the screenshots: a release with a typical CP437 NFO (a double-line
frame, a shaded block logo, text lines) and its file_id.diz.

    make_release.py ARCHIVE             one release
    make_release.py --nfo FILE          only the NFO's bytes (CP437, CR LF)
"""

import sys
import zipfile

LOGO = [
    r"  ▄████▄  ██    ██  ▄████▄  ██████▄ ██████▄  ▄████▄  ██     ██ ",
    r" ██▀  ▀██ ██    ██ ██▀  ▀██ ██   ██ ██   ██ ██▀  ▀██ ██  ▄  ██ ",
    r" ██    ██ ██    ██ ████████ ██████▀ ██████▀ ██    ██ ██ ███ ██ ",
    r" ██  ▄▄██ ██▄  ▄██ ██    ██ ██ ▀██▄ ██ ▀██▄ ██▄  ▄██ ████▀████ ",
    r"  ▀████▀█  ▀████▀  ██    ██ ██   ██ ██   ██  ▀████▀  ███   ███ ",
]

W = 74  # inner width of the frame


def framed(text=""):
    return "║" + text.ljust(W)[:W] + "║"


def rule(left, fill, right):
    return left + fill * W + right


def field(name, value, name2=None, value2=None):
    left = f"  {name} {'.' * (13 - len(name))} {value}"
    if name2 is None:
        return framed(left)
    right = f"{name2} {'.' * (10 - len(name2))} {value2}"
    return framed(left.ljust(40) + right)


def nfo_lines():
    lines = []
    lines.append(rule("╔", "═", "╗"))
    lines.append(framed())
    for row in LOGO:
        lines.append(framed("     " + row))
    lines.append(framed())
    shade = "░░░▒▒▒▓▓▓███"
    lines.append(framed("  " + shade + "  P  R  E  S  E  N  T  S   " + shade[::-1].ljust(0)))
    lines.append(framed())
    lines.append(rule("╠", "═", "╣"))
    lines.append(framed())
    lines.append(field("RELEASE", "Bench Tools v1.0"))
    lines.append(field("CRACKER", "n/a (freeware)", "SUPPLIER", "The Team"))
    lines.append(field("DATE", "08-15-1997", "DISKS", "02 x 1.44"))
    lines.append(field("TYPE", "Utility", "FORMAT", "ZIP"))
    lines.append(field("OS", "DOS 5.0+", "PROTECT", "None"))
    lines.append(framed())
    lines.append(rule("╟", "─", "╢"))
    lines.append(framed("  ▓▒░ RELEASE NOTES ░▒▓"))
    lines.append(rule("╟", "─", "╢"))
    lines.append(framed())
    for text in [
        "A set of tools for the archive scene: test every archive of an upload,",
        "strip the junk that other groups add, put your own comment and NFO in,",
        "and write a file list with each archive's FILE_ID.DIZ.",
        "",
        "Unzip to a directory of your own and run SETUP.EXE. Every disk carries",
        "a FILE_ID.DIZ; check them all before you spread the release.",
    ]:
        lines.append(framed("  " + text))
    lines.append(framed())
    lines.append(rule("╟", "─", "╢"))
    lines.append(framed("  ▓▒░ INSTALL ░▒▓"))
    lines.append(rule("╟", "─", "╢"))
    lines.append(framed())
    lines.append(framed("    ┌──────────┐     ┌──────────┐     ┌──────────┐     ┌──────────┐"))
    lines.append(framed("    │  UNZIP   ├─────┤  SETUP   ├─────┤   TEST   ├─────┤  ENJOY   │"))
    lines.append(framed("    └──────────┘     └──────────┘     └──────────┘     └──────────┘"))
    lines.append(framed())
    lines.append(rule("╟", "─", "╢"))
    lines.append(framed("  ▓▒░ GROUP NEWS ░▒▓"))
    lines.append(rule("╟", "─", "╢"))
    lines.append(framed())
    for text in [
        "We are looking for: fast couriers, a 24/7 site with T1 or better,",
        "and coders who know their way around the ZIP format.",
        "",
        "Contact us on the boards below. No lamers, no requests.",
    ]:
        lines.append(framed("  " + text))
    lines.append(framed())
    lines.append(rule("╟", "─", "╢"))
    lines.append(framed("  ▓▒░ BOARDS ░▒▓"))
    lines.append(rule("╟", "─", "╢"))
    lines.append(framed())
    lines.append(framed("    ┌────────────────────┬──────────┬──────────────────┬─────────┐"))
    lines.append(framed("    │ BOARD              │ STATUS   │ SYSOP            │ NODES   │"))
    lines.append(framed("    ├────────────────────┼──────────┼──────────────────┼─────────┤"))
    for board, status, sysop, nodes in [
        ("The Shaded Block", "WHQ", "Cursor", "4"),
        ("Codepage Castle", "EHQ", "Halfblock", "2"),
        ("Line Drawing BBS", "Member", "Corner", "6"),
    ]:
        lines.append(framed(f"    │ {board:<18} │ {status:<8} │ {sysop:<16} │ {nodes:>7} │"))
    lines.append(framed("    └────────────────────┴──────────┴──────────────────┴─────────┘"))
    lines.append(framed())
    lines.append(framed("  " + "▀▄" * 35))
    lines.append(framed("  " + "█▓▒░" * 17 + "█▓"))
    lines.append(rule("╚", "═", "╝"))
    lines.append("                        ·∙ greets to all the boards ∙·")
    return lines


DIZ = [
    "┌────────────────────────────────────────┐",
    "│ ▓▒░ BENCH TOOLS v1.0 ░▒▓      [01/02]  │",
    "├────────────────────────────────────────┤",
    "│ Release utilities for the archive      │",
    "│ scene: test, clean, comment and list   │",
    "│ your uploads.                          │",
    "│ ██████████████▓▓▓▓▓▓▓▒▒▒▒▒▒▒░░░░░░░░░  │",
    "└────────────────────────────────────────┘",
]


def cp437(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--nfo":
        with open(sys.argv[2], "wb") as f:
            f.write(cp437(nfo_lines()))
        return
    path = sys.argv[1]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("FILE_ID.DIZ", cp437(DIZ))
        z.writestr("RELEASE.NFO", cp437(nfo_lines()))
        z.writestr("SETUP.EXE", b"MZ" + bytes(40000))
        z.writestr("docs/README.TXT", b"Read me first.\r\n" * 40)
        z.writestr("docs/ORDER.FRM", b"Order form\r\n" * 20)


if __name__ == "__main__":
    main()
