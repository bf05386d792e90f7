#!/usr/bin/env bash
# Installs the Debian 12 packages Corvella builds, tests and runs with. Safe to re-run: it only
# asks apt for what is missing. Needs root (or sudo).
#   scripts/install-deps.sh          what building and running needs
#   scripts/install-deps.sh --tests  also the cross compiler and Wine that test the Windows layer
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config openssl ca-certificates
  qt6-base-dev qt6-declarative-dev qt6-websockets-dev qt6-httpserver-dev qcoro-qt6-dev
  qtkeychain-qt6-dev libqt6sql6-sqlite
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qtqml-workerscript qml6-module-qttest qml6-module-qtquick-shapes
  qml6-module-qt5compat-graphicaleffects qt6-qpa-plugins
  xvfb xauth libgl1-mesa-dri fonts-wqy-microhei fonts-material-design-icons-iconfont
  gnome-keyring dbus-x11 dbus imagemagick
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(g++-mingw-w64-x86-64 wine wine64)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
