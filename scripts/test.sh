#!/usr/bin/env bash
# Builds Brenvo Desktop with its tests and runs every test: unit tests on the headless backend, the
# fuzz target for a short while, and the end-to-end tests of the real executable under Xvfb against
# a local HTTP server (the test build points BASE_URL at it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh --test

build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBASE_URL=http://127.0.0.1:47815
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)" "$@"
