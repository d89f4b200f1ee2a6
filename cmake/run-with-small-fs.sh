#!/bin/sh
# Runs a test with a small, empty file system at $KVN_SMALL_FS (a tmpfs of 1 MiB in a mount
# namespace of the test's own, so nothing outside sees it and it goes with the test), for tests
# that fill a disk to the brim. Without root, a user namespace (unshare -r) allows the mount.
# Where no such namespace can be made, the test runs without it and its full-disk cases skip,
# saying so in $KVN_SMALL_FS_UNAVAILABLE.
mountpoint=$(mktemp -d "${TMPDIR:-/tmp}/kvn-small-fs.XXXXXX") || exit 1
if unshare -rm sh -c 'mount -t tmpfs -o size=1m tmpfs "$1"' sh "$mountpoint" 2>/dev/null; then
    unshare -rm sh -c 'mount -t tmpfs -o size=1m,mode=0777 tmpfs "$0" && KVN_SMALL_FS="$0" exec "$@"' \
        "$mountpoint" "$@"
else
    KVN_SMALL_FS_UNAVAILABLE="no mount namespace could be made here (unshare -rm failed)" "$@"
fi
status=$?
rmdir "$mountpoint"
exit $status
