#!/usr/bin/env bash
# Builds Brenvo Desktop in build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENVO_TESTS=OFF -DBRENVO_BENCH=OFF
cmake --build build
exec build/brenvo-desktop "$@"
