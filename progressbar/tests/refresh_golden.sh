#!/bin/sh
# Rewrites the progress bar's reference images after a deliberate change to its drawing.
# Usage: refresh_golden.sh [build folder]   (default: build/dev under the source tree)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build/dev"}
cmake --build "$build" --target tst_progressbar_golden
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 KVN_UPDATE_GOLDEN=1 \
    "$build/tests/tst_progressbar_golden"
echo "Reference images rewritten in $here/golden; review them before committing."
