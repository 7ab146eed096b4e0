#!/usr/bin/env python3
"""Runs a command several times and prints its cost: wall, user and system seconds, peak RSS.

    measure.py [--runs N] [--label TEXT] -- COMMAND...

Prints one line per run and a summary line with the run of least CPU time:
    RESULT label=TEXT wall=S user=S sys=S cpu=S maxrss_kb=K
Standard library only (os.wait4 gives each child's own resource usage).
"""
import argparse
import os
import subprocess
import sys
import time


def run_once(command):
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("measure.py: %s exited with %d" % (command[0], child.returncode))
    return {"wall": wall, "user": usage.ru_utime, "sys": usage.ru_stime,
            "cpu": usage.ru_utime + usage.ru_stime, "maxrss_kb": usage.ru_maxrss}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--label", default="run")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    results = [run_once(command) for _ in range(args.runs)]
    best = min(results, key=lambda r: r["cpu"])
    best_wall = min(r["wall"] for r in results)
    print("RESULT label=%s runs=%d wall=%.4f best_wall=%.4f user=%.4f sys=%.4f cpu=%.4f maxrss_kb=%d" %
          (args.label, len(results), best["wall"], best_wall, best["user"], best["sys"], best["cpu"],
           max(r["maxrss_kb"] for r in results)))


if __name__ == "__main__":
    main()
