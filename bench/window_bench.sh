#!/usr/bin/env bash
# The window's benchmark, run on demand (make bench-window): on a private Xvfb display, where the
# start-up goes up to the first frame, the CPU the game uses while it waits for a key and during a
# long pause (goals: at most 0.2 % and 0.3 % of a core, all threads counted) and while the
# window's pause key holds the game (goal: 0.2 %, as waiting for a key), the time from a key
# event to the frame that shows it, the present in each scale mode, the game's pace against the
# unit counts on a quiet and a loaded machine (goal: within 0.5 %), and the drift of the sound
# over a 30-second tune on the host's clock (SDL's dummy and disk drivers stand in for the card),
# and the fast-forward of `brinemark --resume` through a voyage of 5,000 keys (goals: under 50 ms
# and under 20 MB beyond a fresh start).
#
# usage: bench/window_bench.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target brinemark brinemark-headless brinemark_resume brinemark_audio_drift brinemark_key_latency brinemark_pacing \
  brinemark_present brinemark_startup brinemark_sound_clock >/dev/null
failed=0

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

# The CPU the program's threads use over SECONDS, all of them and the software renderer's drawing
# threads (Mesa's llvmpipe, which draws the frames when there is no GPU) apart: each thread's run
# time is read every 0.1 s and its growth added up, so that a thread ending meanwhile (the sound
# device coming to rest) leaves no gap. Prints "ALL_NS RENDERER_NS".
cpu_over() {
  local pid=$1 seconds=$2
  declare -A last=()
  local all=0 drawn=0 rounds t tid ns grown comm
  rounds=$(awk -v s="$seconds" 'BEGIN { printf "%d", s * 10 }')
  for t in /proc/"$pid"/task/*; do
    tid=${t##*/}
    last[$tid]=$(awk '{ print $1 }' "$t/schedstat" 2>/dev/null || echo 0)
  done
  for ((i = 0; i < rounds; i++)); do
    sleep 0.1
    for t in /proc/"$pid"/task/*; do
      tid=${t##*/}
      ns=$(awk '{ print $1 }' "$t/schedstat" 2>/dev/null) || continue
      [ -n "$ns" ] || continue
      grown=$((ns - ${last[$tid]:-0}))
      last[$tid]=$ns
      all=$((all + grown))
      comm=$(cat "$t/comm" 2>/dev/null || true)
      case "$comm" in llvmpipe-*) drawn=$((drawn + grown)) ;; esac
    done
  done
  echo "$all $drawn"
}
# The share of one core the program used over SECONDS, checked against GOAL (in %).
cpu_share() {
  local what=$1 seconds=$2 goal=$3 used share drawn
  used=$(cpu_over "$game" "$seconds")
  share=$(awk -v ns="${used% *}" -v s="$seconds" 'BEGIN { printf "%.3f", ns / (s * 1e9) * 100 }')
  drawn=$(awk -v ns="${used#* }" -v s="$seconds" 'BEGIN { printf "%.3f", ns / (s * 1e9) * 100 }')
  if awk -v a="$share" -v g="$goal" 'BEGIN { exit !(a <= g) }'; then verdict="goal $goal % met"; else verdict="goal $goal % NOT met"; failed=1; fi
  echo "$what: $share % of one core over $seconds s, all threads ($verdict); of it $drawn % the renderer's threads drawing frames"
}

# The settings of a fresh player, kept in the scratch directory.
export XDG_CONFIG_HOME="$work/config"
echo "start-up, five runs each:"
for _ in 1 2 3 4 5; do
  BRINEMARK_SPAWNED_NS=$(date +%s%N) XDG_DATA_HOME="$work/player" SDL_AUDIODRIVER=dummy \
    "$build/bench/window/brinemark_startup" game "$build" 2>/dev/null | tr '\n' ' '
  echo
done
for _ in 1 2 3 4 5; do SDL_AUDIODRIVER=dummy "$build/bench/window/brinemark_startup" steps 2>/dev/null; done

XDG_DATA_HOME="$work/player" SDL_AUDIODRIVER=dummy "$build/brinemark" --data-dir "$build" >"$work/game.log" 2>&1 &
game=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Brinemark$' | head -n1)
xdotool windowfocus --sync "$window"
sleep 1

# The title waits for a key.
cpu_share "waiting for a key (the title page)" 10 0.2

# Past the sound menu (silence) and the title picture to the captain's name.
xdotool key --delay 300 space 0 space
sleep 1
"$build/bench/window/brinemark_key_latency" Brinemark 100

# The name ends, the chart comes; the help library's subject 4 shows the battle demo, four pauses
# of 5000 steps (3.3 s) after its first page.
xdotool key --delay 300 Return Return
sleep 1
xdotool key --delay 400 F1 4 space
sleep 0.2
cpu_share "a long pause (the help library's battle demo)" 3 0.3

# The window's pause key in the middle of the demo: the game stands still until a key.
xdotool key Pause
sleep 0.3
cpu_share "paused (the Pause key, in the battle demo)" 3 0.2
xdotool key Pause

kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
game=""

# --resume's fast-forward: a voyage of 5,000 keys (a long cannon battle of aiming keys, the help
# library visited every 200 keys, the sound switched every 50) logged by the runner, then caught up
# with in the window as --resume does, five times; the median against the goals.
mkdir -p "$work/data"
while read -r f; do ln -sf "$build/$f" "$work/data/$f"; done < "$build/data_files.txt"
# The player takes a while over each key, as at the window: 59 polls find no key before it comes.
python3 - "$work/keys.txt" <<'PY'
import re, sys
script, keys, i = "{Enter}0{Enter}Tom{Enter}{Enter}6as", 8, 0
while keys < 5000:
    script += "8624"[i % 4]; keys += 1
    if i % 200 == 199: script += "{F1}1{Enter}{Enter}{Enter}x"; keys += 6
    if i % 50 == 49: script += "{F2}"; keys += 1
    i += 1
open(sys.argv[1], "w").write("".join("{none}" * 59 + k for k in re.findall(r"\{[^}]*\}|.", script)))
PY
"$build/brinemark-headless" --dir "$work/data" --clock 10:00:07 --keys-file "$work/keys.txt" \
  --write-voyage "$work/long.voyage" >/dev/null
for _ in 1 2 3 4 5; do
  XDG_DATA_HOME="$work/player" SDL_AUDIODRIVER=dummy "$build/bench/window/brinemark_resume" "$work/data" \
    "$work/long.voyage" 2>/dev/null
done | tee "$work/resume.txt"
ms=$(awk '{ print $7 }' "$work/resume.txt" | sort -n | sed -n 3p)
extra=$(awk '{ print $(NF - 4) }' "$work/resume.txt" | sort -n | sed -n 3p)
if awk -v a="$ms" 'BEGIN { exit !(a < 50) }'; then verdict="goal 50 ms met"; else verdict="goal 50 ms NOT met"; failed=1; fi
echo "--resume fast-forward of 5,000 keys: $ms ms on the clock, the median of five ($verdict)"
if awk -v a="$extra" 'BEGIN { exit !(a < 20) }'; then verdict="goal 20 MB met"; else verdict="goal 20 MB NOT met"; failed=1; fi
echo "--resume fast-forward's peak memory: $extra MB beyond the window's own ($verdict)"

"$build/bench/window/brinemark_present" 2>/dev/null
SDL_AUDIODRIVER=dummy "$build/bench/window/brinemark_pacing" 2>/dev/null || failed=1
SDL_AUDIODRIVER=dummy "$build/bench/window/brinemark_sound_clock" 2>/dev/null

# SDL's disk driver announces itself on standard error; that is kept for a failure.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/tune.raw" "$build/bench/window/brinemark_audio_drift" "$work/tune.raw" \
  2>"$work/audio.log" || { cat "$work/audio.log" >&2; exit 1; }
exit $failed
