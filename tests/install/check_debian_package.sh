#!/usr/bin/env bash
# Builds the Debian package into a scratch folder and checks its control data and contents: the
# dependencies dpkg-shlibdeps found for the programs, and the files of an installation under /usr.
#   check_debian_package.sh BUILD_DIR SCRATCH_DIR ICU_PACKAGE
set -uo pipefail
build=$1 scratch=$2 icu_package=$3
rm -rf "$scratch" && mkdir -p "$scratch"
(cd "$build" && cpack -G DEB -B "$scratch") >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/quilldeck_*.deb) || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

depends=$(dpkg-deb -f "$deb" Depends)
# ICU is named by hand: the programs open it at run time, so dpkg-shlibdeps cannot find it.
for library in libc6 libfreetype6 libfontconfig1 libharfbuzz0b libfribidi0 libstdc++6 "$icu_package"; do
  [[ $depends == *"$library "* || $depends == *"$library,"* || $depends == *"$library" ]] ||
    fail "Depends lacks $library: $depends"
done
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/quilldeck-cli ./usr/share/man/man1/quilldeck-cli.1 \
  ./usr/share/bash-completion/completions/quilldeck-cli; do
  grep -qx "$file" <<<"$files" || fail "the package lacks $file"
done
[[ $failures -eq 0 ]] && echo "package $deb complete"
exit $((failures > 0))
