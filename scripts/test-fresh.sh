#!/usr/bin/env bash
# The README's two commands on a new machine: a minimal Debian 12 (debootstrap --variant=minbase) with
# only git and make added, the commit under test cloned into it, then `make demo` and `make test` there.
# A package that scripts/install-deps.sh forgets, or a file that only this machine has, fails the run.
#
#   scripts/test-fresh.sh [COMMIT]     (as root; COMMIT defaults to HEAD)
#
# The pristine root is built once and kept in $QUILLDECK_FRESH_DIR/fresh-bookworm; each run works on an
# overlay of it (or, where overlayfs is missing, a copy) that is thrown away afterwards. The .deb files
# apt downloads are kept in $QUILLDECK_FRESH_DIR/apt-archives, so a run does not download them again.
set -euo pipefail

# One function, read whole before it runs: a checkout that changes this file during a run does not
# change the run.
main() {
  commit=${1:-HEAD}
  cache=${QUILLDECK_FRESH_DIR:-/var/cache/quilldeck}
  pristine=$cache/fresh-bookworm
  archives=$cache/apt-archives
  repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
  sha=$(git -C "$repo" rev-parse --verify "$commit^{commit}")

  if [[ $(id -u) -ne 0 ]]; then
    echo "test-fresh: debootstrap, chroot and mount need root; run it as root (sudo make test-fresh)" >&2
    exit 2
  fi
  if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends debootstrap
  fi

  # The Debian mirror this machine's apt uses (deb822 or one-line sources), else the default one.
  mirror=${QUILLDECK_FRESH_MIRROR:-}
  if [[ -z "$mirror" ]]; then
    mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
      grep -oE 'https?://[^ ]+/debian/?( |$)' | grep -v security | head -n 1 | tr -d ' ' || true)
    mirror=${mirror:-http://deb.debian.org/debian}
  fi
  security=${mirror%/debian*}/debian-security

  mkdir -p "$cache" "$archives"
  started=$(date +%s)
  say() { echo "test-fresh: $* ($(($(date +%s) - started)) s)"; }

  # Build the pristine root once: minbase, the release's updates and security suites, then git and make.
  # Built beside its final place and renamed, so an interrupted build never leaves a half root behind.
  exec 9>"$cache/fresh.lock"
  flock 9
  if [[ ! -f "$pristine/.quilldeck-ready" ]]; then
    say "building the minimal Debian 12 root in $pristine from $mirror"
    # An interrupted debootstrap may have left its /proc mounted in the half root.
    findmnt -rn -o TARGET | grep -F "$pristine.new/" | sort -r | xargs -r -n 1 umount -l
    rm -rf --one-file-system "$pristine.new"
    debootstrap --variant=minbase --cache-dir="$archives" bookworm "$pristine.new" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
      tail -n 30 "$cache/debootstrap.log" >&2
      echo "test-fresh: debootstrap failed (whole log: $cache/debootstrap.log)" >&2
      exit 1
    }
    printf 'deb %s bookworm main\ndeb %s bookworm-updates main\ndeb %s bookworm-security main\n' \
      "$mirror" "$mirror" "$security" >"$pristine.new/etc/apt/sources.list"
    touch "$pristine.new/.quilldeck-ready"
    mv "$pristine.new" "$pristine"
  fi

  # The lock is held for the whole run: what an earlier run that was killed left behind can go.
  for old in "$cache"/run.*; do
    [[ -d "$old" ]] || continue
    findmnt -rn -o TARGET | grep -F "$old/" | sort -r | xargs -r -n 1 umount -l
    rm -rf --one-file-system "$old"
  done
  scratch=$(mktemp -d "$cache/run.XXXXXX")
  root=$scratch/root
  mounted=()
  cleanup() {
    local status=$?
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
      umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" 2>/dev/null || true
    done
    rm -rf --one-file-system "$scratch"
    exit "$status"
  }
  trap cleanup EXIT
  trap 'exit 130' INT TERM HUP

  mkdir -p "$root" "$scratch/upper" "$scratch/work"
  if mount -t overlay overlay -o "lowerdir=$pristine,upperdir=$scratch/upper,workdir=$scratch/work" "$root" 2>/dev/null; then
    mounted+=("$root")
  else
    say "no overlayfs here: copying the pristine root"
    cp -a "$pristine/." "$root/"
  fi
  bind() { # bind SOURCE TARGET-IN-ROOT
    mkdir -p "$root$2"
    mount --rbind "$1" "$root$2"
    mount --make-rslave "$root$2"
    mounted+=("$root$2")
  }
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  bind /sys /sys
  bind /dev /dev
  bind "$archives" /var/cache/apt/archives
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"

  # The commit under test, cloned with nothing shared with this machine's clone (no hard links, no
  # alternates); the root's own git checks it out.
  git clone -q --no-local --no-checkout "$repo" "$root/root/quilldeck"
  in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      DEBIAN_FRONTEND=noninteractive "$@"
  }

  say "adding git and make"
  in_root apt-get update -qq
  in_root apt-get install -y -qq --no-install-recommends git make >/dev/null
  say "checking out $sha"
  in_root git -C /root/quilldeck -c advice.detachedHead=false checkout -q "$sha"

  status=0
  for step in demo test; do
    say "make $step"
    if ! in_root /bin/sh -c "cd /root/quilldeck && make $step"; then
      status=1
      say "make $step FAILED on a fresh Debian 12"
      break
    fi
  done
  if [[ $status -eq 0 ]]; then
    say "a fresh Debian 12 with git and make ran make demo and make test at $sha: passed"
  fi
  exit "$status"
}

main "$@"
