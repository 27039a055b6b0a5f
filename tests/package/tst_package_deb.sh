#!/usr/bin/env bash
# The Debian package of a build folder: built with cpack, unpacked with dpkg-deb -x into
# a temporary root and checked there (files and modes, desktop entry, manual pages, unit,
# lintian); then, when run as root on a machine without Kelvan installed, installed with
# dpkg -i, used (kelvan --version; the collector's command line as the user kelvan against
# viva-sim on a fresh /var/lib/kelvan; an installed program without --home), removed and
# purged, which must leave /var/lib/kelvan.
#
# Usage: tst_package_deb.sh BUILD_DIR
set -uo pipefail

BUILD=$(cd "${1:?build folder}" && pwd)
TMP=$(mktemp -d /tmp/kelvan-package-test.XXXXXX)
failures=0
installed_here=0
user_made_here=0
# Written before this test installs the package and removed once it has cleaned up, so
# that a run that was killed midway is recognised and cleaned up by the next one; a
# kelvan package or /var/lib/kelvan without it is a real installation and is left alone.
MARKER=/var/tmp/kelvan-package-test.installed

ok() { echo "ok   - $*"; }
fail() { echo "FAIL - $*"; failures=$((failures + 1)); }
check() { # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then ok "$what"; else fail "$what"; fi
}
mode_of() { stat -c %a "$1"; }
# Waits up to $2 seconds for the file $1 to hold a line matching $3.
wait_for_line() {
    local i
    for ((i = 0; i < $2 * 5; i++)); do
        grep -qE "$3" "$1" 2>/dev/null && return 0
        sleep 0.2
    done
    return 1
}

undo_installation() {
    dpkg -P kelvan >/dev/null 2>&1
    rm -rf /var/lib/kelvan
    if [ "$user_made_here" = 1 ]; then
        userdel kelvan 2>/dev/null
        groupdel kelvan 2>/dev/null
    fi
    rm -f "$MARKER"
}

cleanup() {
    local pid
    for pid in ${SIM_PID:-} ${KELVAN_PID:-}; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    if [ "$installed_here" = 1 ]; then
        undo_installation
    fi
    rm -rf "$TMP"
}
trap cleanup EXIT

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate man systemd-analyze sqlite3 readelf; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL - $tool is missing: run scripts/setup-test"
        exit 1
    fi
done

VERSION=$("$BUILD/bin/kelvan" --version | sed -n 's/^kelvan //p')
DEB_VERSION="$VERSION-$(sed -n 's/^KELVAN_DEB_RELEASE:STRING=//p' "$BUILD/CMakeCache.txt")"
check "kelvan --version prints the project version ($VERSION)" \
    grep -qx "set(CPACK_PACKAGE_VERSION \"$VERSION\")" "$BUILD/CPackConfig.cmake"

# --- Build -----------------------------------------------------------------------------
echo "# cpack -G DEB"
if ! (cd "$BUILD" && cpack -G DEB -B "$TMP/out") >"$TMP/cpack.log" 2>&1; then
    cat "$TMP/cpack.log"
    fail "cpack -G DEB builds the package"
    exit 1
fi
DEB="$TMP/out/kelvan_${DEB_VERSION}_amd64.deb"
check "the package is named kelvan_${DEB_VERSION}_amd64.deb" test -f "$DEB"
[ -f "$DEB" ] || { ls "$TMP/out"; exit 1; }

field() { dpkg-deb -f "$DEB" "$1"; }
has_versioned_depend() { [[ ", $depends," == *", $1 (>= "* ]]; }
has_depend() { [[ ", $depends," == *", $1,"* || ", $depends," == *", $1 ("* ]]; }
check "Package: kelvan" test "$(field Package)" = kelvan
check "Version: $DEB_VERSION" test "$(field Version)" = "$DEB_VERSION"
check "Architecture: amd64" test "$(field Architecture)" = amd64
depends=$(field Depends)
echo "# Depends: $depends"
# From dpkg-shlibdeps: the libraries the executables link, with their versions.
for lib in libc6 libstdc++6 libqt6core6 libqt6sql6 libqt6network6 libqt6serialport6 libqt6widgets6; do
    check "Depends names $lib with a version" has_versioned_depend "$lib"
done
for dep in adduser libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins; do
    check "Depends names $dep" has_depend "$dep"
done

# --- Contents --------------------------------------------------------------------------
ROOT="$TMP/root"
dpkg-deb -x "$DEB" "$ROOT"
dpkg-deb -e "$DEB" "$TMP/control"

expected_files=(
    usr/bin/kelvan:755
    usr/bin/viva-sim:755
    usr/share/kelvan/empty/Switch.db:644
    usr/share/kelvan/empty/Bill.db:644
    usr/share/kelvan/empty/ComInit.INI:644
    usr/share/applications/kelvan.desktop:644
    usr/share/icons/hicolor/scalable/apps/kelvan.svg:644
    usr/share/man/man1/kelvan.1.gz:644
    usr/share/man/man1/viva-sim.1.gz:644
    usr/lib/systemd/system/kelvan-collector.service:644
    usr/share/doc/kelvan/copyright:644
    usr/share/doc/kelvan/changelog.Debian.gz:644
    usr/share/doc/kelvan/README.md:644
    usr/share/doc/kelvan/doc/screenshot.png:644
)
for entry in "${expected_files[@]}"; do
    path=${entry%:*}
    want=${entry##*:}
    if [ -f "$ROOT/$path" ]; then
        check "/$path has mode $want" test "$(mode_of "$ROOT/$path")" = "$want"
    else
        fail "/$path is in the package"
    fi
done
# Nothing else: every file of the package is one of the above.
listed=$(printf '%s\n' "${expected_files[@]%:*}" | sort)
actual=$(cd "$ROOT" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [ "$listed" = "$actual" ]; then
    ok "the package holds exactly the expected files"
else
    diff <(echo "$listed") <(echo "$actual")
    fail "the package holds exactly the expected files"
fi
check "every directory is 755" test -z "$(find "$ROOT" -mindepth 1 -type d ! -perm 755)"
check "every entry is owned by root:root" \
    test -z "$(dpkg-deb -c "$DEB" | awk '$2 != "root/root"')"
check "/var/lib/kelvan is not shipped (so removal cannot take it)" test ! -e "$ROOT/var/lib/kelvan"

for exe in kelvan viva-sim; do
    check "$exe is stripped" test -z "$(readelf -S "$ROOT/usr/bin/$exe" | grep -E '\.(debug_info|symtab)')"
    check "$exe has no RPATH or RUNPATH" test -z "$(readelf -d "$ROOT/usr/bin/$exe" | grep -E 'R(UN)?PATH')"
done
tables=$(sqlite3 "file:$ROOT/usr/share/kelvan/empty/Switch.db?mode=ro" "SELECT count(*) FROM sqlite_master WHERE name IN ('SysPara','InsideExt','UserRight')" 2>&1)
check "the Switch.db template holds the parameter tables" test "$tables" = 3
tables=$(sqlite3 "file:$ROOT/usr/share/kelvan/empty/Bill.db?mode=ro" "SELECT count(*) FROM sqlite_master WHERE name IN ('Bill','OrginBill','BadBill','LastBill')" 2>&1)
check "the Bill.db template holds the call-record tables" test "$tables" = 4

for script in postinst prerm postrm; do
    check "control script $script has mode 755" test "$(mode_of "$TMP/control/$script")" = 755
done
check "md5sums cover every file" test "$(wc -l <"$TMP/control/md5sums")" = "$(echo "$actual" | wc -l)"

# --- Desktop entry ---------------------------------------------------------------------
DESKTOP="$ROOT/usr/share/applications/kelvan.desktop"
check "desktop-file-validate accepts the desktop entry" desktop-file-validate "$DESKTOP"
check "the desktop entry has an English name" grep -qE '^Name=Kelvan' "$DESKTOP"
check "the desktop entry has a Chinese name" grep -qE '^Name\[zh_CN\]=.*程控交换机' "$DESKTOP"
check "the desktop entry starts kelvan" grep -qx 'Exec=kelvan' "$DESKTOP"
icon=$(sed -n 's/^Icon=//p' "$DESKTOP")
check "the desktop entry's icon is in the package" test -f "$ROOT/usr/share/icons/hicolor/scalable/apps/$icon.svg"

# --- Manual pages ----------------------------------------------------------------------
for page in kelvan viva-sim; do
    gz="$ROOT/usr/share/man/man1/$page.1.gz"
    if LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$gz" >"$TMP/$page.txt" 2>"$TMP/$page.err" && [ ! -s "$TMP/$page.err" ]; then
        ok "man -l renders $page.1 without warnings"
    else
        cat "$TMP/$page.err"
        fail "man -l renders $page.1 without warnings"
    fi
done
MAN="$TMP/kelvan.txt"
for section in NAME SYNOPSIS OPTIONS FILES 'EXIT STATUS' SIGNALS; do
    check "kelvan.1 has the section $section" grep -qx "$section" "$MAN"
done
# Every option that kelvan --help names is described in the manual page.
for opt in $("$BUILD/bin/kelvan" --help | grep -oE -- '(^|[ |[])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' | sort -u); do
    check "kelvan.1 describes $opt" grep -qF -- "$opt" "$MAN"
done
for opt in $("$BUILD/bin/viva-sim" --help | grep -oE -- '(^ +|, )--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' | sort -u); do
    check "viva-sim.1 describes $opt" grep -qF -- "$opt" "$TMP/viva-sim.txt"
done
status_list=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$MAN" | grep -oE '^ {7}[0-9]+ ' | tr -s ' \n' ' ')
check "kelvan.1 lists the exit statuses 0, 2, 11-17 (lists: $status_list)" \
    grep -qE '^ 0 .*2 .*11 12 13 14 15 16 17 $' <<<"$status_list"
for sig in SIGTERM SIGINT SIGUSR1; do
    check "kelvan.1 describes $sig" grep -qE "^ {7}.*$sig" "$MAN"
done

# --- Changelog and copyright -----------------------------------------------------------
check "changelog.Debian.gz is compressed without a name or time stamp" \
    test "$(od -An -tx1 -j4 -N4 "$ROOT/usr/share/doc/kelvan/changelog.Debian.gz" | tr -d ' ')" = 00000000
changelog_version=$(zcat "$ROOT/usr/share/doc/kelvan/changelog.Debian.gz" | dpkg-parsechangelog -l- -SVersion)
check "the changelog's latest entry is $DEB_VERSION ($changelog_version)" test "$changelog_version" = "$DEB_VERSION"
check "copyright is machine-readable" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$ROOT/usr/share/doc/kelvan/copyright"

# --- Unit --------------------------------------------------------------------------------
UNIT="$ROOT/usr/lib/systemd/system/kelvan-collector.service"
# The unpacked root, with the system's own targets that every service depends on (as on the
# machine it is installed on); Documentation=man:kelvan(1) is looked up in the unpacked
# manual pages.
VROOT="$TMP/verify-root"
cp -al "$ROOT" "$VROOT"
for target in /usr/lib/systemd/system/*.target /lib/systemd/system/*.target; do
    [ -e "$VROOT/usr/lib/systemd/system/${target##*/}" ] || cp "$target" "$VROOT/usr/lib/systemd/system/"
done
if MANPATH="$ROOT/usr/share/man" systemd-analyze verify --root="$VROOT" \
    /usr/lib/systemd/system/kelvan-collector.service >"$TMP/verify.log" 2>&1 &&
    [ ! -s "$TMP/verify.log" ]; then
    ok "systemd-analyze verify accepts the unit"
else
    cat "$TMP/verify.log"
    fail "systemd-analyze verify accepts the unit"
fi
security=$(systemd-analyze security --offline=true --root="$ROOT" --threshold=20 \
    /usr/lib/systemd/system/kelvan-collector.service 2>&1)
rc=$?
echo "# $(tail -n1 <<<"$security")"
check "systemd-analyze security rates the unit's exposure at 2.0 or below" test "$rc" = 0
unit_value() { sed -n "s/^$1=//p" "$UNIT"; }
check "the service runs kelvan --headless in /var/lib/kelvan" \
    test "$(unit_value ExecStart)" = "/usr/bin/kelvan --headless --home /var/lib/kelvan"
check "the service runs as the user kelvan" test "$(unit_value User)" = kelvan
check "the service's state folder is kelvan" test "$(unit_value StateDirectory)" = kelvan
check "the service restarts on failure" test "$(unit_value Restart)" = on-failure
check "the service reaches no device but the serial ports" \
    test "$(unit_value DevicePolicy)|$(unit_value DeviceAllow | tr '\n' ' ')" = \
    "closed|char-ttyS rw char-ttyUSB rw char-ttyACM rw "

# --- lintian -----------------------------------------------------------------------------
lintian --fail-on error --display-level '>=warning' --tag-display-limit 0 "$DEB" >"$TMP/lintian.log" 2>&1
rc=$?
sed 's/^/# lintian: /' "$TMP/lintian.log"
check "lintian reports no errors" test "$rc" = 0

# --- Installed ---------------------------------------------------------------------------
install_test() {
    if [ "$(id -u)" != 0 ]; then
        echo "# SKIP installation: dpkg -i needs root (running as $(id -un))"
        return
    fi
    # One installation at a time on this machine, whoever runs the tests.
    exec 9>/run/lock/kelvan-package-test.lock
    if ! flock -w 600 9; then
        fail "another run of this test held the installation for 10 minutes"
        return
    fi
    if [ -f "$MARKER" ]; then
        echo "# an earlier run was interrupted after installing; undoing it"
        user_made_here=$(cat "$MARKER")
        undo_installation
    fi
    status=$(dpkg-query -W -f='${Status}' kelvan 2>/dev/null)
    if [ -n "$status" ] && [[ "$status" != *not-installed ]]; then
        echo "# SKIP installation: a kelvan package is installed on this machine; it is left alone"
        return
    fi
    if [ -e /var/lib/kelvan ]; then
        echo "# SKIP installation: /var/lib/kelvan holds a real program folder; it is left alone"
        return
    fi
    user_made_here=0
    getent passwd kelvan >/dev/null || user_made_here=1
    echo "$user_made_here" >"$MARKER"
    installed_here=1
    if ! dpkg -i "$DEB" >"$TMP/dpkg.log" 2>&1; then
        cat "$TMP/dpkg.log"
        fail "dpkg -i installs the package"
        return
    fi
    ok "dpkg -i installs the package"
    check "the installed kelvan --version prints kelvan $VERSION" test "$(/usr/bin/kelvan --version)" = "kelvan $VERSION"
    IFS=: read -r _ _ uid _ _ home shell < <(getent passwd kelvan)
    check "the user kelvan is a system user (uid $uid)" test "${uid:-1000}" -lt 1000
    check "the user kelvan lives in /var/lib/kelvan without a login shell" test "$home|$shell" = "/var/lib/kelvan|/usr/sbin/nologin"
    check "the user kelvan is in dialout" grep -qw dialout <<<"$(id -nG kelvan)"
    check "/var/lib/kelvan is kelvan's, mode 750, and empty" \
        test "$(stat -c '%U:%G %a' /var/lib/kelvan)|$(ls -A /var/lib/kelvan)" = "kelvan:kelvan 750|"

    # The collector's command line, as the user kelvan, against viva-sim: the program folder
    # is filled from the installed templates and the records are stored.
    /usr/bin/viva-sim --port 0 --burst 25 --seed 7 >"$TMP/sim.out" 2>"$TMP/sim.err" &
    SIM_PID=$!
    if ! wait_for_line "$TMP/sim.out" 20 '^port [0-9]+$'; then
        fail "viva-sim reports its port"
        return
    fi
    port=$(sed -n 's/^port //p' "$TMP/sim.out")
    printf '[ConnectMode]\nMode=1\n\n[TCP]\nIPADD=127.0.0.1\nPort=%s\n' "$port" >/var/lib/kelvan/ComInit.INI
    chown kelvan:kelvan /var/lib/kelvan/ComInit.INI
    # As the service runs it: the user kelvan with its groups and the environment systemd
    # gives a service (setpriv execs kelvan itself, so the signal below reaches it).
    (cd / && exec env -i HOME=/var/lib/kelvan USER=kelvan LOGNAME=kelvan PATH=/usr/bin:/bin \
        setpriv --reuid=kelvan --regid=kelvan --init-groups \
        /usr/bin/kelvan --headless --home /var/lib/kelvan) 2>"$TMP/kelvan.err" &
    KELVAN_PID=$!
    check "viva-sim sees its 25 records acknowledged by the installed kelvan" wait_for_line "$TMP/sim.out" 90 '^done 25$'
    kill -TERM "$KELVAN_PID"
    wait "$KELVAN_PID"
    rc=$?
    KELVAN_PID=
    check "kelvan --headless stops on SIGTERM with status 0 ($rc)" test "$rc" = 0
    sed 's/^/# kelvan: /' "$TMP/kelvan.err"
    stored=$(sqlite3 "file:/var/lib/kelvan/Data/Bill.db?mode=ro" 'SELECT count(*) FROM Bill' 2>&1)
    check "the 25 records are stored in /var/lib/kelvan/Data/Bill.db ($stored)" test "$stored" = 25
    check "the program folder's files belong to kelvan" \
        test -z "$(find /var/lib/kelvan ! -user kelvan)"
    kill "$SIM_PID" 2>/dev/null
    wait "$SIM_PID" 2>/dev/null
    SIM_PID=

    # Without --home, an installed kelvan keeps its program folder in the user's data folder.
    mkdir -p "$TMP/user"
    (cd / && HOME="$TMP/user" XDG_DATA_HOME= KELVAN_HOME= exec /usr/bin/kelvan --headless) 2>"$TMP/user.err" &
    KELVAN_PID=$!
    check "an installed kelvan without --home runs in ~/.local/share/Kelvan" \
        wait_for_line "$TMP/user.err" 30 "running headless in $TMP/user/.local/share/Kelvan\$"
    kill -TERM "$KELVAN_PID"
    wait "$KELVAN_PID"
    KELVAN_PID=
    for f in ComInit.INI Data/Switch.db Data/Bill.db; do
        check "its first start copied $f from the templates" test -s "$TMP/user/.local/share/Kelvan/$f"
    done

    check "dpkg -r removes the package" dpkg -r kelvan >/dev/null
    check "after dpkg -r /usr/bin/kelvan is gone" test ! -e /usr/bin/kelvan
    check "after dpkg -r /var/lib/kelvan keeps the call records" test -s /var/lib/kelvan/Data/Bill.db
    check "dpkg -P purges the package" dpkg -P kelvan >/dev/null
    check "after dpkg -P nothing of the package is known to dpkg" \
        test -z "$(dpkg-query -W -f='${Status}' kelvan 2>/dev/null | grep -v not-installed)"
    check "after dpkg -P /var/lib/kelvan keeps the call records" test -s /var/lib/kelvan/Data/Bill.db
    check "after dpkg -P the user kelvan remains (it owns /var/lib/kelvan)" getent passwd kelvan >/dev/null
}
install_test

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
