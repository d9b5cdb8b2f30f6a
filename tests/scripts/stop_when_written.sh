# Sourced by the script tests. stop_when_written PID FOLDER: waits until the
# program PID has a temporary file in FOLDER that holds part of its
# document (map.svg.*.tmp of 8 KB or more), then stops it with SIGSTOP.
# Fails (status 1) when the program ended first.
stop_when_written() {
  local pid=$1 folder=$2 part=
  for _ in $(seq 1 2000); do
    part=$(find "$folder" -name 'map.svg.*.tmp' -size +8k | head -1)
    [ -n "$part" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  kill -STOP "$pid" 2>/dev/null
  [ -n "$part" ]
}
