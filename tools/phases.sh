# Sourced by ./test: `phase NAME` ends the phase before it and starts NAME.
# Each phase's CPU time is what this shell's finished children used (every
# command it runs, with what they ran); it goes to PIGMORA_CPU_LOG as
# "<phase> phase - <user ticks> <system ticks> <wall ms>", and the build's
# compile, link and test lines carry the phase's name (tools/cpu-log).
PHASE_NAME=""
phase() {
  local stat now
  read -r -a stat < /proc/$$/stat
  now=$(( ${EPOCHREALTIME/./} / 1000 ))
  if [ -n "$PHASE_NAME" ] && [ -n "${PIGMORA_CPU_LOG:-}" ]; then
    echo "$PHASE_NAME phase - $(( stat[15] - PHASE_USER )) $(( stat[16] - PHASE_SYS )) $(( now - PHASE_START ))" \
      >> "$PIGMORA_CPU_LOG"
  fi
  PHASE_NAME=$1 PHASE_USER=${stat[15]} PHASE_SYS=${stat[16]} PHASE_START=$now
  export PIGMORA_CPU_PHASE=$1
}
