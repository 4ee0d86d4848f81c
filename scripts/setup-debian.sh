#!/usr/bin/env bash
# Installs the Debian packages that building and testing Brenvo Desktop need, where missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  nlohmann-json3-dev libpng-dev libicu-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  dpkg-dev  # dpkg-shlibdeps: the Debian package's dependencies
)
if [ "${1:-}" = "--test" ]; then
  packages+=(
    python3 clang libclang-rt-14-dev
    xvfb xauth dbus dbus-x11 openbox xdotool wmctrl x11-utils trayer imagemagick
    desktop-file-utils
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
