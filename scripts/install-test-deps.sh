#!/usr/bin/env bash
# Installs the independent dBase readers that the interoperability tests
# read the tool's tables with: python3-dbfread and pgdbf, from Debian's
# packages, when they are missing.  It never fails its caller: without
# apt-get, root or the network it says so and the tests skip what they
# cannot check.  LibreOffice is not installed here (far too big); its test
# runs only where a machine has it.
set -u

need=()
/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1 || need+=(python3-dbfread)
command -v pgdbf >/dev/null 2>&1 || need+=(pgdbf)
[ ${#need[@]} -eq 0 ] && exit 0

note() {
  echo "install-test-deps: $1; the tests that need ${need[*]} will skip" >&2
  exit 0
}

command -v apt-get >/dev/null 2>&1 || note "no apt-get here"
[ "$(id -u)" -eq 0 ] || note "not root, so apt-get cannot install"
echo "install-test-deps: installing ${need[*]}" >&2
apt-get update -qq >/dev/null 2>&1 || note "apt-get update failed (offline?)"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${need[@]}" >/dev/null 2>&1 || note "apt-get install ${need[*]} failed"
exit 0
