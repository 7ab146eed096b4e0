#!/usr/bin/env bash
# Builds the Debian package into a scratch folder and checks its control data and contents: the
# dependencies dpkg-shlibdeps found for the programs, and the files of an installation under /usr.
#   check_debian_package.sh BUILD_DIR SCRATCH_DIR
set -uo pipefail
build=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"
(cd "$build" && cpack -G DEB -B "$scratch") >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/quilldeck_*.deb) || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libfreetype6 libfontconfig1 libharfbuzz0b libfribidi0 libstdc++6; do
  [[ $depends == *"$library "* || $depends == *"$library,"* || $depends == *"$library" ]] ||
    fail "Depends lacks $library: $depends"
done
[[ $depends =~ (^|[ ,])libicu[0-9]+ ]] || fail "Depends lacks ICU (libicuNN): $depends"
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/quilldeck-cli ./usr/share/man/man1/quilldeck-cli.1 \
  ./usr/share/bash-completion/completions/quilldeck-cli; do
  grep -qx "$file" <<<"$files" || fail "the package lacks $file"
done
[[ $failures -eq 0 ]] && echo "package $deb complete"
exit $((failures > 0))
