#!/bin/sh
# Runs one fuzz target:
#   run_fuzz.sh PROGRAM WORK CORPUS [-libFuzzer-option ...] [DATA_FILE ...]
# The inputs the fuzzer finds go into WORK/found (or WORK/kept, below), the corpus and the data
# files are read as further seeds, and an input that makes the target fail is saved in
# WORK/failed/ and named on the last line, to be copied into the corpus.
#
# With BRINEMARK_FUZZ_SECONDS set (make fuzz) the target runs that long instead of for the number
# of inputs its -runs option names, and keeps what it finds in WORK/kept from one long run to the
# next; without it each run starts from the corpus alone, so that it is the same every time.
set -eu
program=$1 work=$2 corpus=$3
shift 3
options=""
seeds="$work/seeds"
seconds=${BRINEMARK_FUZZ_SECONDS:-}
if [ -n "$seconds" ]; then found="$work/kept"; else found="$work/found"; rm -rf "$found"; fi
rm -rf "$seeds" "$work/failed"
mkdir -p "$found" "$work/failed" "$seeds"
for arg in "$@"; do
  case $arg in
    -runs=*) [ -n "$seconds" ] && options="$options -max_total_time=$seconds" || options="$options $arg" ;;
    -*) options="$options $arg" ;;
    *) cp "$arg" "$seeds/" ;;
  esac
done
status=0
# shellcheck disable=SC2086 # the options are words of their own
"$program" $options -timeout=20 -print_final_stats=1 -artifact_prefix="$work/failed/" \
  "$found" "$corpus" "$seeds" || status=$?
if [ "$status" -ne 0 ]; then
  for failed in "$work"/failed/*; do
    [ -e "$failed" ] && echo "failing input: $failed (copy it into $corpus/ once the fault is mended)"
  done
fi
exit "$status"
