#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and benchmarks need (only what is missing),
# and the further packages named as arguments (scripts/fuzz.sh asks for clang and libFuzzer).
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev libpng-dev zlib1g-dev libgl-dev libx11-dev fonts-liberation xvfb xauth
          libcli11-dev nlohmann-json3-dev python3 python3-pil python3-numpy
          desktop-file-utils shared-mime-info libxml2-utils
          libgif-dev
          librsvg2-bin
          util-linux
          clang-format-14
          man-db groff-base bash-completion zsh appstream lintian dpkg-dev binutils
          libavcodec-dev libavformat-dev libswscale-dev libavutil-dev libwebp-dev ffmpeg
          munge slurmctld slurmd slurm-client parallel
          libsleef-dev
          xdotool
          "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
