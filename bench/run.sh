#!/usr/bin/env bash
# Benchmarks of a Release build: the micro-benchmarks of each step, then quilldeck-cli as a whole on a
# generated 1,500-line film (and the same film through the literal repeated drawing, byte-compared),
# the memory for a film four times as long, and eight films with one and with two jobs; and the film side by
# side with a build of an earlier commit, BASELINE (653bc81 unless set; BASELINE= skips it), also built
# with that commit's own heap set-up left out, so that the two are compared on the same heap as well.
#   [BASELINE=REV] bench/run.sh BUILD_DIR [RUNS]
# Needs BUILD_DIR/bin/quilldeck-cli and BUILD_DIR/bin/quilldeck_bench (-DQUILLDECK_BUILD_BENCH=ON).
set -euo pipefail

build_dir=${1:?usage: bench/run.sh BUILD_DIR [RUNS]}
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "$build_dir" && pwd)
cli=$build_dir/bin/quilldeck-cli
micro=$build_dir/bin/quilldeck_bench
launcher=$build_dir/bin/rusage_run
work=$build_dir/bench-work
for program in "$cli" "$micro" "$launcher"; do
  [[ -x $program ]] || { echo "bench/run.sh: $program is missing (build with -DQUILLDECK_BUILD_BENCH=ON)" >&2; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"/film "$work"/sup "$work"/one "$work"/repeated "$work"/portable "$work"/long "$work"/batch1 "$work"/batch2 \
  "$work"/pair1 "$work"/pair2

python3 "$here/make_film.py" "$work/film/film.srt"
python3 "$here/make_film.py" --lines 1 "$work/one/one.srt"
python3 "$here/make_film.py" --lines 6000 "$work/long/long.srt"
for seed in 1 2 3 4 5 6 7 8; do
  python3 "$here/make_film.py" --seed "$seed" "$work/batch1/film$seed.srt"
  cp "$work/batch1/film$seed.srt" "$work/batch2/"
  if ((seed <= 4)); then cp "$work/batch1/film$seed.srt" "$work/pair1/"; else cp "$work/batch1/film$seed.srt" "$work/pair2/"; fi
done
cp "$work/film/film.srt" "$work/repeated/film.srt"
cp "$work/film/film.srt" "$work/sup/film.srt"
cp "$work/film/film.srt" "$work/portable/film.srt"
lines=1500

# The earlier commit is checked out beside the build (git worktree) and its quilldeck-cli built there, once;
# anything missing (git, the commit, a build error) skips the comparison with a word.
baseline_rev=${BASELINE-653bc81}

# Checks BASELINE out into SRC (a worktree of its own, reset to the commit), runs the optional EDIT on
# the checkout, and builds its quilldeck-cli in BUILD; the build's output goes to LOG. False on any failure.
#   build_baseline SRC BUILD LOG [EDIT...]
build_baseline() {
  local src=$1 build=$2 log=$3
  shift 3
  { [[ -d $src ]] || git -C "$here" worktree add --detach "$src" "$baseline_rev" >/dev/null 2>&1; } &&
    git -C "$src" checkout --quiet --force --detach "$baseline_rev" &&
    { (($# == 0)) || "$@"; } &&
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLDECK_BUILD_GUI=OFF \
      -DQUILLDECK_BUILD_TESTS=OFF -DQUILLDECK_BUILD_BENCH=OFF >"$log" 2>&1 &&
    cmake --build "$build" --target quilldeck-cli >>"$log" 2>&1
}

baseline_cli=
if [[ -n $baseline_rev ]]; then
  if ! command -v git >/dev/null || ! git -C "$here" rev-parse --verify --quiet "$baseline_rev^{commit}" >/dev/null; then
    echo "bench/run.sh: no git or no commit $baseline_rev here; the side-by-side comparison is skipped" >&2
  elif build_baseline "$build_dir/baseline-src" "$build_dir/baseline" "$work/baseline-build.log"; then
    baseline_cli=$build_dir/baseline/bin/quilldeck-cli
    mkdir -p "$work/baseline"
    cp "$work/film/film.srt" "$work/baseline/film.srt"
  else
    echo "bench/run.sh: commit $baseline_rev did not build (see $work/baseline-build.log); the comparison is skipped" >&2
  fi
fi

# 653bc81 (and the commits before it) set up glibc's heap itself, on 2 MB pages, in
# src/app/cli_heap.cpp; this build leaves glibc as it comes. The same commit is also built with that set-up
# left out (one early return), so that the two programs are compared with the same heap as well.
heap_setup='^void PrepareHeapForBulkWork() {$'
leave_out_heap_setup() {
  local file=$build_dir/baseline-plain-src/src/app/cli_heap.cpp
  grep -q "$heap_setup" "$file" 2>/dev/null &&
    sed -i "0,/$heap_setup/s//&\n  return;  \/\/ left out: glibc's heap as it comes/" "$file"
}
baseline_plain_cli=
if [[ -n $baseline_cli ]]; then
  if build_baseline "$build_dir/baseline-plain-src" "$build_dir/baseline-plain" "$work/baseline-plain-build.log" \
    leave_out_heap_setup; then
    baseline_plain_cli=$build_dir/baseline-plain/bin/quilldeck-cli
    mkdir -p "$work/baseline-plain" "$work/baseline-plain-hugetlb"
    cp "$work/film/film.srt" "$work/baseline-plain/film.srt"
    cp "$work/film/film.srt" "$work/baseline-plain-hugetlb/film.srt"
  else
    echo "bench/run.sh: no heap set-up to leave out at $baseline_rev (or it did not build); compared as it is only" >&2
  fi
fi

# The program remembers its font choice in the cache folder, as it does for a user after the first run.
# The benchmark keeps its own, made by one conversion before the measurements. A cache folder that is
# a file cannot be made: runs given it ask fontconfig every time, as a first run does.
export XDG_CACHE_HOME=$work/cache
: >"$work/no-cache"
"$cli" convert --output-dir "$work" "$work/one/one.srt"

echo "== Micro-benchmarks"
QUILLDECK_BENCH_FILM=$work/film/film.srt "$micro" --benchmark_counters_tabular=true

measure() { python3 "$here/measure.py" --launcher "$launcher" "$@"; }
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }

echo
echo "== quilldeck-cli convert, $lines-line film, default settings (best of $runs)"
film=$(measure --runs "$runs" --label film -- "$cli" convert "$work/film/film.srt")
echo "$film"
echo
echo "== The same film with no font choice remembered: fontconfig reads its configuration, as in a first run (best of $runs)"
unremembered=$(XDG_CACHE_HOME=$work/no-cache measure --runs "$runs" --label unremembered -- "$cli" convert "$work/film/film.srt")
echo "$unremembered"
echo
# The program leaves glibc's allocator as it is. Its fresh heap pages are most of a run's page faults;
# glibc can ask for 2 MB pages itself when the heap grows in steps of that size or more, and keep the
# larger buffers (the file, the list of lines) on that heap rather than in mappings of their own.
hugetlb_tunables=glibc.malloc.hugetlb=1:glibc.malloc.top_pad=4194304:glibc.malloc.mmap_threshold=4194304
echo "== The same film with GLIBC_TUNABLES=$hugetlb_tunables (best of $runs)"
hugetlb=$(GLIBC_TUNABLES=$hugetlb_tunables measure --runs "$runs" --label hugetlb -- "$cli" convert "$work/film/film.srt")
echo "$hugetlb"
echo
echo "== The fixed cost: process start, font set-up, one subtitle (best of $runs)"
one=$(measure --runs "$runs" --label one -- "$cli" convert "$work/one/one.srt")
echo "$one"
echo
echo "== The same film as a 1080p Blu-ray stream (--format sup, best of $runs)"
sup=$(measure --runs "$runs" --label sup -- "$cli" convert --format sup "$work/sup/film.srt")
echo "$sup"
echo
echo "== The same film through the repeated drawing (--render-mode repeated, one run)"
repeated=$(measure --runs 1 --label repeated -- "$cli" convert --render-mode repeated "$work/repeated/film.srt")
echo "$repeated"
if cmp -s "$work/film/film.idx" "$work/repeated/film.idx" && cmp -s "$work/film/film.sub" "$work/repeated/film.sub"; then
  identical=yes
else
  identical=NO
fi
echo
echo "== The same film with the portable code in place of the AVX-512 forms (--simd portable, best of $runs)"
portable=$(measure --runs "$runs" --label portable -- "$cli" convert --simd portable "$work/portable/film.srt")
echo "$portable"
if ! cmp -s "$work/film/film.idx" "$work/portable/film.idx" || ! cmp -s "$work/film/film.sub" "$work/portable/film.sub"; then
  identical=NO
fi
echo
echo "== Memory: a 6000-line film (best of $runs)"
long=$(measure --runs "$runs" --label long -- "$cli" convert "$work/long/long.srt")
echo "$long"
echo
echo "== Eight films: --jobs 1, --jobs 2, and two separate processes of four films each at once (best of $runs, taken in turn)"
# The two processes show what running two things at once gains on this machine at the time: the second
# core is shared with other work, so --jobs 2 is judged against it as well as against --jobs 1.
pair_command='"$0" convert --jobs 1 "$1"/*.srt & "$0" convert --jobs 1 "$2"/*.srt; wait'
: >"$work/jobs.txt"
for ((i = 0; i < runs; i++)); do
  measure --runs 1 --label jobs1 -- "$cli" convert --jobs 1 "$work"/batch1/*.srt >>"$work/jobs.txt"
  measure --runs 1 --label jobs2 -- "$cli" convert --jobs 2 "$work"/batch2/*.srt >>"$work/jobs.txt"
  measure --runs 1 --label pair -- bash -c "$pair_command" "$cli" "$work/pair1" "$work/pair2" >>"$work/jobs.txt"
done
best_of() { grep " label=$1 " "$work/jobs.txt" | python3 -c '
import sys
rows = [dict(p.split("=") for p in line.split()[1:]) for line in sys.stdin]
best = min(rows, key=lambda r: float(r["best_wall"]))
print("RESULT label=%s runs=%d wall=%s best_wall=%s user=%s sys=%s cpu=%s maxrss_kb=%s" % (best["label"], len(rows),
      best["wall"], best["best_wall"], best["user"], best["sys"], best["cpu"], max(int(r["maxrss_kb"]) for r in rows)))'; }
jobs1=$(best_of jobs1)
jobs2=$(best_of jobs2)
pair=$(best_of pair)
echo "$jobs1"
echo "$jobs2"
echo "$pair"

# Side by side with the earlier commit: the same film, the two programs taken in turn so that a change in
# the machine's load falls on both alike; each with its own remembered font choice.
baseline="label=baseline cpu=0"
baseline_identical=NO
current="label=current cpu=0"
current_hugetlb="label=current-hugetlb cpu=0"
baseline_plain="label=baseline-plain cpu=0"
baseline_plain_hugetlb="label=baseline-plain-hugetlb cpu=0"
if [[ -n $baseline_cli ]]; then
  echo
  # 653bc81 set up its own heap on 2 MB pages; this build is also run with the tunables that have glibc
  # do the same, so that the two are compared like for like as well as each as it comes.
  echo "== The film, this build (as it comes, and with GLIBC_TUNABLES=$hugetlb_tunables) and commit $baseline_rev in turn (best of $((3 * runs)))"
  XDG_CACHE_HOME=$work/cache-baseline "$baseline_cli" convert --output-dir "$work" "$work/one/one.srt" >/dev/null
  if [[ -n $baseline_plain_cli ]]; then
    echo "   and commit $baseline_rev with its own heap set-up left out (as it comes, and with the same tunables)"
    XDG_CACHE_HOME=$work/cache-baseline-plain "$baseline_plain_cli" convert --output-dir "$work" "$work/one/one.srt" \
      >/dev/null
  fi
  # Three times the runs: this comparison is the one most moved by the machine's other load.
  : >"$work/side.txt"
  for ((i = 0; i < 3 * runs; i++)); do
    measure --runs 1 --label current -- "$cli" convert "$work/film/film.srt" >>"$work/side.txt"
    GLIBC_TUNABLES=$hugetlb_tunables measure --runs 1 --label current-hugetlb -- "$cli" convert \
      "$work/film/film.srt" >>"$work/side.txt"
    XDG_CACHE_HOME=$work/cache-baseline measure --runs 1 --label baseline -- "$baseline_cli" convert \
      "$work/baseline/film.srt" >>"$work/side.txt"
    if [[ -n $baseline_plain_cli ]]; then
      XDG_CACHE_HOME=$work/cache-baseline-plain measure --runs 1 --label baseline-plain -- "$baseline_plain_cli" \
        convert "$work/baseline-plain/film.srt" >>"$work/side.txt"
      XDG_CACHE_HOME=$work/cache-baseline-plain GLIBC_TUNABLES=$hugetlb_tunables measure --runs 1 \
        --label baseline-plain-hugetlb -- "$baseline_plain_cli" convert "$work/baseline-plain-hugetlb/film.srt" \
        >>"$work/side.txt"
    fi
  done
  # The run with the least CPU, and the median CPU of all the runs.
  side_best() { grep " label=$1 " "$work/side.txt" | python3 -c '
import statistics, sys
rows = [dict(p.split("=") for p in line.split()[1:]) for line in sys.stdin]
if not rows:
    print("RESULT label=%s cpu=0 median_cpu=0" % sys.argv[1])
    sys.exit()
best = min(rows, key=lambda r: float(r["cpu"]))
print("RESULT label=%s runs=%d best_wall=%s cpu=%s median_cpu=%.4f maxrss_kb=%s" % (best["label"], len(rows),
      best["best_wall"], best["cpu"], statistics.median(float(r["cpu"]) for r in rows), best["maxrss_kb"]))' "$1"; }
  current=$(side_best current)
  current_hugetlb=$(side_best current-hugetlb)
  baseline=$(side_best baseline)
  baseline_plain=$(side_best baseline-plain)
  baseline_plain_hugetlb=$(side_best baseline-plain-hugetlb)
  echo "$current"
  echo "$current_hugetlb"
  echo "$baseline"
  [[ -n $baseline_plain_cli ]] && echo "$baseline_plain" && echo "$baseline_plain_hugetlb"
  # convert's own defaults have changed the drawing since some commits (band placement, wrapping), so
  # this says whether the bytes are the same, not whether they should be.
  baseline_identical=yes
  if ! cmp -s "$work/film/film.idx" "$work/baseline/film.idx" || ! cmp -s "$work/film/film.sub" "$work/baseline/film.sub"; then
    baseline_identical=NO
  fi
fi

# Instructions do not vary with the machine's other load as times do; counted when valgrind is there.
# Valgrind does not run AVX-512, and its processor says so, so these count the portable code paths.
instructions() {
  valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' | tr -d ,
}
if command -v valgrind >/dev/null; then
  echo
  echo "== Instructions (valgrind, portable code paths), the film and the 1-line film"
  film_instructions=$(instructions "$cli" convert "$work/film/film.srt")
  one_instructions=$(instructions "$cli" convert "$work/one/one.srt")
  echo "film $film_instructions one $one_instructions"
  baseline_instructions=0
  if [[ -n $baseline_cli ]]; then
    baseline_instructions=$(XDG_CACHE_HOME=$work/cache-baseline instructions "$baseline_cli" convert "$work/baseline/film.srt")
    echo "film at $baseline_rev $baseline_instructions"
  fi
else
  film_instructions=0
  one_instructions=0
  baseline_instructions=0
fi

python3 - "$lines" "$film" "$repeated" "$long" "$jobs1" "$jobs2" "$identical" "$one" \
  "$film_instructions" "$one_instructions" "$portable" "$pair" "$unremembered" "$hugetlb" "$baseline" "$baseline_instructions" \
  "$baseline_rev" "$current" "$baseline_identical" "$current_hugetlb" "$baseline_plain" "$baseline_plain_hugetlb" \
  "$sup" <<'PY'
import sys

def parse(line):
    return {k: float(v) for k, v in (p.split("=") for p in line.split()[1:] if "=" in p and not p.startswith("label"))}

lines = int(sys.argv[1])
film, repeated, long, jobs1, jobs2 = (parse(a) for a in sys.argv[2:7])
identical = sys.argv[7]
one = parse(sys.argv[8])
print()
print("== Summary")
print("film: %d subtitles, wall %.1f ms, CPU %.1f ms (user %.1f, sys %.1f), %.1f us CPU per subtitle, "
      "%.0f subtitles/s, peak RSS %.1f MB" %
      (lines, film["best_wall"] * 1e3, film["cpu"] * 1e3, film["user"] * 1e3, film["sys"] * 1e3,
       film["cpu"] * 1e6 / lines, lines / film["best_wall"], film["maxrss_kb"] / 1024))
unremembered = parse(sys.argv[13])
print("film with no font choice remembered (a first run): CPU %.1f ms, %.1f us CPU per subtitle" %
      (unremembered["cpu"] * 1e3, unremembered["cpu"] * 1e6 / lines))
hugetlb = parse(sys.argv[14])
print("film with glibc's huge-page tunables: CPU %.1f ms (sys %.1f), %.2fx the CPU of the default run" %
      (hugetlb["cpu"] * 1e3, hugetlb["sys"] * 1e3, hugetlb["cpu"] / film["cpu"]))
print("fixed cost (1-line film): CPU %.1f ms, wall %.1f ms; the film's subtitles beyond it: %.1f us CPU each" %
      (one["cpu"] * 1e3, one["best_wall"] * 1e3, (film["cpu"] - one["cpu"]) * 1e6 / (lines - 1)))
sup = parse(sys.argv[23])
print("film to a 1080p Blu-ray stream (--format sup): CPU %.1f ms, %.1f us CPU per subtitle (aim <= 100), "
      "wall %.1f ms, peak RSS %.1f MB" %
      (sup["cpu"] * 1e3, sup["cpu"] * 1e6 / lines, sup["best_wall"] * 1e3, sup["maxrss_kb"] / 1024))
portable = parse(sys.argv[11])
print("repeated drawing: CPU %.2f s, %.1fx the CPU of the default path; .idx/.sub byte-identical "
      "(it and the portable run): %s" %
      (repeated["cpu"], repeated["cpu"] / film["cpu"], identical))
print("portable code paths (--simd portable): CPU %.1f ms, %.2fx the CPU of the default path" %
      (portable["cpu"] * 1e3, portable["cpu"] / film["cpu"]))
print("6000-line film: CPU %.1f ms, peak RSS %.1f MB; per extra subtitle %.1f us CPU, %.2f KB RSS" %
      (long["cpu"] * 1e3, long["maxrss_kb"] / 1024, (long["cpu"] - film["cpu"]) * 1e6 / 4500,
       (long["maxrss_kb"] - film["maxrss_kb"]) / 4500))
pair = parse(sys.argv[12])
print("8 films: --jobs 1 wall %.3f s, --jobs 2 wall %.3f s, speed-up %.2fx; two processes of 4 films at once "
      "wall %.3f s, %.2fx (what two at once gain on this machine now)" %
      (jobs1["best_wall"], jobs2["best_wall"], jobs1["best_wall"] / jobs2["best_wall"], pair["best_wall"],
       jobs1["best_wall"] / pair["best_wall"]))
film_instructions, one_instructions = int(sys.argv[9]), int(sys.argv[10])
if film_instructions > 0:
    print("instructions (portable code paths): film %.1f million, 1-line film %.1f million, "
          "%.0f thousand per further subtitle" %
          (film_instructions / 1e6, one_instructions / 1e6,
           (film_instructions - one_instructions) / 1e3 / (lines - 1)))
baseline, baseline_instructions, rev = parse(sys.argv[15]), int(sys.argv[16]), sys.argv[17]
if baseline["cpu"] > 0:
    current, current_hugetlb = parse(sys.argv[18]), parse(sys.argv[20])
    plain, plain_hugetlb = parse(sys.argv[21]), parse(sys.argv[22])

    def side(label, ours, theirs):
        print("side by side with %s, %s: film CPU %.1f ms against %.1f ms, %.2fx; medians %.1f against %.1f ms, "
              "%.2fx (target <= 1.10x)" % (rev, label, ours["cpu"] * 1e3, theirs["cpu"] * 1e3,
                                           ours["cpu"] / theirs["cpu"], ours["median_cpu"] * 1e3,
                                           theirs["median_cpu"] * 1e3, ours["median_cpu"] / theirs["median_cpu"]))

    side("each as it comes (%s with its own heap on 2 MB pages)" % rev, current, baseline)
    side("this build with the huge-page tunables against %s as it comes" % rev, current_hugetlb, baseline)
    if plain["cpu"] > 0:
        side("the same heap: both with glibc as it comes (%s's heap set-up left out)" % rev, current, plain)
        side("the same heap: both with the huge-page tunables", current_hugetlb, plain_hugetlb)
    print("outputs byte-identical to %s's: %s" % (rev, sys.argv[19]))
    if baseline_instructions > 0 and film_instructions > 0:
        print("side by side with %s: instructions (portable code paths) %.1f million against %.1f million, %.3fx" %
              (rev, film_instructions / 1e6, baseline_instructions / 1e6, film_instructions / baseline_instructions))
PY
