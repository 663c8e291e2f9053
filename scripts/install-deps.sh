#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, test and run Tessarvane (only what is missing).
set -euo pipefail
packages=(
    build-essential cmake pkg-config git
    libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl1 libepoxy-dev
    libvorbis-dev libkissfft-dev libdeflate-dev
    libjpeg62-turbo-dev libjpeg-turbo-progs libassimp-dev libstb-dev zlib1g-dev
    libfreetype-dev fonts-dejavu-core
    ffmpeg
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi
echo "install-deps: installing ${missing[*]}"
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
