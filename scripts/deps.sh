#!/bin/sh
# Installs the Debian packages that building, running and testing Quarrow need,
# and nothing when they are all present. Usage: scripts/deps.sh [extra packages...]
set -eu

# libqt6sql6-sqlite: the SQLite driver of Qt SQL, for the catalogue of past releases.
# parallel: GNU parallel, for the test of splitting a batch over hosts (quarrow-cli --json).
# fonts-terminus-otb: a bitmap face whose cells the CP437 blocks and lines fill exactly, for
# the description and NFO boxes (DejaVu Sans Mono is the fallback).
# libdeflate-dev: its CRC-32, several times zlib's (every tested entry is CRC'd).
# libansilove-dev: the VGA font renderer behind the pictures of descriptions and NFOs.
# libgd-dev: draws the pictures' 24-bit colours and fallback glyphs over libansilove's.
# fonts-unifont: the fallback glyphs, 8 x 16 like the VGA font's, for characters beyond CP437.
# ansilove: the command-line renderer the pictures are compared with in the tests.
PACKAGES="cmake g++ make pkg-config qt6-base-dev libqt6sql6-sqlite libzip-dev zlib1g-dev libdeflate-dev libgtest-dev zip unzip fonts-dejavu-core fonts-terminus-otb libansilove-dev libgd-dev fonts-unifont ansilove parallel $*"
# libarchive-dev: the reader of 7z, RAR, LHA, CAB, ISO and tar archives.
# arj: ARJ archives are read through the arj program (libarchive has no ARJ reader).
# 7zip, jlha-utils: 7zz and lha make the 7z and LHA fixtures of the tests; 7zz is also the
# comparison in the formats benchmark.
PACKAGES="$PACKAGES libarchive-dev arj 7zip jlha-utils"
# unar: lsar and unar read ARC, PAK, ZOO, LBR, RAR 1.5-2.x and LHA with 8-bit names.
# arc: writes the ARC fixtures of the tests; nomarch, a second ARC reader, checks them.
# unace: ACE archives are read through unace 1.2 (ACE 1.0; ACE 2.0's methods are unsupported).
PACKAGES="$PACKAGES unar arc nomarch unace"
# clang, libclang-rt-14-dev, libfuzzer-14-dev: the "asan" and "fuzz" presets (sanitizer
# runtimes and libFuzzer; the normal build replays the fuzz inputs without them).
PACKAGES="$PACKAGES clang libclang-rt-14-dev libfuzzer-14-dev"
# clang-tidy: scripts/complexity.sh measures the functions' cognitive complexity with it.
PACKAGES="$PACKAGES clang-tidy"
# xvfb, xdotool, imagemagick: scripts/screenshots drives the window on a virtual display and
# grabs the README's pictures.
PACKAGES="$PACKAGES xvfb xdotool imagemagick"
# liblzma-dev, libzstd-dev: the LZMA, XZ and Zstandard methods of ZIP entries.
PACKAGES="$PACKAGES liblzma-dev libzstd-dev"
# libbz2-dev: bzip2 entries read straight from the file, their blocks on several threads.
PACKAGES="$PACKAGES libbz2-dev"
# chromium, chromium-driver, python3-selenium: the web pages of a file area are tested in a
# real headless browser.
PACKAGES="$PACKAGES chromium chromium-driver python3-selenium"
# python3: the build makes the sample file area of a first start with its release makers
PACKAGES="$PACKAGES python3"
# libssl-dev: OpenSSL's libcrypto SHA-256 (the CPU's SHA instructions) for the catalogue's
# hashes, taken in the test's own read of each archive.
PACKAGES="$PACKAGES libssl-dev"
# libqt6sql6-psql, postgresql: a catalogue that several machines share on a PostgreSQL server
# (Qt SQL's QPSQL driver); the tests start a server of their own with initdb and pg_ctl.
PACKAGES="$PACKAGES libqt6sql6-psql postgresql"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing" >&2
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
