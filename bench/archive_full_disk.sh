#!/usr/bin/env bash
# The archive on a full disk: mounts a 40 MB tmpfs (needs root), runs archive_full_disk on it
# and unmounts it. Usage: bench/archive_full_disk.sh [BUILD_DIR] (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
mount_point="$(mktemp -d)"
mount -t tmpfs -o size=40m tmpfs "${mount_point}"
trap 'umount "${mount_point}"; rmdir "${mount_point}"' EXIT
"${build}/bench/archive_full_disk" "${mount_point}"
