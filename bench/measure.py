#!/usr/bin/env python3
"""Runs a command several times and prints its cost: wall, user and system seconds, peak RSS.

    measure.py --launcher PATH [--runs N] [--label TEXT] -- COMMAND...

Prints a summary line with the run of least CPU time:
    RESULT label=TEXT wall=S user=S sys=S cpu=S maxrss_kb=K
Standard library only. A child forked from Python starts with Python's resident pages counted in its
peak RSS, so the command is started by the launcher (the rusage_run program of the benchmark build),
which reports the command's own usage.
"""
import argparse
import subprocess
import sys
import time


def run_once(command, launcher):
    start = time.perf_counter()
    done = subprocess.run([launcher] + command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    report = [line for line in done.stderr.splitlines() if line.startswith("RUSAGE ")]
    if done.returncode != 0 or not report:
        sys.exit("measure.py: %s exited with %d\n%s" % (command[0], done.returncode, done.stderr))
    fields = dict(p.split("=") for p in report[-1].split()[1:])
    user, system = float(fields["user"]), float(fields["sys"])
    return {"wall": wall, "user": user, "sys": system, "cpu": user + system, "maxrss_kb": int(fields["maxrss_kb"])}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--label", default="run")
    parser.add_argument("--launcher", required=True)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    results = [run_once(command, args.launcher) for _ in range(args.runs)]
    best = min(results, key=lambda r: r["cpu"])
    best_wall = min(r["wall"] for r in results)
    print("RESULT label=%s runs=%d wall=%.4f best_wall=%.4f user=%.4f sys=%.4f cpu=%.4f maxrss_kb=%d" %
          (args.label, len(results), best["wall"], best_wall, best["user"], best["sys"], best["cpu"],
           max(r["maxrss_kb"] for r in results)))


if __name__ == "__main__":
    main()
