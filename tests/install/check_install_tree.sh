#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the tree file by file: the programs, the manual
# pages (rendered without warnings), the shell completion (loaded and asked), the menu entry and the
# AppStream file (each through its own validator).
#   check_install_tree.sh BUILD_DIR SCRATCH_DIR GUI(ON|OFF)
set -uo pipefail
build=$1 scratch=$2 gui=$3
prefix=$scratch/prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$scratch" && mkdir -p "$scratch"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; exit 1; }

expected=(
  bin/quilldeck-cli
  share/bash-completion/completions/quilldeck-cli
  share/man/man1/quilldeck-cli.1
)
if [[ $gui == ON ]]; then
  expected+=(
    bin/quilldeck
    share/applications/quilldeck.desktop
    share/icons/hicolor/scalable/apps/quilldeck.svg
    share/man/man1/quilldeck.1
    share/metainfo/org.example.quilldeck.metainfo.xml
  )
fi
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) ||
  fail "the installed files differ from the list above (< expected, > installed)"

for program in bin/quilldeck-cli $([[ $gui == ON ]] && echo bin/quilldeck); do
  [[ -x $prefix/$program ]] || fail "$program is not executable"
done
# Outputs are taken whole before they are searched: grep -q would stop reading early, and under
# pipefail the writer's broken pipe would count as a failure.
version=$("$prefix/bin/quilldeck-cli" --version)
[[ $version == "quilldeck-cli "[0-9]* ]] || fail "quilldeck-cli --version said '$version'"
libraries=$(ldd "$prefix/bin/quilldeck-cli")
# Linked as Debian's own programs are: the shared C++ runtime and ICU found by the dynamic loader.
for library in libstdc++ libicuuc; do
  [[ $libraries == *"$library"* ]] || fail "quilldeck-cli is not linked to $library: $libraries"
done

if command -v man >/dev/null; then
  for page in "$prefix"/share/man/man1/*.1; do
    warnings=$(MANWIDTH=100 man --warnings -l "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "$page: $warnings"
    rendered=$(MANWIDTH=100 man -l "$page" 2>/dev/null)
    [[ $rendered == *SYNOPSIS* ]] || fail "$page does not render"
  done
fi
grep -q '^\.SH EXIT STATUS' "$prefix/share/man/man1/quilldeck-cli.1" || fail "quilldeck-cli(1) has no exit status"

completion=$prefix/share/bash-completion/completions/quilldeck-cli
answer=$(bash -c 'shopt -s extglob; source "$1" || exit 1; complete -p quilldeck-cli >/dev/null || exit 1
  COMP_WORDS=(quilldeck-cli convert --meth); COMP_CWORD=2; _quilldeck_cli; printf "%s " "${COMPREPLY[@]}"
  COMP_WORDS=(quilldeck-cli convert --method ""); COMP_CWORD=3; _quilldeck_cli; printf "%s " "${COMPREPLY[@]}"' \
  _ "$completion")
[[ $answer == "--method pc dvd both safe " ]] || fail "completion answered '$answer'"

if [[ $gui == ON ]]; then
  desktop=$prefix/share/applications/quilldeck.desktop
  grep -qx 'Exec=quilldeck %f' "$desktop" || fail "the menu entry does not pass the file (%f)"
  # Every form the program reads: SRT, WebVTT and the frame-based form.
  for type in application/x-subrip text/vtt text/x-microdvd; do
    grep -q "^MimeType=.*$type;" "$desktop" || fail "the menu entry does not name $type"
  done
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
  else
    fail "desktop-file-validate is missing (package desktop-file-utils)"
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix"/share/metainfo/*.xml || fail "appstreamcli validate"
  else
    fail "appstreamcli is missing (package appstream)"
  fi
fi

[[ $failures -eq 0 ]] && echo "install tree complete"
exit $((failures > 0))
