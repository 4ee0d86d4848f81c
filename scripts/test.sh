#!/usr/bin/env bash
# Builds Brenvo Desktop with its tests and runs every test: unit tests on the headless backend, the
# fuzz target for a short while, and the end-to-end tests of the real executable under Xvfb against
# a local HTTP server (the test build points BASE_URL at it). The benchmarks are not built.
#
# The end-to-end servers listen on PORT and PORT+1 of 127.0.0.1 (and PORT of 127.0.0.2): PORT is
# BRENVO_TEST_PORT, or one derived from this checkout's path, so that two checkouts on one machine
# do not share it. BRENVO_CMAKE_ARGS adds configure arguments (the CI build adds -DBRENVO_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh --test

port=${BRENVO_TEST_PORT:-$((20000 + $(pwd -P | cksum | cut -d' ' -f1) % 10000 * 2))}
build=build-test
# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBASE_URL="http://127.0.0.1:$port" -DBRENVO_BENCH=OFF \
  ${BRENVO_CMAKE_ARGS:-}
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)" "$@"
