#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Fusebay need.
# Quick when everything is already there: apt is only called for what is missing.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config ccache lld
  # Qt 6 Widgets, its test library and lrelease
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev
  # Qt's own dialogs and buttons in the active language
  qt6-translations-l10n
  # the real programmer's USB link
  libusb-1.0-0-dev
  # project password hashes
  libssl-dev
  # Vaultdesk's language files
  libexpat1-dev
  # tests, benchmarks, fuzzing
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # independent oracles for the data-file formats
  srecord mame-tools gputils sdcc
  # the install test's check of the desktop entries
  desktop-file-utils
  # a display for machines without one, and CJK fonts for the Chinese texts
  xvfb xauth fonts-noto-cjk fonts-wqy-zenhei
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

# Another package manager run (a fresh machine's automatic updates, at first boot) holds apt's
# locks for a while: wait for it, saying so, rather than fail at once. apt-get itself waits as
# long for the lock it takes last.
lock_wait=900
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
apt_lock_held() {
  local file inode
  for file in "${apt_locks[@]}"; do
    inode=$(stat -c %i "$file" 2>/dev/null) || continue
    grep -q ":$inode " /proc/locks 2>/dev/null && return 0
  done
  return 1
}
if apt_lock_held; then
  echo "setup: another package manager run holds apt's lock; waiting for it to end (at most $((lock_wait / 60)) minutes)"
  waited=0
  while apt_lock_held && [ "$waited" -lt "$lock_wait" ]; do
    sleep 5
    waited=$((waited + 5))
  done
fi
apt=(apt-get -o "DPkg::Lock::Timeout=$lock_wait")
$sudo "${apt[@]}" update -qq
$sudo "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
