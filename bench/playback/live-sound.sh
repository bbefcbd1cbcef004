#!/usr/bin/env bash
# Runs bench_live_sound against a private PulseAudio server whose only sink is a null sink
# ("bench"), with two busy processes beside it (one per core), and ends them all afterwards.
#   bench/playback/live-sound.sh [build-dir] [bench arguments...]
#   QH_BENCH_BUSY=0 bench/playback/live-sound.sh     (no busy processes)
set -euo pipefail
build=${1:-build}
shift || true
bench="$build/bench/playback/bench_live_sound"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target bench_live_sound)" >&2; exit 1; }

runtime=$(mktemp -d)
export PULSE_RUNTIME_PATH="$runtime" PULSE_STATE_PATH="$runtime" PULSE_SERVER="unix:$runtime/native"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --system=no \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$runtime/native" \
  --load="module-null-sink sink_name=bench rate=44100" \
  --load="module-always-sink" >"$runtime/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null || { cat "$runtime/pulse.log" >&2; exit 1; }
pactl set-default-sink bench

if [ "${QH_BENCH_BUSY:-2}" != 0 ]; then
  for _ in $(seq "${QH_BENCH_BUSY:-2}"); do
    yes >/dev/null &
    pids+=($!)
  done
fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
# One process per output when no filter is given: in the second output opened by one process
# the capture's start and the new output's first second came out late (the offset of the
# sound from the grid varied by tens of milliseconds, for every output), while each output on
# its own, in a process of its own, measures the same run after run.
if [ $# -eq 0 ]; then
  for output in 0 1 2; do
    QH_BENCH_SINK=bench "$bench" --benchmark_filter="output:$output"
  done
else
  QH_BENCH_SINK=bench "$bench" "$@"
fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
