#!/usr/bin/python3
"""Runs a command and prints its peak resident memory split by kind:

    peak_rss.py [--limit-mb N] COMMAND [ARGS...]
    -> anon_kb=... file_kb=... hwm_kb=... status=...

With --limit-mb the command is killed once its resident set passes N MB,
so a peer that would take all the machine's memory fails instead. The exit
status is the command's (1 when it was killed).

The kernel keeps only the peak of the whole (VmHWM); the anonymous part
(heap, stack) and the file-backed part (the mapped input, the program's own
code) are sampled from /proc every millisecond. The anonymous peak is what
must not grow with the input.
"""

import subprocess
import sys
import time


def sample(pid):
    fields = {}
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                key, _, value = line.partition(":")
                if key in ("RssAnon", "RssFile", "VmHWM", "VmRSS"):
                    fields[key] = int(value.split()[0])
    except (FileNotFoundError, ProcessLookupError, ValueError):
        pass
    return fields


def main():
    args = sys.argv[1:]
    limit_kb = None
    if args[:1] == ["--limit-mb"]:
        limit_kb = int(args[1]) * 1024
        args = args[2:]
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL)
    peak = {"RssAnon": 0, "RssFile": 0, "VmHWM": 0, "VmRSS": 0}
    killed = False
    while process.poll() is None:
        for key, value in sample(process.pid).items():
            peak[key] = max(peak[key], value)
        if limit_kb is not None and peak["VmRSS"] > limit_kb and not killed:
            process.kill()
            killed = True
        time.sleep(0.001)
    status = 1 if killed else process.returncode
    if killed:
        print(f"killed: its resident set passed {limit_kb // 1024} MB", file=sys.stderr)
    print(f"anon_kb={peak['RssAnon']} file_kb={peak['RssFile']} hwm_kb={peak['VmHWM']} "
          f"status={status}" + (f" killed_over_mb={limit_kb // 1024}" if killed else ""))
    sys.exit(status)


if __name__ == "__main__":
    main()
