#!/usr/bin/env bash
# The web page's benchmark beside the window's, in one run (make bench-web): the page's file sizes,
# the time from navigation to the title in headless Chromium, and the CPU while the game waits for
# a key, in the browser and in the native window on a private Xvfb display.
#
# usage: bench/web_bench.sh [BUILD_DIR] [WEB_BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
web=$(cd "${2:-$root/build-web}" && pwd)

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

echo "== the web page"
node "$root/bench/web/web_bench.mjs" "$web"

echo "== the native window"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%d", sum }'; }
XDG_DATA_HOME="$work/player" SDL_AUDIODRIVER=dummy "$build/brinemark" --data-dir "$build" >"$work/game.log" 2>&1 &
game=$!
timeout 20 xdotool search --sync --onlyvisible --name '^Brinemark$' >/dev/null
sleep 2
before=$(cpu_ns "$game")
sleep 10
after=$(cpu_ns "$game")
echo "the window with the title waiting for a key: $(awk -v ns=$((after - before)) 'BEGIN { printf "%.2f", ns / 1e10 * 100 }') % of one core over 10 s"
