#!/usr/bin/env bash
# Installs what the project builds and tests with, from Debian's packages. Safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git
  libboost-dev libcurl4-openssl-dev libssl-dev libsqlite3-dev sqlite3
  rapidjson-dev picojson-dev libzip-dev libtinyxml2-dev libpng-dev libcpp-httplib-dev
  libfreetype-dev fonts-noto-cjk fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  zip unzip python3
  libsdl2-dev xvfb xauth x11-utils
  clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package is installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
