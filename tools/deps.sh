#!/usr/bin/env bash
# Installs the Debian packages the editor and its tests need, but only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libfontconfig-dev libqt6printsupport6 qt6-qpa-plugins qt6-translations-l10n libgl-dev
  fonts-ipafont-gothic locales
  fonts-noto-cjk fonts-ipaexfont fonts-vlgothic fonts-takao
  xvfb xauth xdotool xclip imagemagick openbox xfwm4 twm dbus-daemon x11-utils
  ibus ibus-mozc dbus-x11 procps fcitx5 fcitx5-mozc fcitx5-frontend-qt6
  dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  desktop-file-utils appstream dpkg-dev file acl lintian strace util-linux
  manpages-ja nkf python3 libharfbuzz-dev
  cups printer-driver-cups-pdf poppler-utils libcups2-dev
  manpages-ja
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(valgrind featherpad mousepad libxcb1-dev libxcb-xtest0-dev libxcb-damage0-dev linux-perf)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
