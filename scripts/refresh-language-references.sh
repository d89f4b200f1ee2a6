#!/usr/bin/env bash
# Rewrites the expected colouring of the language samples (editor/tests/references/*.styles) from
# what the lexer colours now, then shows what changed: read the diff before committing it.
# Usage: scripts/refresh-language-references.sh [build dir]   (default build/ci)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
cmake --build "$build" --target tst_languagereferences -j2
QT_QPA_PLATFORM=offscreen KVN_UPDATE_REFERENCES=1 "$build/tests/tst_languagereferences"
git diff --stat -- editor/tests/references
git status --short --untracked-files=all -- editor/tests/references | grep '^??' || true
