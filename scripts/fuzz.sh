#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan) and fuzzes the profile parser for a bounded time.
# Usage: scripts/fuzz.sh [seconds]   (default 60). Findings go to build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz
cmake --build --preset fuzz --target fuzz_profile

corpus=build/fuzz/corpus/profile
mkdir -p "$corpus" build/fuzz/findings
printf '[Editor]\r\nLetra=Courier New\r\nSize=10\r\n\r\n[Comandos]\r\nncomandos=1\r\ncomando1=DELETE,1\r\n' >"$corpus/seed1.ini"
printf '; comment\n[A]\nk = v\n[a]\nK=2\nloose\n' >"$corpus/seed2.ini"

ASAN_OPTIONS=detect_leaks=0 build/fuzz/bin/fuzz_profile "$corpus" \
    -max_total_time="$seconds" -artifact_prefix=build/fuzz/findings/ -print_final_stats=1
