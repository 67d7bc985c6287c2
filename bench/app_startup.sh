#!/usr/bin/env bash
# How long the program takes from its start to its first painting's window on
# the screen, beside a bare Qt window (app_startup_bare, the anchor): starts
# an X server of its own, then runs the two in turn, round after round, each
# timed by app_startup_map from the moment before it is started to the
# MapNotify of its window titled "Untitled", and ended at once. Each keeps a
# home of its own across rounds (a start after the first, as a painter's
# usually is); a first round of each is not counted. Prints the median of
# each and their ratio, the median time to the program's first window on
# the screen (its splash), when the painter first sees it answer, and the
# median time to the whole interface ready for a stroke: the program's test
# log says "ready" once its window has drawn itself whole after the
# interface was built, the panes' windows mapped before it. Each figure
# comes with its spread (lowest to highest) and its ratio to the bare
# window's.
#
#   MAP=path/to/app_startup_map BARE=path/to/app_startup_bare \
#     bench/app_startup.sh [path/to/pigmora] [rounds, default 15]
#
# READY_LINE names another line of the test log to wait for ("interface
# ready", logged before the window draws, for a program older than the
# "ready" line).
#
# `ninja -C build app_startup` runs it on the built program.
set -euo pipefail

PROGRAM=${1:-build/bin/pigmora}
ROUNDS=${2:-15}
MAP=${MAP:-build/bin/app_startup_map}
BARE=${BARE:-build/bin/app_startup_bare}
for p in "$PROGRAM" "$MAP" "$BARE"; do
  [ -x "$p" ] || { echo "no program at $p" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing" >&2; exit 2; }

WORK=$(mktemp -d)
XVFB_PID=
cleanup()
{
  set +e
  { [ -n "$XVFB_PID" ] && kill -TERM "$XVFB_PID"; wait; } 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

mkfifo "$WORK/displayfd"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp -noreset 3>"$WORK/displayfd" >/dev/null 2>&1 &
XVFB_PID=$!
read -r -t 30 NUMBER <"$WORK/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$NUMBER"

# One start of a program with a home of its own: prints milliseconds.
start()
{
  local name=$1 program=$2 home="$WORK/home-$1"
  mkdir -p "$home/tmp" "$home/runtime"
  chmod 700 "$home/runtime"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" \
    XDG_RUNTIME_DIR="$home/runtime" \
    QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: FIRST=1 "$MAP" Untitled 60 "$program"
}
# The program is also timed to its line saying it is ready for a stroke.
start_program() { READY=${READY_LINE:-ready} start "$@"; }

start bare "$BARE" >/dev/null
start_program pigmora "$PROGRAM" >/dev/null
: >"$WORK/bare.ms"
: >"$WORK/pigmora.ms"
for round in $(seq "$ROUNDS"); do
  # Which goes first alternates, so that neither always follows the other.
  if [ $((round % 2)) = 1 ]; then
    start bare "$BARE" >>"$WORK/bare.ms"
    start_program pigmora "$PROGRAM" >>"$WORK/pigmora.ms"
  else
    start_program pigmora "$PROGRAM" >>"$WORK/pigmora.ms"
    start bare "$BARE" >>"$WORK/bare.ms"
  fi
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -n "$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }
# Each line of the program's holds the painting's window, then the first
# window mapped at all, then its ready line; the bare window's the first two.
cut -d' ' -f1 "$WORK/bare.ms" >"$WORK/bare.main"
cut -d' ' -f1 "$WORK/pigmora.ms" >"$WORK/pigmora.main"
cut -d' ' -f2 "$WORK/pigmora.ms" >"$WORK/pigmora.first"
cut -d' ' -f3 "$WORK/pigmora.ms" >"$WORK/pigmora.ready"
B=$(median "$WORK/bare.main")
P=$(median "$WORK/pigmora.main")
F=$(median "$WORK/pigmora.first")
R=$(median "$WORK/pigmora.ready")
ratio() { awk -v p="$1" -v b="$2" 'BEGIN { printf "%.2f", p / b }'; }
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "bare Qt window mapped: $B ms (spread $(spread "$WORK/bare.main")) over $ROUNDS interleaved rounds (medians)"
echo "program's first window (its splash): $F ms (spread $(spread "$WORK/pigmora.first")), ratio $(ratio "$F" "$B")"
echo "program's painting window mapped: $P ms (spread $(spread "$WORK/pigmora.main")), ratio $(ratio "$P" "$B")"
echo "program's whole interface ready for a stroke: $R ms (spread $(spread "$WORK/pigmora.ready")), ratio $(ratio "$R" "$B")"
if [ -n "${VERBOSE:-}" ]; then
  echo "program: $(tr '\n' ' ' <"$WORK/pigmora.ms")"
  echo "bare:    $(tr '\n' ' ' <"$WORK/bare.ms")"
fi
