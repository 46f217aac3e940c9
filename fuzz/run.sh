#!/usr/bin/env bash
# Builds the fuzz targets with Clang and runs each for SECONDS (default 60), one after another,
# from its seed corpus in fuzz/corpus/<name>. What a run learns goes to build-fuzz/corpus/<name>,
# which later runs start from; the seeds stay as they are. A finding stops the script with status
# 1 and leaves its input in build-fuzz/findings/.
#
#   fuzz/run.sh [SECONDS] [TARGET...]     e.g. fuzz/run.sh 600 number_fuzz
set -euo pipefail
seconds=${1:-60}
shift || true
cd "$(dirname "$0")/.."
build=${RWPM_FUZZ_BUILD:-build-fuzz}
cxx=${RWPM_FUZZ_CXX:-clang++-14}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRWPM_FUZZ=ON -DRWPM_TESTS=OFF -DRWPM_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cc; do targets+=("$(basename "$src" .cc)"); done
fi
mkdir -p "$build/findings" "$build/logs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1}"
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name for ${seconds}s"
  log="$build/logs/$name.log"
  status=0
  "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name-" "$corpus" "fuzz/corpus/${name%_fuzz}" >"$log" 2>&1 ||
    status=$?
  # The fuzzer's progress lines and dictionary stay in the log.
  grep -Ev '^(#[0-9]+	(NEW|REDUCE|pulse)|"|###### )' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "$name: finding (status $status), input in $build/findings/, log in $log" >&2
    exit 1
  fi
done
