#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, then runs each target for a number of seconds,
# one after the other. Any finding (a crash, a failed property, a sanitizer report, a hang
# or running out of memory) fails the script; the input is kept in build-fuzz/findings/.
#
#   scripts/fuzz.sh [options] [seconds per target, default 30; 0 runs nothing] [target ...]
#     --no-install  skip the package check (scripts/install-deps.sh, install-fuzz-deps.sh)
#     --no-build    use the targets as they are in build-fuzz/
#     --merge       after the runs, add to fuzz/corpus/<target>/ the inputs found that reach
#                   code the committed ones do not (libFuzzer -merge=1 on edges)
#     --seeds       rewrite the seed files from the program's own default files, then stop
# Targets: options lessons generator harmonica tokens (all when none is named).
#
# New inputs go to build-fuzz/corpus/<target>/, which later runs continue from; the
# committed seeds (fuzz/corpus/<target>/) and regression inputs
# (fuzz/regressions/<target>/) are run first, every time. fuzz/dict/<target>.dict lists
# the words of the target's input format for libFuzzer's mutations.
set -euo pipefail
cd "$(dirname "$0")/.."

ALL_TARGETS=(options lessons generator harmonica tokens)
install=1
build=1
merge=0
seeds=0
seconds=30
targets=()
for arg in "$@"; do
  case "$arg" in
    --no-install) install=0 ;;
    --no-build) build=0 ;;
    --merge) merge=1 ;;
    --seeds) seeds=1 ;;
    ''|*[!0-9]*)
      if [[ " ${ALL_TARGETS[*]} " == *" $arg "* ]]; then targets+=("$arg")
      else echo "usage: scripts/fuzz.sh [--no-install] [--no-build] [--merge] [--seeds] [seconds] [target ...]" >&2; exit 2
      fi ;;
    *) seconds=$arg ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=("${ALL_TARGETS[@]}")

if [ "$install" = 1 ]; then
  scripts/install-deps.sh
  scripts/install-fuzz-deps.sh
fi

dir="build-fuzz"
if [ "$build" = 1 ]; then
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DQH_FUZZ=ON -DQH_TESTS=OFF -DQH_BENCH=OFF >/dev/null
  fi
  names=()
  for t in "${targets[@]}"; do names+=("fuzz_$t"); done
  [ "$seeds" = 0 ] || names=(fuzz_seeds)
  cmake --build "$dir" -j"$(nproc)" --target "${names[@]}"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-14 || true)}
# Scratch program folders on a memory file system when there is one.
if [ -z "${QH_FUZZ_TMP:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export QH_FUZZ_TMP=/dev/shm; fi

if [ "$seeds" = 1 ]; then
  "$dir/fuzz/fuzz_seeds" fuzz/corpus
  echo "seed files written to fuzz/corpus/"
  exit 0
fi

failed=()
summary=()
for t in "${targets[@]}"; do
  work="$dir/corpus/$t"
  findings="$dir/findings/$t"
  log="$dir/fuzz-$t.log"
  mkdir -p "$work" "$findings" "fuzz/corpus/$t"
  inputs=("$work" "fuzz/corpus/$t")
  [ -d "fuzz/regressions/$t" ] && inputs+=("fuzz/regressions/$t")
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
  status=0
  if [ "$seconds" -gt 0 ]; then
    echo "== fuzz_$t for ${seconds} s"
    "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" "${inputs[@]}" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    final=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$final")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$final")
    corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$final")
    line="fuzz_$t: ${runs:-?} runs, cov ${cov:-?}, ft ${ft:-?}, corpus ${corp:-?}"
    if [ "$status" != 0 ]; then
      line="$line, FINDING (exit $status): see $log and $findings/"
      failed+=("$t")
      grep -E -A12 '^==== property failed|ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error:' "$log" | head -40 >&2 || true
    fi
    echo "$line"
    summary+=("$line")
  fi

  if [ "$merge" = 1 ] && [ "$status" = 0 ]; then
    merged="$dir/merged/$t"
    rm -rf "$merged" && mkdir -p "$merged"
    # The committed files stay as they are (the seeds keep their names); what the runs
    # found is added only where it reaches code they do not (edges, not hit counts, so
    # that the committed corpus stays at a few dozen files).
    cp "fuzz/corpus/$t"/* "$merged"/
    "$dir/fuzz/fuzz_$t" -merge=1 -use_counters=0 -max_len=8192 "$merged" "$work" >"$dir/merge-$t.log" 2>&1
    cp -n "$merged"/* "fuzz/corpus/$t"/
    echo "   fuzz/corpus/$t: $(find "fuzz/corpus/$t" -type f | wc -l) files after merging"
  fi
done

if [ ${#summary[@]} -gt 0 ]; then
  echo "== fuzzing summary (${seconds} s per target)"
  printf '%s\n' "${summary[@]}"
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]}" >&2
  exit 1
fi
if [ ${#summary[@]} -gt 0 ]; then
  echo "fuzz: ${#summary[@]} passed, 0 failed"
fi
