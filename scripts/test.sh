#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources, builds with the ci preset (ASan/UBSan,
# warnings as errors) and compiles the benchmarks, runs clang-tidy on the files the last commit
# changed, runs every fuzzer briefly, starts a throw-away PostgreSQL server for the database
# tests, and runs the whole test suite with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/check-format.sh
cmake --preset ci
cmake --build --preset ci
# The benchmark programs are compiled, not run, so they cannot fall behind the code.
cmake --build --preset ci --target benches
scripts/check-tidy.sh build/ci HEAD
# Every fuzzer for a few seconds from the tests' own seeds (clang build in build/fuzz).
scripts/fuzz.sh --quick

# shellcheck source=scripts/pg-test-server.sh
source scripts/pg-test-server.sh
pg_test_server_start
trap pg_test_server_stop EXIT

ctest --preset ci "$@"
