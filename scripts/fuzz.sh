#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan) and runs every fuzzer for a bounded time, each
# from a seed corpus made of the tests' fixtures, the samples and, when present, the data files
# in ../shared/testdata (copied into build/fuzz/corpus at run time, never committed).
# Usage: scripts/fuzz.sh [seconds-per-fuzzer]   (default 60)
#        scripts/fuzz.sh --quick                (about 8 seconds each, for the test command)
# A finding (crash, sanitizer report, leak, timeout) makes the script exit non-zero; the input is
# kept in build/fuzz/findings/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=60
quick=0
if [[ ${1:-} == --quick ]]; then
    seconds=8
    quick=1
elif [[ -n ${1:-} ]]; then
    [[ $1 =~ ^[0-9]+$ ]] || { echo "usage: $0 [seconds-per-fuzzer | --quick]" >&2; exit 2; }
    seconds=$1
fi
fuzzers=(profile unzip langdef mdbquery xmltree history imageheader)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers -j2

testdata=${KVN_TESTDATA:-$root/../shared/testdata}
# A longer run keeps what the fuzzers add to their corpus for the next; a quick one starts from
# the seeds alone each time, so that its time is not spent replaying a grown corpus.
corpus=build/fuzz/corpus
if ((quick)); then
    corpus=build/fuzz/corpus-quick
    rm -rf "$corpus"
fi
findings=build/fuzz/findings

# seed <name> <file>...: copies the files that exist into the fuzzer's corpus.
seed() {
    local name=$1
    shift
    mkdir -p "$corpus/$name"
    local f
    for f in "$@"; do
        [[ -f $f ]] && cp -f "$f" "$corpus/$name/seed-$(basename "$f")"
    done
    return 0
}
# seedfind <name> <max bytes> <folder> <find name pattern>...: files under the folder, when it
# exists; files larger than the fuzzer takes are cut to that size (from the front: headers).
seedfind() {
    local name=$1 max=$2 dir=$3
    shift 3
    [[ -d $dir ]] || return 0
    mkdir -p "$corpus/$name"
    local args=() pattern f
    for pattern in "$@"; do
        args+=(${args[@]:+-o} -iname "$pattern")
    done
    while IFS= read -r -d '' f; do
        head -c "$max" "$f" >"$corpus/$name/seed-$(printf '%s' "$f" | md5sum | cut -c1-12)"
    done < <(find "$dir" -type f \( "${args[@]}" \) -print0)
}
# seedtext <name> <file name> <printf text>: a seed written here.
seedtext() {
    mkdir -p "$corpus/$1"
    # shellcheck disable=SC2059
    printf "$3" >"$corpus/$1/$2"
}

seedtext profile seed1.ini '[Editor]\r\nLetra=Courier New\r\nSize=10\r\n\r\n[Comandos]\r\nncomandos=1\r\ncomando1=DELETE,1\r\n'
seedtext profile seed2.ini '; comment\n[A]\nk = v\n[a]\nK=2\nloose\n'
seed profile samples/languages/*.def

shopt -s nullglob
# Archives whose end was cut off would only seed the "not an archive" path: small ones whole.
if [[ -d $testdata/zip ]]; then
    mkdir -p "$corpus/unzip"
    find "$testdata/zip" -type f -size -64k -exec cp -f {} "$corpus/unzip/" \;
fi
# Small archives of each kind that the tests make: stored, deflated, with folders.
if command -v zip >/dev/null; then
    work=$(mktemp -d)
    (cd "$work" && mkdir -p d && printf 'hello\r\nworld\n' >d/a.txt && printf '%01000d' 0 >b.txt &&
        zip -q -r deflated.zip d b.txt && zip -q -0 -r stored.zip d b.txt &&
        zip -q -P secret secret.zip b.txt) || true
    seed unzip "$work"/*.zip
    rm -rf "$work"
fi

seed langdef samples/languages/*.def

seedtext mdbquery select.txt '\0001|1\n3|1\n5|0|Customers|c\n6|0|||c.Name\n8|0|||c.Id > 3 AND c.Name = "x"\n11|0|D||c.Id\n'
seedtext mdbquery join.txt '\0003|16|10\n5|0|A\n5|0|B|b\n6|0|x||A.n & " " & b.m\n7|2|A|b|A.id = b.id\n9|0|||A.n\n10|0|||Count(*) > #1/31/95#\n'

seed xmltree xmlexplorer/tests/data/*.xml querywb/data/*.xml editor/tests/references/*.xml
seedtext xmltree ns.xml '<?xml version="1.0"?>\n<!DOCTYPE r [<!ENTITY e "v">]>\n<r xmlns:p="u" a="1"><p:c b="&e;">t<![CDATA[c]]><!-- k --><?pi d?></p:c>&e;</r>\n'

seedtext history lines.his 'SELECT 1\r\nSELECT * FROM t WHERE a = 1\r\n\r\nlast without ending'
seedtext history lf.his 'one\ntwo\n'

seedfind imageheader 65540 "$testdata/images" '*.jpg' '*.jpeg' '*.wmf' '*.emf'
shopt -u nullglob

# Leaks are looked for too. The fuzzers ran into two inside system libraries (libzip on a failed
# open of an encrypted entry, fontconfig's caches): fuzz/lsan.supp names them, and only them.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp:print_suppressions=0
export QT_QPA_PLATFORM=offscreen
failed=()
for name in "${fuzzers[@]}"; do
    mkdir -p "$findings/$name"
    # The corpus grows as the fuzzer finds new paths; a later run starts from there.
    log=build/fuzz/$name.log
    if build/fuzz/bin/fuzz_"$name" "$corpus/$name" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="$findings/$name/" \
        -print_final_stats=1 >"$log" 2>&1; then
        printf 'fuzz_%s: %s\n' "$name" "$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" |
            awk '{print $2 " runs"}')"
    else
        printf 'fuzz_%s: FINDING, input kept in %s/%s/ (log: %s)\n' "$name" "$findings" "$name" "$log"
        grep -m3 -E 'ERROR|SUMMARY|deadly signal|Test unit written' "$log" || true
        failed+=("$name")
    fi
done
if ((${#failed[@]})); then
    echo "fuzzers with findings: ${failed[*]}" >&2
    exit 1
fi
