#!/bin/sh
# The real window's tests (those that start the game on an Xvfb display of their own) run as many
# times at once on a loaded machine: COPIES runs of the whole set side by side, with BURNERS busy
# loops beside them, so that the window is closed, covered and typed into while every processor is
# taken. Each copy runs in a mount namespace of its own, where the build's tests folder (which
# holds the tests' working directories) is its own, so that the copies never share a test's files.
# The copies start once the one-minute load average has reached LOAD (or after 90 s of busy loops).
# Prints the machine's load while they ran and which copies failed, and exits with status 1 when
# one did or when a game's output says an X error stopped it.
#
# usage: tools/window_tests_under_load.sh [BUILD_DIR] [COPIES] [BURNERS] [LOAD]
#        (as root, or where unprivileged user namespaces are allowed; FILTER=... runs only the
#        window tests that GoogleTest filter names)
set -u
build=$(cd "${1:-build}" && pwd) || exit 2
copies=${2:-20}
burners=${3:-24}
wanted=${4:-30}
program=$build/tests/test_window
filter=${FILTER:-'RealWindow*:VoyageWindow*:PadWindow*'}
[ -x "$program" ] || { echo "no $program: build the tests first" >&2; exit 2; }
if [ "$(id -u)" = 0 ]; then unshare="unshare -m"; else unshare="unshare -rm"; fi
$unshare true 2>/dev/null || { echo "cannot make a mount namespace here ($unshare)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/brinemark-window-load.XXXXXX")
helpers=""
failed=0
finish() {
    for pid in $helpers; do kill "$pid" 2>/dev/null; done
    if [ "$failed" = 0 ]; then rm -rf "$work"; else echo "the copies' output is kept in $work"; fi
}
trap finish EXIT
trap 'exit 130' INT TERM

i=0
while [ "$i" -lt "$burners" ]; do
    sh -c 'while :; do :; done' &
    helpers="$helpers $!"
    i=$((i + 1))
done
# The one-minute load average, every five seconds.
(while :; do cut -d" " -f1 /proc/loadavg; sleep 5; done) >>"$work/load" &
helpers="$helpers $!"

waited=0
while [ "$waited" -lt 90 ] && [ "$(awk -v w="$wanted" '{ print ($1 >= w) }' /proc/loadavg)" = 0 ]; do
    sleep 5
    waited=$((waited + 5))
done
: >"$work/load"  # the load from here on

started=$(date +%s)
runs=""
i=1
while [ "$i" -le "$copies" ]; do
    # The build's tests folder, where the tests keep their working directories, each copy's own:
    # what the build put there (linked, not copied), without the working directories.
    mkdir -p "$work/$i/tests"
    for entry in "$build"/tests/*; do
        case ${entry##*/} in window-*) continue ;; esac
        cp -al "$entry" "$work/$i/tests/" 2>/dev/null || cp -as "$entry" "$work/$i/tests/"
    done
    $unshare sh -c "mount --make-rprivate / && mount --bind '$work/$i/tests' '$build/tests' &&
                    exec '$program' --gtest_filter='$filter'" >"$work/$i.log" 2>&1 &
    runs="$runs $!:$i"
    i=$((i + 1))
done
for run in $runs; do
    pid=${run%%:*}
    copy=${run##*:}
    if ! wait "$pid"; then
        failed=$((failed + 1))
        echo "copy $copy failed:"
        grep -E '^\[  FAILED  \]|Failure' "$work/$copy.log" | sort -u | sed 's/^/  /'
    fi
done
seconds=$(($(date +%s) - started))
xerrors=$(grep -rlI --exclude=load 'BadWindow\|X_SendEvent\|X Error' "$work" 2>/dev/null | wc -l)
tests=$(grep -h '^\[  PASSED  \]' "$work"/*.log | awk '{ n += $4 } END { print n + 0 }')
load=$(sort -n "$work/load" | awk '{ a[NR] = $1 } END { if (NR) print a[1] " to " a[NR] }')
echo "$copies copies of the window tests at once, $burners busy loops beside them, $seconds s:" \
     "$((copies - failed)) passed, $failed failed ($tests tests passed in all);" \
     "games' output with an X error: $xerrors; load average $load"
[ "$failed" = 0 ] && [ "$xerrors" = 0 ]
