#!/bin/sh
# Runs the page-call fuzz target briefly over the seed corpus.
#   run-fuzz.sh FUZZER FUZZ_SOURCE_DIR WORK_DIR [SECONDS]
# New inputs go to the work corpus; the seeds in the source tree stay as they are.
set -eu
fuzzer=$1
fuzz=$2
work=$3
seconds=${4:-20}
mkdir -p "$work/corpus" "$work/artifacts"
cd "$work"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
  "$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -dict="$fuzz/ipc.dict" -artifact_prefix="$work/artifacts/" corpus "$fuzz/corpus"
