#!/usr/bin/env bash
# A picture of the main window with a subtitle line on the preview, for the README.
#   scripts/screenshot.sh [BUILD_DIR] [OUTPUT_PNG] [SUBTITLE] [ROW]
# Defaults: build, build/screenshot.png, examples/sample.srt, row 1. Runs the program under a virtual X
# display (xvfb-run); the program loads the subtitle with the Defaults settings, shows the row, saves
# the window's picture and ends. The settings file in the working directory is not touched.
set -euo pipefail

build_dir=${1:-build}
output=${2:-$build_dir/screenshot.png}
subtitle=${3:-examples/sample.srt}
row=${4:-1}

program="$build_dir/bin/quilldeck"
if [[ ! -x "$program" ]]; then
  echo "screenshot: $program is missing; build with -DQUILLDECK_BUILD_GUI=ON first" >&2
  exit 1
fi
if [[ ! -f "$subtitle" ]]; then
  echo "screenshot: subtitle $subtitle not found" >&2
  exit 1
fi

# Absolute paths: the program is started from a scratch directory so that no settings file is near it.
output=$(realpath -m "$output")
subtitle=$(realpath "$subtitle")
program=$(realpath "$program")
mkdir -p "$(dirname "$output")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$scratch" && QUILLDECK_SCREENSHOT="$output" QUILLDECK_SCREENSHOT_SUBTITLE="$subtitle" \
  QUILLDECK_SCREENSHOT_ROW="$row" xvfb-run -a "$program")
echo "Wrote $output"
