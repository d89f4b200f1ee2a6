#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) on the C++ files a commit adds or changes, with the compile
# commands of a configured build; any finding fails it.
# Usage: scripts/check-tidy.sh [build-dir] [commit]   (build/ci and HEAD by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
commit=${2:-HEAD}
if ! git rev-parse --verify --quiet "$commit^" >/dev/null; then
    echo "tidy: $commit has no parent; nothing to compare"
    exit 0
fi
mapfile -t files < <(git diff --name-only --diff-filter=AM "$commit^" "$commit" -- '*.cpp')
if ((${#files[@]} == 0)); then
    echo "tidy: $commit changes no .cpp file"
    exit 0
fi
# The compile commands are GCC's: clang is told to pass over GCC's warning options and not to
# turn its own warnings into errors (the GCC build does that part).
tidy() {
    local database=$1
    shift
    printf '%s\n' "$@" |
        xargs -P "$(nproc)" -n 1 clang-tidy -p "$database" --quiet \
            --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error
}
fuzzers=()
others=()
for file in "${files[@]}"; do
    if [[ $file == fuzz/* ]]; then fuzzers+=("$file"); else others+=("$file"); fi
done
((${#others[@]} == 0)) || tidy "$build" "${others[@]}"
# The fuzzers are compiled by the fuzz preset alone: its configuration has their commands.
if ((${#fuzzers[@]} > 0)); then
    cmake --preset fuzz >/dev/null
    tidy build/fuzz "${fuzzers[@]}"
fi
echo "tidy: ${#files[@]} files changed by $commit, no finding"
