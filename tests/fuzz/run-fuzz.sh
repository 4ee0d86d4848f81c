#!/bin/sh
# Builds the page-call fuzz target and runs it briefly over the seed corpus.
#   run-fuzz.sh SOURCE_DIR BUILD_DIR WORK_DIR [SECONDS]
# BUILD_DIR is the project's build, for the framework's generated sources. Uses clang++
# -fsanitize=fuzzer when clang can compile the framework (it needs std::expected); otherwise
# g++ with AddressSanitizer, UBSan and trace-pc coverage, linked with clang's libFuzzer runtime.
set -eu
src=$1
bin=$2
work=$3
seconds=${4:-20}
fuzz=$src/tests/fuzz

fuzzer_runtime=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)
[ -f "$fuzzer_runtime" ] || { echo "libFuzzer runtime not found (libclang-rt-14-dev)" >&2; exit 1; }
generated=$bin/framework/fw_scripts.cpp
[ -f "$generated" ] || { echo "$generated is missing: build the project first" >&2; exit 1; }

mkdir -p "$work/obj" "$work/corpus" "$work/artifacts"
probe=$work/probe.cpp
printf '#include <expected>\nstd::expected<int, int> f() { return 1; }\nint main() { return *f() - 1; }\n' > "$probe"
if clang++ -std=c++2b -fsyntax-only "$probe" 2>/dev/null; then
  cxx="clang++ -std=c++2b"
  instrument="-fsanitize=fuzzer-no-link,address,undefined"
  link="-fsanitize=fuzzer,address,undefined"
  extra=""
else
  cxx="g++ -std=c++23"
  instrument="-fsanitize=address,undefined -fsanitize-coverage=trace-pc,trace-cmp"
  link="-fsanitize=address,undefined -Wl,--wrap=__sanitizer_cov_trace_pc $fuzzer_runtime"
  extra=$fuzz/coverage_shim.cpp
fi
flags="-g -fno-omit-frame-pointer -I$src/framework/include -I$src/framework/modules -I$src/framework/backends/headless/include $(pkg-config --cflags glib-2.0 gio-2.0 icu-uc)"

# The code a page call reaches is instrumented; the rest of the framework (windows, the headless
# backend) only has to link, so it is built plainly and goes into an archive.
targets="json ipc_request invoke glob fuzz_ipc"
: > "$work/compile.txt"
for file in "$src"/framework/src/*.cpp "$src"/framework/modules/*.cpp "$src"/framework/backends/headless/*.cpp "$generated" "$fuzz/fuzz_ipc.cpp"; do
  name=$(basename "$file" .cpp)
  case " $targets " in
    *" $name "*) echo "$cxx $flags -O1 -fno-sanitize-recover=all $instrument -c $file -o $work/obj/$name.o" ;;
    *) echo "$cxx $flags -O0 -c $file -o $work/obj/rest-$name.o" ;;
  esac >> "$work/compile.txt"
done
rm -f "$work"/obj/*.o "$work/rest.a"
xargs -P "$(nproc)" -I CMD sh -c CMD < "$work/compile.txt"
ar rcs "$work/rest.a" "$work"/obj/rest-*.o
objects=""
for name in $targets; do objects="$objects $work/obj/$name.o"; done
if [ -n "$extra" ]; then
  $cxx -O2 -c "$extra" -o "$work/obj/coverage_shim.o"
  objects="$objects $work/obj/coverage_shim.o"
fi
# shellcheck disable=SC2086
$cxx $flags $objects "$work/rest.a" $link $(pkg-config --libs glib-2.0 gio-2.0 icu-uc) -o "$work/fw_fuzz_ipc"

cd "$work"
# New inputs go to the work corpus; the seeds in the source tree stay as they are.
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
  ./fw_fuzz_ipc -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -dict="$fuzz/ipc.dict" -artifact_prefix="$work/artifacts/" corpus "$fuzz/corpus"
