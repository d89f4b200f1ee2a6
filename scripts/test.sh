#!/usr/bin/env bash
# Installs what is missing, builds with the ci preset (ASan/UBSan, warnings as errors), starts a
# throw-away PostgreSQL server for the database tests, and runs the whole test suite with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset ci
cmake --build --preset ci

# shellcheck source=scripts/pg-test-server.sh
source scripts/pg-test-server.sh
pg_test_server_start
trap pg_test_server_stop EXIT

ctest --preset ci "$@"
