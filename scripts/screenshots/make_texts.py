#!/usr/bin/env python3
"""Two releases whose texts are not plain CP437, for the README's pictures of them:
UTF8NFO.ZIP holds an NFO saved as UTF-8, ANSIDIZ.ZIP a file_id.diz of ANSI art that ends
with a SAUCE record.

    make_texts.py DIR
"""

import os
import sys
import zipfile

ESC = "\x1b["


def sauce(title, author, group, date, width, comments):
    def field(text, size):
        return text.encode("cp437")[:size].ljust(size, b" ")

    out = b"\x1a"
    if comments:
        out += b"COMNT" + b"".join(field(c, 64) for c in comments)
    record = b"SAUCE00" + field(title, 35) + field(author, 20) + field(group, 20) + field(date, 8)
    record += (0).to_bytes(4, "little") + bytes([1, 1]) + width.to_bytes(2, "little")
    record += bytes(6) + bytes([len(comments), 0x01]) + bytes(22)
    return out + record


def ansi_diz():
    y, c, w, g, r = ESC + "1;33m", ESC + "0;36m", ESC + "1;37m", ESC + "0;37m", ESC + "0m"
    lines = [
        f"{ESC}1;34m▄▄▄{ESC}1;36m▄▄▄{ESC}1;37m▄▄▄▄{ESC}1;36m▄▄▄{ESC}1;34m▄▄▄{r}  {y}SHADES{w} v1.0{r}",
        f"{ESC}44m{w} ░▒▓ ANSI DIZ ▓▒░ {r}  {c}colour tools{r}",
        f"{ESC}1;34m▀▀▀{ESC}1;36m▀▀▀{ESC}1;37m▀▀▀▀{ESC}1;36m▀▀▀{ESC}1;34m▀▀▀{r}  {g}for ANSI.SYS{r}",
        f"{ESC}2C{ESC}1;31m\x03{r} {ESC}1;32mdrawn in 16 colours{r}",
        f"{ESC}0;35m[{ESC}1;35m01/01{ESC}0;35m]{r}",
    ]
    text = "\r\n".join(lines) + "\r\n"
    return text.encode("cp437") + sauce("Shades ANSI", "quarrow", "SHADES", "19970401", 44,
                                        ["An ANSI description with its SAUCE record"])


def utf8_nfo():
    art = [
        "╔══════════════════════════════════════════════════════════════╗",
        "║   ██╗   ██╗████████╗███████╗      █████╗                     ║",
        "║   ██║   ██║╚══██╔══╝██╔════╝     ██╔══██╗                    ║",
        "║   ██║   ██║   ██║   █████╗ █████╗╚█████╔╝                    ║",
        "║   ██║   ██║   ██║   ██╔══╝ ╚════╝██╔══██╗                    ║",
        "║   ╚██████╔╝   ██║   ██║          ╚█████╔╝                    ║",
        "║    ╚═════╝    ╚═╝   ╚═╝           ╚════╝                     ║",
        "╟──────────────────────────────────────────────────────────────╢",
        "║ ░▒▓ An NFO saved as UTF-8, shown as its author drew it ▓▒░   ║",
        "║     Release .... UTF8TOOL v2.1       Date .... 2024-05-01    ║",
        "║     Files ...... 1 × 1.44 MB         Type .... Utility       ║",
        "╚══════════════════════════════════════════════════════════════╝",
    ]
    return ("\r\n".join(art) + "\r\n").encode("utf-8")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with zipfile.ZipFile(os.path.join(out, "ANSIDIZ.ZIP"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("FILE_ID.DIZ", ansi_diz())
        z.writestr("SHADES.EXE", b"MZ" + bytes(2000))
    with zipfile.ZipFile(os.path.join(out, "UTF8NFO.ZIP"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("FILE_ID.DIZ", "UTF8TOOL v2.1 - an NFO in UTF-8\r\n".encode("cp437"))
        z.writestr("release.nfo", utf8_nfo())
        z.writestr("UTF8TOOL.EXE", b"MZ" + bytes(2000))


if __name__ == "__main__":
    main()
