#!/usr/bin/env bash
# Fails when a library meant to need Qt Core only loads Qt's GUI or widget libraries, directly
# or through another library: a component without a window must not bring them into its host.
# Usage: scripts/check-core-links.sh library.so...
set -euo pipefail
status=0
for library in "$@"; do
    if gui=$(ldd "$library" | grep -oE 'libQt6(Gui|Widgets|OpenGL|PrintSupport)[^ ]*' | sort -u) &&
        [[ -n $gui ]]; then
        printf '%s loads %s\n' "$library" "$(echo "$gui" | tr '\n' ' ')" >&2
        status=1
    else
        printf '%s: Qt Core only\n' "$library"
    fi
done
exit $status
