#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config lld ccache
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libpugixml-dev libcurl4-openssl-dev libmimalloc-dev
  libhyphen-dev hyphen-de hyphen-en-us
  libhunspell-dev hunspell-de-de hunspell-en-us
  libespeak-ng-dev espeak-ng-data sox
  libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev libsdl2-ttf-dev
  librsvg2-bin fonts-noto-core libpng-dev
  libcairo2-dev libpango1.0-dev fonts-noto-color-emoji
  xvfb xauth imagemagick
  python3 libplist-utils
  libnotify-bin xdg-utils
  libglib2.0-dev libglib2.0-bin dbus-bin dbus-daemon python3-dbusmock
  desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
