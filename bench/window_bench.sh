#!/usr/bin/env bash
# The window's benchmark, run on demand (make bench-window): on a private Xvfb display, the CPU the
# game uses while it waits for a key over 10 seconds, the time from a key event to the frame that
# shows it, and the drift of the sound over a 30-second tune (SDL's disk driver stands in for the
# sound card).
#
# usage: bench/window_bench.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target brinemark brinemark_audio_drift brinemark_key_latency >/dev/null

work=$(mktemp -d)
xvfb=""
game=""
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

# The CPU time of all the program's threads, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%d", sum }'; }

XDG_DATA_HOME="$work/player" SDL_AUDIODRIVER=dummy "$build/brinemark" --data-dir "$build" >"$work/game.log" 2>&1 &
game=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Brinemark$' | head -n1)
xdotool windowfocus --sync "$window"
sleep 1

# The title waits for a key.
before=$(cpu_ns "$game")
sleep 10
after=$(cpu_ns "$game")
echo "waiting for a key: $(awk -v ns=$((after - before)) 'BEGIN { printf "%.2f", ns / 1e10 * 100 }') % of one core over 10 s"

# Past the sound menu (silence) and the title picture to the captain's name.
xdotool key --delay 300 space 0 space
sleep 1
"$build/bench/window/brinemark_key_latency" Brinemark 100

kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
game=""

# SDL's disk driver announces itself on standard error; that is kept for a failure.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/tune.raw" "$build/bench/window/brinemark_audio_drift" "$work/tune.raw" \
  2>"$work/audio.log" || { cat "$work/audio.log" >&2; exit 1; }
