#!/usr/bin/env bash
# What the program costs while nobody uses it: starts it on an X server of its
# own with a home of its own, lets the blank first painting settle, then reads
# the CPU time the program (all its threads) and the X server spent over the
# measuring window from /proc/<pid>/stat. Prints both as a percentage of one
# core; the program's figure is the one that matters, the server's shows
# whether the program keeps drawing or asking the server.
#
# The program's 0.01 s heartbeat wakes it a hundred times a second while
# anything needs it and once a second at rest, and on a
# loaded or virtual machine a wake-up alone costs a good part of a core per
# cent. With WAKES naming the floor program (app_idle_wakes, built by
# `ninja bench`), a process that only wakes a hundred times a second is
# measured over the same window, so that what the program adds can be told
# from what the machine charges for waking.
#
#   bench/app_idle.sh [path/to/pigmora] [seconds, default 30] [settle seconds, default 5]
#
# POINTER="x y" parks the pointer there first (the screen is 1440 x 900 and
# the window covers its middle; "5 5" is outside it); by default it stays
# where the server put it, on the painting.
#
# `ninja -C build app_idle` runs it on the built program.
set -euo pipefail

PROGRAM=${1:-build/bin/pigmora}
SECONDS_MEASURED=${2:-30}
SETTLE=${3:-5}
[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing" >&2; exit 2; }

WORK=$(mktemp -d)
XVFB_PID=
PROGRAM_PID=
WAKES_PID=
cleanup()
{
  set +e
  {
    [ -n "$WAKES_PID" ] && kill -TERM "$WAKES_PID"
    [ -n "$PROGRAM_PID" ] && kill -KILL "$PROGRAM_PID"
    [ -n "$XVFB_PID" ] && kill -TERM "$XVFB_PID"
    wait
  } 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it takes connections;
# it must not reset when a short-lived client (xdotool) leaves.
mkfifo "$WORK/displayfd"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp -noreset 3>"$WORK/displayfd" >/dev/null 2>&1 &
XVFB_PID=$!
read -r -t 30 NUMBER <"$WORK/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$NUMBER"

mkdir -p "$WORK/home/tmp"
HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/config" XDG_DATA_HOME="$WORK/home/data" TMPDIR="$WORK/home/tmp" \
  QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: "$PROGRAM" >/dev/null 2>&1 &
PROGRAM_PID=$!

# Waits until the first painting's window is on the screen.
if command -v xdotool >/dev/null; then
  for _ in $(seq 300); do
    if xdotool search --onlyvisible --name Untitled >/dev/null 2>&1; then break; fi
    kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
    sleep 0.1
  done
fi
if [ -n "${POINTER:-}" ]; then
  # shellcheck disable=SC2086
  xdotool mousemove $POINTER
fi
if [ -n "${WAKES:-}" ]; then
  "$WAKES" $((SETTLE + SECONDS_MEASURED + 5)) &
  WAKES_PID=$!
fi
sleep "$SETTLE"

TICKS=$(getconf CLK_TCK)
# utime + stime of a process, in clock ticks (the name may hold spaces: the
# fields are counted after its closing parenthesis).
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

w0=0; w1=0
p0=$(cpu_ticks "$PROGRAM_PID"); x0=$(cpu_ticks "$XVFB_PID"); t0=$(date +%s.%N)
[ -n "$WAKES_PID" ] && w0=$(cpu_ticks "$WAKES_PID")
sleep "$SECONDS_MEASURED"
p1=$(cpu_ticks "$PROGRAM_PID"); x1=$(cpu_ticks "$XVFB_PID"); t1=$(date +%s.%N)
[ -n "$WAKES_PID" ] && w1=$(cpu_ticks "$WAKES_PID")
kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended while measured" >&2; exit 1; }

awk -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v w="$((w1 - w0))" -v floor="${WAKES_PID:+1}" -v hz="$TICKS" \
    -v t0="$t0" -v t1="$t1" 'BEGIN {
  wall = t1 - t0
  printf "idle over %.1f s: program %.2f %% of one core, X server %.2f %%", wall, 100 * p / hz / wall, 100 * x / hz / wall
  if (floor)
    printf "; 100 bare wake-ups a second %.2f %%", 100 * w / hz / wall
  printf "\n"
}'
