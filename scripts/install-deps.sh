#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need, and only what is missing.
# Quiet and quick when everything is already there.
#
# With --address-master: the packages that building the address master needs instead (run.sh
# only; the tests never build it): the IPA dictionary for MeCab, MeCab's library, and npm from
# Debian unless the machine has an npm already.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-dev pkg-config ccache mold python3
  qt6-base-dev libgl-dev qt6-pdf-dev qt6-svg-dev qt6-translations-l10n
  libsqlite3-dev libssl-dev libqrencode-dev zbar-tools libzint-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic fonts-ipafont-mincho poppler-utils
  qt6-translations-l10n
  xvfb xauth
)

if [ "${1:-}" = "--address-master" ]; then
  packages=(mecab-ipadic mecab-ipadic-utf8 libmecab-dev)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
