#!/usr/bin/env python3
"""Checks a Blu-ray .sup written from an SRT as players read it (standard library only).

ffprobe must list one shown picture per cue within a frame of its start, and the screen cleared within a
frame of its end (or by the next picture); tesseract reads SAMPLES pictures back (each display set cut out
and drawn over black by ffmpeg's PGS decoder, negated), and their mean similarity to the cue text must
reach 0.98. Cues in Greek are not read back.

    sup_check.py FILM.srt FILM.sup [--fps 23.976] [--samples 40] [--size 1920x1080]
"""
import argparse
import difflib
import os
import re
import struct
import subprocess
import sys
import tempfile


def read_cues(path):
    text = open(path, encoding="utf-8-sig").read().replace("\r", "")
    cues = []
    for block in text.strip().split("\n\n"):
        lines = block.split("\n")
        m = re.match(r"(\d+):(\d+):(\d+),(\d+) --> (\d+):(\d+):(\d+),(\d+)", lines[1])
        g = list(map(int, m.groups()))
        start = ((g[0] * 60 + g[1]) * 60 + g[2]) * 1000 + g[3]
        end = ((g[4] * 60 + g[5]) * 60 + g[6]) * 1000 + g[7]
        cues.append((start, end, " ".join(lines[2:])))
    return cues


def display_sets(data):
    sets, current, i = [], [], 0
    while i < len(data):
        pts, dts, kind, size = struct.unpack(">IIBH", data[i + 2:i + 13])
        current.append((pts, dts, kind, data[i + 13:i + 13 + size]))
        i += 13 + size
        if kind == 0x80:
            sets.append(current)
            current = []
    return sets


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("srt")
    parser.add_argument("sup")
    parser.add_argument("--fps", type=float, default=23.976)
    parser.add_argument("--samples", type=int, default=40)
    parser.add_argument("--size", default="1920x1080")
    args = parser.parse_args()
    cues = read_cues(args.srt)
    frame_ms = 1000 / args.fps
    failures = []

    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "s", "-show_frames", "-of", "csv=p=0",
                            args.sup], capture_output=True, text=True, check=True).stdout
    frames = [(float(f[2]) * 1000, int(f[-1])) for f in (line.split(",") for line in probe.splitlines())]
    shown = [t for t, rects in frames if rects > 0]
    cleared = [t for t, rects in frames if rects == 0]
    if len(shown) != len(cues):
        failures.append("%d pictures for %d cues" % (len(shown), len(cues)))
    late = [i + 1 for i, (cue, t) in enumerate(zip(cues, shown)) if abs(t - cue[0]) > frame_ms]
    unended = []
    for i, (start, end, _) in enumerate(cues):
        following = cues[i + 1][0] if i + 1 < len(cues) else None
        if not any(abs(t - end) <= frame_ms for t in cleared) and not (following and following <= end + frame_ms):
            unended.append(i + 1)
    print("ffprobe: %d cues, %d pictures, %d clears; starts off by more than a frame: %d; ends not cleared "
          "within a frame: %d" % (len(cues), len(shown), len(cleared), len(late), len(unended)))
    if late or unended:
        failures.append("cues shown or cleared off time: %s" % (late + unended)[:10])

    sets = [s for s in display_sets(open(args.sup, "rb").read()) if s[0][3][10] > 0]
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    step = max(1, len(cues) // max(1, args.samples))
    scores = []
    with tempfile.TemporaryDirectory() as work:
        one, png = os.path.join(work, "one.sup"), os.path.join(work, "frame.png")
        for c in range(0, min(len(cues), len(sets)), step)[:args.samples]:
            words = cues[c][2]
            if any("\u0370" <= ch <= "\u03ff" for ch in words):
                continue
            # The cue's display set alone, moved to one second.
            base = sets[c][0][0] - 90000
            with open(one, "wb") as out:
                for pts, dts, kind, payload in sets[c]:
                    out.write(b"PG" + struct.pack(">IIBH", pts - base, max(0, dts - base), kind, len(payload)) +
                              payload)
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-copyts", "-f", "lavfi", "-i",
                            "color=c=black:s=%s:r=10:d=3" % args.size, "-i", one, "-filter_complex",
                            "[0:v][1:s]overlay,negate", "-ss", "1.5", "-frames:v", "1", png], check=True)
            read = subprocess.run(["tesseract", png, "-", "--psm", "6"], capture_output=True, text=True,
                                  env=env).stdout
            read = " ".join(read.split())
            score = difflib.SequenceMatcher(None, read, words).ratio()
            scores.append(score)
            if score < 0.95:
                print("  cue %d: %r read as %r (%.3f)" % (c + 1, words, read, score))
    mean = sum(scores) / len(scores) if scores else 0
    print("OCR: %d pictures, mean similarity %.4f" % (len(scores), mean))
    if mean < 0.98:
        failures.append("OCR mean %.4f below 0.98" % mean)
    for f in failures:
        print("FAILED: " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
