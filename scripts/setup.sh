#!/usr/bin/env bash
# Installs the Debian packages the project needs (idempotent; skips apt when
# everything is present), then configures and builds the project.
#   scripts/setup.sh [BUILD_DIR] [extra cmake args...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
  libcurl4-openssl-dev libpugixml-dev nlohmann-json3-dev libcpp-httplib-dev
  libboost-dev libssl-dev openssl zlib1g-dev libjpeg-dev libpng-dev
  python3 python3-aiosmtpd
  qt6-base-dev qt6-base-dev-tools libqt6test6 xvfb xauth x11-utils fonts-dejavu-core
  libzip-dev clang-14 libclang-rt-14-dev curl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Debian package registers a server that an init system would start;
# the project starts its own server when tests need one (scripts/firebird-server.sh).

build="${1:-$root/build}"
shift || true
cmake -G Ninja -S "$root" -B "$build" "$@" >/dev/null
cmake --build "$build" -- -k 0
