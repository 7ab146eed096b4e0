#!/usr/bin/env bash
# Benchmarks of a Release build: the micro-benchmarks of each step, then quilldeck-cli as a whole on a
# generated 1,500-line film (with `convert` and with the fifteen parameters of an unattended run), a
# one-line file, a film four times as long, and eight films with one and with two jobs; then the film side
# by side with a plain build of an earlier commit, BASELINE (d5eea42 unless set; BASELINE= skips it).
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
mkdir -p "$work"/film "$work"/sup "$work"/batch "$work"/one "$work"/long "$work"/batch1 "$work"/batch2 "$work"/baseline \
  "$work"/baseline-batch

python3 "$here/make_film.py" "$work/film/film.srt"
python3 "$here/make_film.py" --lines 1 "$work/one/one.srt"
python3 "$here/make_film.py" --lines 6000 "$work/long/long.srt"
for seed in 1 2 3 4 5 6 7 8; do
  python3 "$here/make_film.py" --seed "$seed" "$work/batch1/film$seed.srt"
  cp "$work/batch1/film$seed.srt" "$work/batch2/"
done
for dir in sup batch baseline baseline-batch; do cp "$work/film/film.srt" "$work/$dir/film.srt"; done
lines=1500
# The fifteen parameters of the window's defaults after the subtitle (an unattended run, as a batch
# line starts it).
defaults=(Arial 1 0 20 0 30 -4 1 1 0 2 41 2 2)

# The earlier commit, checked out beside the build (git worktree) and built there as it is, once;
# anything missing (git, the commit, a build error) skips the comparison with a word.
baseline_rev=${BASELINE-d5eea42}
# ccache, where there is one, spares a later build of the same commit elsewhere; a build folder that is
# configured already keeps its own choice.
launcher_args=()
if command -v ccache >/dev/null && [[ ! -f $build_dir/baseline/CMakeCache.txt ]]; then
  launcher_args=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
baseline_cli=
if [[ -n $baseline_rev ]]; then
  src=$build_dir/baseline-src
  baseline_build=$build_dir/baseline
  if ! command -v git >/dev/null || ! git -C "$here" rev-parse --verify --quiet "$baseline_rev^{commit}" >/dev/null; then
    echo "bench/run.sh: no git or no commit $baseline_rev here; the side-by-side comparison is skipped" >&2
  elif { [[ -d $src ]] || git -C "$here" worktree add --detach "$src" "$baseline_rev" >/dev/null 2>&1; } &&
    git -C "$src" checkout --quiet --force --detach "$baseline_rev" &&
    cmake -S "$src" -B "$baseline_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLDECK_BUILD_GUI=OFF \
      -DQUILLDECK_BUILD_TESTS=OFF -DQUILLDECK_BUILD_BENCH=OFF ${launcher_args[@]+"${launcher_args[@]}"} \
      >"$work/baseline-build.log" 2>&1 &&
    cmake --build "$baseline_build" --target quilldeck-cli >>"$work/baseline-build.log" 2>&1; then
    baseline_cli=$baseline_build/bin/quilldeck-cli
  else
    echo "bench/run.sh: commit $baseline_rev did not build (see $work/baseline-build.log); the comparison is skipped" >&2
  fi
fi

echo "== Micro-benchmarks"
QUILLDECK_BENCH_FILM=$work/film/film.srt "$micro" --benchmark_counters_tabular=true

measure() { python3 "$here/measure.py" --launcher "$launcher" "$@"; }

echo
echo "== quilldeck-cli convert, $lines-line film, default settings (best of $runs)"
film=$(measure --runs "$runs" --label film -- "$cli" convert "$work/film/film.srt")
echo "$film"
echo
echo "== The same film as an unattended run with the fifteen parameters (best of $runs)"
batch=$(measure --runs "$runs" --label batch -- "$cli" "$work/batch/film.srt" "${defaults[@]}")
echo "$batch"
echo
# Most of a run's system time is the first touch of fresh heap pages. glibc can ask for 2 MB pages
# itself when the heap grows in steps of that size or more (see bench/RESULTS.md).
hugetlb_tunables=glibc.malloc.hugetlb=1:glibc.malloc.top_pad=4194304:glibc.malloc.mmap_threshold=4194304
echo "== The film with GLIBC_TUNABLES=$hugetlb_tunables (best of $runs)"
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
echo "== Memory: a 6000-line film (best of $runs)"
long=$(measure --runs "$runs" --label long -- "$cli" convert "$work/long/long.srt")
echo "$long"
echo
echo "== Eight films: --jobs 1 and --jobs 2 (best of $runs, taken in turn)"
: >"$work/jobs.txt"
for ((i = 0; i < runs; i++)); do
  measure --runs 1 --label jobs1 -- "$cli" convert --jobs 1 "$work"/batch1/*.srt >>"$work/jobs.txt"
  measure --runs 1 --label jobs2 -- "$cli" convert --jobs 2 "$work"/batch2/*.srt >>"$work/jobs.txt"
done

# The run of least wall time (jobs) or least CPU (side by side) of one label in FILE, with the median
# CPU of all its runs.
best_of() { grep " label=$2 " "$1" | python3 -c '
import statistics, sys
key = sys.argv[2]
rows = [dict(p.split("=") for p in line.split()[1:]) for line in sys.stdin]
if not rows:
    print("RESULT label=%s cpu=0 median_cpu=0" % sys.argv[1])
    sys.exit()
best = min(rows, key=lambda r: float(r[key]))
print("RESULT label=%s runs=%d best_wall=%s user=%s sys=%s cpu=%s median_cpu=%.4f maxrss_kb=%s" % (
      best["label"], len(rows), best["best_wall"], best["user"], best["sys"], best["cpu"],
      statistics.median(float(r["cpu"]) for r in rows), best["maxrss_kb"]))' "$2" "$3"; }
jobs1=$(best_of "$work/jobs.txt" jobs1 best_wall)
jobs2=$(best_of "$work/jobs.txt" jobs2 best_wall)
echo "$jobs1"
echo "$jobs2"

# Side by side with the earlier commit: the film in both forms, the two programs taken in turn so that a
# change in the machine's load falls on both alike; three times the runs, as this comparison is the one
# most moved by other load.
side="label=current cpu=0"
side_batch="label=current-batch cpu=0"
base="label=baseline cpu=0"
base_batch="label=baseline-batch cpu=0"
baseline_identical=-
if [[ -n $baseline_cli ]]; then
  echo
  echo "== The film, this build and commit $baseline_rev in turn, convert and fifteen parameters (best of $((3 * runs)))"
  : >"$work/side.txt"
  # The language is given: convert has since learned to choose it from the text, which would make the
  # index files differ by their "id:" line.
  for ((i = 0; i < 3 * runs; i++)); do
    measure --runs 1 --label current -- "$cli" convert --lang el "$work/film/film.srt" >>"$work/side.txt"
    measure --runs 1 --label baseline -- "$baseline_cli" convert --lang el "$work/baseline/film.srt" \
      >>"$work/side.txt"
    measure --runs 1 --label current-batch -- "$cli" "$work/batch/film.srt" "${defaults[@]}" >>"$work/side.txt"
    measure --runs 1 --label baseline-batch -- "$baseline_cli" "$work/baseline-batch/film.srt" "${defaults[@]}" \
      >>"$work/side.txt"
  done
  side=$(best_of "$work/side.txt" current cpu)
  base=$(best_of "$work/side.txt" baseline cpu)
  side_batch=$(best_of "$work/side.txt" current-batch cpu)
  base_batch=$(best_of "$work/side.txt" baseline-batch cpu)
  printf '%s\n' "$side" "$base" "$side_batch" "$base_batch"
  baseline_identical=yes
  for ext in idx sub; do
    cmp -s "$work/film/film.$ext" "$work/baseline/film.$ext" || baseline_identical=NO
    cmp -s "$work/batch/film.$ext" "$work/baseline-batch/film.$ext" || baseline_identical=NO
  done
fi

# Instructions do not vary with the machine's other load as times do; counted when valgrind is there.
# Valgrind does not run AVX-512, and its processor says so, so these count the portable code paths.
instructions() {
  valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' | tr -d ,
}
film_instructions=0 one_instructions=0 baseline_instructions=0
if command -v valgrind >/dev/null; then
  echo
  echo "== Instructions (valgrind, portable code paths): the film and the one-line file"
  film_instructions=$(instructions "$cli" convert "$work/film/film.srt")
  one_instructions=$(instructions "$cli" convert "$work/one/one.srt")
  echo "film $film_instructions one $one_instructions"
  if [[ -n $baseline_cli ]]; then
    baseline_instructions=$(instructions "$baseline_cli" convert "$work/baseline/film.srt")
    echo "film at $baseline_rev $baseline_instructions"
  fi
fi

python3 - "$lines" "$film" "$batch" "$hugetlb" "$one" "$long" "$jobs1" "$jobs2" "$film_instructions" \
  "$one_instructions" "$baseline_rev" "$side" "$base" "$side_batch" "$base_batch" "$baseline_identical" \
  "$baseline_instructions" "$sup" <<'PY'
import sys

def parse(line):
    return {k: float(v) for k, v in (p.split("=") for p in line.split()[1:] if "=" in p and not p.startswith("label"))}

lines = int(sys.argv[1])
film, batch, hugetlb, one, long, jobs1, jobs2 = (parse(a) for a in sys.argv[2:9])
film_instructions, one_instructions = int(sys.argv[9]), int(sys.argv[10])
rev = sys.argv[11]
side, base, side_batch, base_batch = (parse(a) for a in sys.argv[12:16])
identical, baseline_instructions = sys.argv[16], int(sys.argv[17])
print()
print("== Summary")
print("film: %d subtitles, wall %.1f ms, CPU %.1f ms (user %.1f, sys %.1f), %.1f us CPU per subtitle, "
      "peak RSS %.1f MB" % (lines, film["best_wall"] * 1e3, film["cpu"] * 1e3, film["user"] * 1e3,
                            film["sys"] * 1e3, film["cpu"] * 1e6 / lines, film["maxrss_kb"] / 1024))
print("film with the fifteen parameters: CPU %.1f ms" % (batch["cpu"] * 1e3))
print("film with glibc's huge-page tunables: CPU %.1f ms (sys %.1f), %.2fx the CPU of the default run" %
      (hugetlb["cpu"] * 1e3, hugetlb["sys"] * 1e3, hugetlb["cpu"] / film["cpu"]))
print("fixed cost (one-line file): CPU %.1f ms, wall %.1f ms; the film's subtitles beyond it: %.1f us CPU each" %
      (one["cpu"] * 1e3, one["best_wall"] * 1e3, (film["cpu"] - one["cpu"]) * 1e6 / (lines - 1)))
sup = parse(sys.argv[18])
print("film to a 1080p Blu-ray stream (--format sup): CPU %.1f ms, %.1f us CPU per subtitle (aim <= 100), "
      "wall %.1f ms, peak RSS %.1f MB" %
      (sup["cpu"] * 1e3, sup["cpu"] * 1e6 / lines, sup["best_wall"] * 1e3, sup["maxrss_kb"] / 1024))
print("6000-line film: CPU %.1f ms, peak RSS %.1f MB" % (long["cpu"] * 1e3, long["maxrss_kb"] / 1024))
print("8 films: --jobs 1 wall %.3f s, --jobs 2 wall %.3f s, speed-up %.2fx" %
      (jobs1["best_wall"], jobs2["best_wall"], jobs1["best_wall"] / jobs2["best_wall"]))
if film_instructions > 0:
    print("instructions (portable code paths): film %.1f million, one-line file %.1f million" %
          (film_instructions / 1e6, one_instructions / 1e6))
if base["cpu"] > 0:
    for form, ours, theirs in (("convert", side, base), ("fifteen parameters", side_batch, base_batch)):
        print("side by side with %s, %s: film CPU %.1f ms against %.1f ms, %.2fx; medians %.1f against %.1f ms, "
              "%.2fx" % (rev, form, ours["cpu"] * 1e3, theirs["cpu"] * 1e3, ours["cpu"] / theirs["cpu"],
                         ours["median_cpu"] * 1e3, theirs["median_cpu"] * 1e3,
                         ours["median_cpu"] / theirs["median_cpu"]))
    print("outputs byte-identical to %s's (both forms): %s" % (rev, identical))
    if baseline_instructions > 0 and film_instructions > 0:
        print("side by side with %s: instructions %.1f million against %.1f million, %.3fx" %
              (rev, film_instructions / 1e6, baseline_instructions / 1e6, film_instructions / baseline_instructions))
PY
