#!/usr/bin/env bash
# Installs what the tests need beyond a fresh machine, from Debian's
# packages, when it is missing:
#  * the independent dBase readers that the interoperability tests read the
#    tool's tables with: python3-dbfread and pgdbf;
#  * the Windows stage's cross compiler and Wine: g++-mingw-w64-x86-64,
#    wine and wine64 (GoogleTest's sources, Debian's googletest, are on a
#    fresh machine already, and are asked for too).
# It never fails its caller: without apt-get, root or the network it says
# so and the tests skip what they cannot check.  LibreOffice is not
# installed here (far too big); its test runs only where a machine has it.
set -u

need=()
/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1 || need+=(python3-dbfread)
command -v pgdbf >/dev/null 2>&1 || need+=(pgdbf)
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 ||
  need+=(g++-mingw-w64-x86-64)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
command -v wine >/dev/null 2>&1 || need+=(wine)
command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ] || need+=(wine64)
[ ${#need[@]} -eq 0 ] && exit 0

note() {
  echo "install-test-deps: $1; the tests that need ${need[*]} will skip" >&2
  exit 0
}

command -v apt-get >/dev/null 2>&1 || note "no apt-get here"
[ "$(id -u)" -eq 0 ] || note "not root, so apt-get cannot install"
echo "install-test-deps: installing ${need[*]}" >&2
apt-get update -qq -o DPkg::Lock::Timeout=600 >/dev/null 2>&1 || note "apt-get update failed (offline?)"
# One package that cannot be had must not keep the others out.
failed=()
for package in "${need[@]}"; do
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 \
    "$package" >/dev/null 2>&1 || failed+=("$package")
done
[ ${#failed[@]} -eq 0 ] ||
  echo "install-test-deps: could not install ${failed[*]}; the tests that need them will skip" >&2
exit 0
