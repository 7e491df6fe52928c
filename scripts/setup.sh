#!/usr/bin/env bash
# Installs the Debian packages the project needs (idempotent; skips apt when
# everything is present), generates the es_ES.UTF-8 locale the tests also run
# in, then configures and builds the project.
#   scripts/setup.sh [BUILD_DIR] [extra cmake args...]
# Environment: QV_BUILD_TARGETS, the targets to build (all when empty);
# QV_BUILD_JOBS, the number of compilations at once (Ninja's default when empty).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"

packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
  libcurl4-openssl-dev libpugixml-dev nlohmann-json3-dev libcpp-httplib-dev
  libboost-dev libssl-dev openssl zlib1g-dev libjpeg-dev libpng-dev
  python3 python3-aiosmtpd
  qt6-base-dev qt6-base-dev-tools libqt6test6 xvfb xauth x11-utils fonts-dejavu-core
  qt6-translations-l10n
  openbox
  libzip-dev clang-14 libclang-rt-14-dev curl locales
  stress-ng
)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The tests run in the C locale and in es_ES.UTF-8 (scripts/test.sh); the
# locale is listed in /etc/locale.gen, so that a later locale-gen keeps it.
if ! locale -a 2>/dev/null | grep -qx 'es_ES\.utf8'; then
  echo "setup: generating the es_ES.UTF-8 locale"
  if ! grep -qs '^es_ES.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'es_ES.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi

# The Debian package registers a server that an init system would start;
# the project starts its own server when tests need one (scripts/firebird-server.sh).

build="${1:-$root/build}"
shift || true
cmake -G Ninja -S "$root" -B "$build" "$@" >/dev/null
targets=()
for t in ${QV_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" "${targets[@]}" ${QV_BUILD_JOBS:+-j "$QV_BUILD_JOBS"} -- -k 0
