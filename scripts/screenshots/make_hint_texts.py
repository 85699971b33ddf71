#!/usr/bin/env python3
"""Releases whose texts use what SAUCE and modern editors add, for the README's pictures:
AMIGANFO.ZIP an NFO whose SAUCE record names the Amiga Topaz font, TRUECOL.ZIP an ANSI NFO
in 24-bit colour, LATIN1.ZIP a German NFO saved in Latin-1, SEVERAL.ZIP three NFOs none of
which the NFO list names, VGA866.ZIP a description and an NFO in code page 866 (Cyrillic)
whose SAUCE records name the IBM VGA font of that page.

    make_hint_texts.py DIR
"""

import os
import sys
import zipfile

ESC = "\x1b["


def sauce(title, group, width, flags, font):
    def field(text, size):
        return text.encode("latin-1")[:size].ljust(size, b" ")

    record = b"SAUCE00" + field(title, 35) + field("quarrow", 20) + field(group, 20) + field("19940301", 8)
    record += (0).to_bytes(4, "little") + bytes([1, 1]) + width.to_bytes(2, "little")
    record += bytes(6) + bytes([0, flags]) + font.encode("latin-1").ljust(22, b"\0")
    return b"\x1a" + record


def amiga_nfo():
    # Amiga art is drawn in the Topaz font's Latin-1 letters, not in CP437's boxes.
    lines = [
        "  _____ _____ _____ _____ _____ _____ _____ ",
        " /  _  \\   __\\  _  \\  _  \\  _  \\  _  \\   __\\",
        " |  |  |   __|  |  |  |  |  |  |  |  |   __|",
        " \\_____/_____/__|__/_____/__|__/_____/_____/",
        "",
        "   ·×· T O P A Z  ·  T H E  A M I G A  ·×·",
        "",
        "   Release ..... Topaz Tools v1.3",
        "   Group ....... AMIGA ELITE",
        "   Date ........ 01-03-1994",
        "   Disks ....... 2 × 880 KB",
        "",
        "   «Drawn in Topaz 2+, as Workbench shows it»",
    ]
    text = ("\r\n".join(lines) + "\r\n").encode("latin-1")
    return text + sauce("Topaz Tools", "AMIGA ELITE", 48, 0x00, "Amiga Topaz 2+")


def truecolour_nfo():
    out = []
    width = 64
    for row in range(6):
        line = ""
        for col in range(width):
            r = int(255 * col / (width - 1))
            g = int(255 * row / 5)
            b = 255 - r
            line += f"{ESC}48;2;{r};{g};{b}m "
        out.append(line + ESC + "0m")
    out.append("")
    title = "24-BIT COLOUR ANSI"
    line = ""
    for i, ch in enumerate(title):
        line += f"{ESC}1;38;2;{255 - i * 12};{80 + i * 9};{40 + i * 11}m{ch}"
    out.append("  " + line + ESC + "0m  " + ESC + "38;5;214mand the 256-colour palette" + ESC + "0m")
    out.append("  " + "".join(f"{ESC}48;5;{n}m  " for n in range(232, 256)) + ESC + "0m")
    out.append("  " + ESC + "0;80;160;255t" + ESC + "1;255;255;0t PabloDraw's own 24-bit codes " + ESC + "0m")
    return ("\r\n".join(out) + "\r\n").encode("cp437")


def latin1_nfo():
    lines = [
        "=====================================================================",
        "  Größte Sammlung für Straßenkarten  -  «Übersicht» v2.0",
        "=====================================================================",
        "",
        "  Veröffentlicht ... 1998-11-02        Gruppe ..... SÜDWEST",
        "  Größe ............ 3 × 1,44 MB       Sprache .... Deutsch",
        "",
        "  Diese Ausgabe enthält alle Städte, Dörfer und Straßen;",
        "  sie läuft unter DOS ab Version 5.0. Viel Spaß beim Ausprobieren!",
        "  Français: déjà vu, à bientôt, garçon — “smart quotes” too.",
    ]
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")


def several():
    def nfo(title):
        return (f"  {title}\r\n  " + "─" * len(title) + "\r\n").encode("cp437")
    return [
        ("docs/notes.nfo", nfo("Notes kept beside the docs")),
        ("TOOLS.NFO", nfo("Tools v1.0 by TEAM, the release's own NFO")),
        ("team.nfo", nfo("TEAM: the group's advert")),
        ("readme.txt", b"Read me.\r\n"),
        ("setup.exe", b"MZ" + bytes(2000)),
    ]


def cp866_texts():
    # Written in the code page the SAUCE font names: the same bytes are box art and Cyrillic.
    nfo_lines = [
        "╔══════════════════════════════════════════╗",
        "║  Дисковый Менеджер v2.1                  ║",
        "║  Группа ....: МИР                        ║",
        "║  Дата ......: 01.03.1994                 ║",
        "║  Диски .....: 02                         ║",
        "╚══════════════════════════════════════════╝",
        "",
        "  Программа для DOS: копирует, проверяет и",
        "  сжимает дискеты. Работает на 286 и выше.",
    ]
    nfo = "\r\n".join(nfo_lines).encode("cp866") + b"\r\n"
    diz = "Дисковый Менеджер v2.1 [01/02]\r\n░▒▓ от группы МИР ▓▒░\r\n".encode("cp866")
    return (diz + sauce("Disk Manager", "MIR", 45, 0, "IBM VGA 866"),
            nfo + sauce("Disk Manager", "MIR", 80, 0, "IBM VGA 866"))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    archives = {
        "AMIGANFO.ZIP": [("release.nfo", amiga_nfo()), ("topaz.exe", b"MZ" + bytes(1000))],
        "TRUECOL.ZIP": [("release.nfo", truecolour_nfo()), ("colours.exe", b"MZ" + bytes(1000))],
        "LATIN1.ZIP": [("release.nfo", latin1_nfo()), ("karten.exe", b"MZ" + bytes(1000))],
        "TOOLS-TEAM.ZIP": several(),
        "VGA866.ZIP": [("file_id.diz", cp866_texts()[0]), ("release.nfo", cp866_texts()[1]),
                       ("diskman.exe", b"MZ" + bytes(1000))],
    }
    for name, entries in archives.items():
        with zipfile.ZipFile(os.path.join(out, name), "w", zipfile.ZIP_DEFLATED) as z:
            for entry, data in entries:
                z.writestr(entry, data)


if __name__ == "__main__":
    main()
