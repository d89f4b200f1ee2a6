#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the installation as a user gets it: the
# programs run from the prefix and find the family's libraries there, every component is listed
# and loads, the language definitions colour a file, the desktop entry and the metainfo are
# valid, nothing lands in lib/ or include/ that does not belong there, and the workbench keeps
# its files beside itself when it can, and in the user's XDG folders when its folder is
# read-only.
#
#   scripts/test-install.sh [BUILD_DIR]      (default: build/ci)
#
# ctest runs it on the build tree it tests. Needs desktop-file-validate and appstreamcli
# (scripts/install-deps.sh installs them).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/ci}" && pwd)

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

for tool in desktop-file-validate appstreamcli readelf ldd c++ pkg-config; do
    command -v "$tool" >/dev/null || { echo "test-install: $tool is missing (run scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
libdir=${libdir:-lib}
privlib=$prefix/$libdir/halvera

# A home of our own, so nothing of the user running the suite is read or written.
home=$work/home
mkdir -p "$home"
run_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u TAVOLO_HOME -u HALVERA_HOME -u HALVERA_COMPONENT_PATH
         -u XDG_CONFIG_HOME -u XDG_STATE_HOME HOME="$home" QTWEBENGINE_DISABLE_SANDBOX=1)

# --- programs answer on the terminal, without a display ---------------------------------------
out=$(env -u QT_QPA_PLATFORM "${run_env[@]}" "$prefix/bin/tavolo" --version 2>&1) || fail "tavolo --version exits with $?"
[[ $out == "tavolo $version" ]] && pass "tavolo --version: $out" || fail "tavolo --version said: $out"
out=$(env -u QT_QPA_PLATFORM "${run_env[@]}" "$prefix/bin/tavolo" --help 2>&1) || fail "tavolo --help exits with $?"
grep -q -- "--version" <<<"$out" && pass "tavolo --help" || fail "tavolo --help said: $out"

# --- the programs and plug-ins find the family's libraries in the prefix ----------------------
mapfile -t binaries < <(find "$prefix" -type f \( -perm -u+x -o -name '*.so*' \) -exec sh -c \
    'readelf -h "$1" >/dev/null 2>&1 && echo "$1"' _ {} \;)
[[ ${#binaries[@]} -gt 0 ]] || fail "no binaries installed"
for f in "${binaries[@]}"; do
    rel=${f#"$prefix"/}
    if readelf -d "$f" | grep 'NEEDED.*libkvn' >/dev/null; then
        readelf -d "$f" | grep 'RUNPATH.*\$ORIGIN' >/dev/null || fail "$rel has no RUNPATH from \$ORIGIN"
        while read -r lib arrow path _; do
            [[ $arrow == "=>" ]] || continue
            path=$(realpath "$path")
            [[ $path == "$privlib/"* ]] || fail "$rel finds $lib at $path, not in $privlib"
        done < <(ldd "$f" | grep 'libkvn')
    fi
done
pass "RPATH: ${#binaries[@]} installed binaries find the family's libraries in ${privlib#"$prefix"/}"

# --- nothing in lib/ or include/ that does not belong there ------------------------------------
unexpected=$(cd "$prefix" && find "$libdir" ! -type d \
    ! -path "$libdir/halvera/libkvn*.so.*" \
    ! -path "$libdir/halvera/components/*.so" \
    ! -path "$libdir/qt6/plugins/designer/*.so")
[[ -z $unexpected ]] && pass "lib/ holds the private libraries, components and Designer plug-ins only" \
    || fail "unexpected in lib/: $unexpected"
links=$(find "$prefix/$libdir" -name '*.so' -type l)
[[ -z $links ]] || fail "development links installed: $links"
unexpected=$(cd "$prefix" && find include ! -type d ! -path 'include/halvera/*.h' 2>/dev/null || true)
[[ -z $unexpected ]] || fail "unexpected in include/: $unexpected"
# Each Designer plug-in's header, and what it includes of ours, is installed.
for header in kvncolorname.h ucprogressbar.h; do
    [[ -f $prefix/include/halvera/$header ]] || fail "include/halvera/$header is missing"
done
# ... and compiles on its own from there, as the code uic makes from a form does.
qt_flags=$(pkg-config --cflags Qt6Widgets)
for h in "$prefix"/include/halvera/*.h; do
    # shellcheck disable=SC2086 # the flags are words
    echo "#include \"$(basename "$h")\"" | c++ -std=c++20 -fPIC -fsyntax-only -x c++ - \
        -I "$prefix/include/halvera" $qt_flags 2>"$work/header.log" \
        || fail "$(basename "$h") does not compile from the prefix: $(cat "$work/header.log")"
done

# --- every component is listed from the prefix and loads ---------------------------------------
list=$("${run_env[@]}" "$prefix/bin/halvera-host" --list 2>&1) || fail "halvera-host --list exits with $?"
components=("$privlib"/components/*.so)
[[ -e ${components[0]} ]] || fail "no components installed"
for c in "${components[@]}"; do
    grep -qF "$c" <<<"$list" || fail "halvera-host --list does not list $(basename "$c") from the prefix"
done
mapfile -t progids < <(awk 'NF {print $1}' <<<"$list")
[[ ${#progids[@]} -ge ${#components[@]} ]] || fail "halvera-host --list: $list"
for id in "${progids[@]}"; do
    grep -F -- "$id" <<<"$list" | grep -qF "$prefix/" || fail "$id is not listed from the prefix"
    # Created and released: the library loads and its class is made.
    if ! "${run_env[@]}" timeout 120 "$prefix/bin/halvera-host" "$id" >"$work/host.out" 2>&1; then
        fail "$id does not load: $(cat "$work/host.out")"
    fi
done
pass "halvera-host lists and creates ${#progids[@]} components from the prefix"

# --- the installed language definitions colour a file ----------------------------------------
printf '<?xml version="1.0"?>\n<shop><item id="1">tea</item></shop>\n' >"$work/shop.xml"
printf 'get txtCode Language\nclick cmd_0\n' >"$work/language.txt"
out=$("${run_env[@]}" timeout 120 "$prefix/bin/halvera-host" KvnXmlExplorer.cXmlExplorer \
    --set "FileName=$work/shop.xml" --call StartExplorer --script "$work/language.txt" 2>&1) \
    || fail "XML explorer run exits with $?: $out"
grep -q 'get txtCode.Language = XML' <<<"$out" && pass "the installed definitions colour an XML file" \
    || fail "no language for an XML file: $out"

# --- desktop entry and metainfo ----------------------------------------------------------------
desktop=("$prefix"/share/applications/*.desktop)
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
for d in "${desktop[@]}"; do
    desktop-file-validate "$d" && pass "desktop-file-validate $(basename "$d")" || fail "desktop-file-validate $d"
    grep -q '^Icon=tavolo$' "$d" || fail "$(basename "$d") names another icon"
    [[ -f $prefix/share/icons/hicolor/scalable/apps/tavolo.svg ]] || fail "the icon is not installed"
    # The program names itself after its desktop entry, so docks match its windows to it.
    strings -e l "$prefix/bin/tavolo" | grep -xF "$(basename "$d" .desktop)" >/dev/null \
        || fail "tavolo does not name $(basename "$d") as its desktop file"
done
for m in "${metainfo[@]}"; do
    appstreamcli validate --no-net "$m" >"$work/as.log" 2>&1 && pass "appstreamcli validate $(basename "$m")" \
        || fail "appstreamcli validate $m: $(cat "$work/as.log")"
    grep -qF "<launchable type=\"desktop-id\">$(basename "${desktop[0]}")</launchable>" "$m" \
        || fail "$(basename "$m") launches no installed desktop entry"
done
[[ -f ${desktop[0]} && -f ${metainfo[0]} ]] || fail "desktop entry or metainfo missing"

# --- where the workbench keeps its files -------------------------------------------------------
# The run opens the workbench, types into the first sheet and exits: the exit save writes the
# sheet, and the start writes the default sections of TAVOLO.INI.
printf 'set txtQuery SELECT 1\nanswer Yes\nclick cmdSalir\n' >"$work/session.txt"
run_tavolo() { # USER-OR-EMPTY
    local as=()
    [[ -n $1 ]] && as=(runuser -u "$1" --)
    "${as[@]}" "${run_env[@]}" HALVERA_UI_SCRIPT="$work/session.txt" QT_QPA_PLATFORM=offscreen \
        timeout 120 "$prefix/bin/tavolo" >"$work/tavolo.out" 2>&1
}

# A portable copy: its folder can be written, so everything stays beside the program.
if run_tavolo ""; then
    [[ -f $prefix/bin/TAVOLO.INI ]] && ls "$prefix"/bin/query*.sql >/dev/null 2>&1 \
        && pass "writable program folder: TAVOLO.INI and the sheets beside the program" \
        || fail "writable program folder: $(ls "$prefix/bin")"
    [[ ! -e $home/.config/tavolo && ! -e $home/.local/state/tavolo ]] \
        || fail "a portable copy wrote to the home folder"
else
    fail "tavolo (writable folder) exits with $?: $(cat "$work/tavolo.out")"
fi
rm -f "$prefix"/bin/TAVOLO.INI "$prefix"/bin/query*.sql "$prefix"/bin/*.his "$prefix"/bin/*.lck

# A read-only installation: the files go to ~/.config/tavolo and ~/.local/state/tavolo. Root
# writes anywhere, so as root the program runs as an unprivileged user.
user=""
if [[ $(id -u) -eq 0 ]]; then
    user=nobody
    chown -R "$user" "$home"
fi
before=$(cd "$prefix" && find . | sort)
chmod -R a-w "$prefix"
if run_tavolo "$user"; then
    after=$(cd "$prefix" && find . | sort)
    [[ $before == "$after" ]] || fail "a read-only install was written to: $(diff <(echo "$before") <(echo "$after"))"
    [[ -f $home/.config/tavolo/TAVOLO.INI ]] && pass "read-only install: TAVOLO.INI in ~/.config/tavolo" \
        || fail "read-only install: no ~/.config/tavolo/TAVOLO.INI"
    ls "$home"/.local/state/tavolo/query*.sql >/dev/null 2>&1 \
        && pass "read-only install: the sheets in ~/.local/state/tavolo" \
        || fail "read-only install: no sheets in ~/.local/state/tavolo: $(ls -R "$home")"
else
    fail "tavolo (read-only folder) exits with $?: $(cat "$work/tavolo.out")"
fi
chmod -R u+w "$prefix"

if [[ $failures -gt 0 ]]; then
    echo "test-install: $failures check(s) failed" >&2
    exit 1
fi
echo "test-install: the installation in a temporary prefix works"
