#!/usr/bin/env bash
# Builds the Windows programs with mingw-w64 and packs what a sysop needs
# into one zip: queldran.exe and queldran-tool.exe, their manual pages as
# text (scripts/windows-docs.sh), a README written for Windows, and the
# sample board with its commented QUELDRAN.CFG.
#
#   bash scripts/windows-zip.sh        # -> build-windows-release/queldran-VERSION-windows-x86_64.zip
#
# Needs g++-mingw-w64-x86-64, and groff (tbl, nroff) for the manual pages;
# the sample board is made with the native board maker (built into build/
# when it is not there yet).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
out=build-windows-release

cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUELDRAN_TESTS=OFF >/dev/null
cmake --build "$out" -j"$jobs" --target queldran queldran-tool
if [[ ! -x build/queldran-make-board ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$jobs" --target queldran-make-board
fi

version=$(sed -nE 's/^project\(queldran VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
name=queldran-$version-windows-x86_64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dir=$stage/$name
mkdir -p "$dir/sample"

cp "$out/queldran.exe" "$out/queldran-tool.exe" "$dir/"
bash scripts/windows-docs.sh "$dir"
build/queldran-make-board sample "$dir/sample" >/dev/null
cp sample/QUELDRAN.CFG "$dir/sample/"

rm -f "$out/$name.zip"
(cd "$stage" && cmake -E tar cf "$OLDPWD/$out/$name.zip" --format=zip "$name")
echo "$out/$name.zip:"
(cd "$stage" && find "$name" -type f | sort | sed 's/^/  /')
