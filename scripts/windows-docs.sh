#!/usr/bin/env bash
# Writes the texts of the Windows zip into DIR, for Notepad (CR LF line
# ends, plain ASCII): the manual pages rendered as text, queldran.txt and
# queldran-tool.txt, and README.txt, the README written for Windows
# (docs/README-windows.txt; the Unix README speaks of bash and scripts a
# Windows sysop does not have).
#
#   bash scripts/windows-docs.sh DIR
#
# The pages go through tbl first: the tool's field guide is a table, and
# nroff alone runs its rows together into one paragraph.  Needs groff.
set -euo pipefail
mkdir -p "$1"
dir=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."

crlf() { sed 's/$/\r/'; }

for page in queldran queldran-tool; do
  # col -bx: the overstrikes (bold, underline) and tabs become plain text.
  tbl "man/$page.1" | nroff -man -Tascii | col -bx | crlf \
    >"$dir/$page.txt"
  [[ -s $dir/$page.txt ]] || { echo "windows-docs: $page.1 rendered empty" >&2; exit 1; }
done
crlf <docs/README-windows.txt >"$dir/README.txt"
