#!/usr/bin/env bash
# Installs every Debian package Quilldeck needs to build, run and test. Idempotent: it asks dpkg first,
# stays quiet when nothing is missing, and runs apt-get update only when something must be installed.
#   scripts/install-deps.sh          build, run and test
#   scripts/install-deps.sh --fuzz   also clang and libFuzzer for the fuzz entries
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ make pkg-config git
  libfreetype-dev libfontconfig-dev libharfbuzz-dev libfribidi-dev
  libsimpleini-dev libicu-dev libcli11-dev qt6-base-dev libxml2-dev
  libass-dev
  # tests and benchmarks, and the source layout check (make format-check)
  libgtest-dev libgmock-dev libbenchmark-dev python3 clang-format-14
  # fonts the renderer and its tests rely on ("Arial" resolves to Liberation Sans; the recorded
  # checksums of italic rows were drawn with DejaVu Sans Oblique, which is in fonts-dejavu-extra)
  fontconfig fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra
  # fallback faces for characters the chosen font lacks: Chinese and Japanese (Droid Sans Fallback),
  # Korean (the small Hangul set fonts-alee) and Thai (Loma);
  # DejaVu above covers Arabic and Hebrew
  fonts-droid-fallback fonts-alee fonts-tlwg-loma-ttf
  # third-party readers of our output, the OCR round trip, and a display for screenshots
  ffmpeg mkvtoolnix tesseract-ocr tesseract-ocr-eng
  tesseract-ocr-chi-sim tesseract-ocr-ara xvfb xauth
  # the DVD chain test: ffmpeg's DVD muxer, then dvdauthor builds a VIDEO_TS
  dvdauthor
  # Blu-ray: PNG pictures of BDN XML, and GStreamer's dvdspu (plugins-bad) over a test video
  # (videotestsrc in plugins-base, matroskademux in plugins-good) as a second PGS decoder
  libpng-dev gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  # validators of the installed menu entry and AppStream file, manual pages, and `make deb`
  # (CPack's DEB generator runs `file` on every installed program)
  desktop-file-utils appstream man-db dpkg-dev file
)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq -o DPkg::Lock::Timeout=600
"${sudo[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
