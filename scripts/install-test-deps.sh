#!/usr/bin/env bash
# Installs what the tests need beyond a fresh machine, when it is missing:
#  * from Debian's packages, the independent dBase programs that the
#    interoperability tests write and read the tool's tables with:
#    python3-dbfread, pgdbf, gdal-bin (ogr2ogr, ogrinfo), shapelib
#    (dbfcreate, dbfadd), dbview, python3-dbf, python3-pyshp and
#    libdbd-xbase-perl (Perl XBase), r-cran-foreign (R's write.dbf,
#    with Rscript);
#  * from Debian's packages, LibreOffice without its desktop
#    (libreoffice-calc-nogui, libreoffice-base-drivers for its dBase
#    driver, python3-uno), which saves and reads tables as a sysop's
#    spreadsheet does;
#  * from Debian's packages, the SQL servers a sysop keeps the user table
#    in, which the SQL round-trip tests start on sockets of their own:
#    postgresql, sqlite3, mariadb-server, mariadb-client and dbf2mysql;
#  * from Debian's packages, the Windows stage's cross compiler and Wine:
#    g++-mingw-w64-x86-64, wine and wine64 (GoogleTest's sources, Debian's
#    googletest, are on a fresh machine already, and are asked for too);
#  * from npm, node's dbffile, into .test-deps/ of the source tree (where
#    the tests look for it).
# It never fails its caller: without apt-get, npm, root or the network it
# says so and the tests skip what they cannot check.
set -u

cd "$(dirname "$0")/.."

need=()
/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1 || need+=(python3-dbfread)
/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1 || need+=(python3-dbf)
/usr/bin/python3 -c 'import shapefile' >/dev/null 2>&1 || need+=(python3-pyshp)
command -v pgdbf >/dev/null 2>&1 || need+=(pgdbf)
command -v ogr2ogr >/dev/null 2>&1 || need+=(gdal-bin)
Rscript -e 'library(foreign)' >/dev/null 2>&1 || need+=(r-cran-foreign)
command -v dbfcreate >/dev/null 2>&1 || need+=(shapelib)
# iconv checks the code page tables repair converts with (Debian's libc-bin).
command -v iconv >/dev/null 2>&1 || need+=(libc-bin)
command -v dbview >/dev/null 2>&1 || need+=(dbview)
perl -MXBase -e 1 >/dev/null 2>&1 || need+=(libdbd-xbase-perl)
command -v soffice >/dev/null 2>&1 || need+=(libreoffice-calc-nogui)
lo_program=$(dirname "$(readlink -f "$(command -v soffice 2>/dev/null || echo /usr/lib/libreoffice/program/soffice)")")
[ -f "$lo_program/libdbaselo.so" ] || need+=(libreoffice-base-drivers)
/usr/bin/python3 -c 'import uno' >/dev/null 2>&1 || need+=(python3-uno)
ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1 || need+=(postgresql)
command -v sqlite3 >/dev/null 2>&1 || need+=(sqlite3)
command -v mariadbd >/dev/null 2>&1 || [ -x /usr/sbin/mariadbd ] || need+=(mariadb-server)
command -v mariadb >/dev/null 2>&1 || need+=(mariadb-client)
command -v dbf2mysql >/dev/null 2>&1 || need+=(dbf2mysql)
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 ||
  need+=(g++-mingw-w64-x86-64)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
command -v wine >/dev/null 2>&1 || need+=(wine)
command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ] || need+=(wine64)

note() {
  echo "install-test-deps: $1; the tests that need $2 will skip" >&2
}

install_debian() {
  [ ${#need[@]} -eq 0 ] && return
  command -v apt-get >/dev/null 2>&1 || { note "no apt-get here" "${need[*]}"; return; }
  [ "$(id -u)" -eq 0 ] || { note "not root, so apt-get cannot install" "${need[*]}"; return; }
  echo "install-test-deps: installing ${need[*]}" >&2
  apt-get update -qq -o DPkg::Lock::Timeout=600 >/dev/null 2>&1 ||
    { note "apt-get update failed (offline?)" "${need[*]}"; return; }
  # One package that cannot be had must not keep the others out: when the
  # whole list fails, each is tried on its own.
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${need[@]}" >/dev/null 2>&1 && return
  local package
  for package in "${need[@]}"; do
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      -o DPkg::Lock::Timeout=600 "$package" >/dev/null 2>&1 ||
      note "apt-get install $package failed" "$package"
  done
}

install_dbffile() {
  [ -d .test-deps/node_modules/dbffile ] && return
  command -v npm >/dev/null 2>&1 || { note "no npm here" "dbffile"; return; }
  echo "install-test-deps: installing dbffile (npm) into .test-deps/" >&2
  timeout 300 npm install --silent --no-audit --no-fund --prefix .test-deps \
    dbffile >/dev/null 2>&1 || note "npm install dbffile failed (offline?)" "dbffile"
}

install_debian
install_dbffile
exit 0
