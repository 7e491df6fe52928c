#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, starts
# a real Firebird server on 127.0.0.1 for the tests that need the server form
# of a connection, and runs every test through CTest.
#   scripts/test.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-$root/build-tests}"

"$here/setup.sh" "$build" -DQV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DQV_WERROR=ON

# Private lock folder for the embedded engine, so it never clashes with the
# server's lock files.
export FIREBIRD_LOCK="$build/fb-lock"
mkdir -p "$FIREBIRD_LOCK"
export QV_ERP_TEMPLATE_DIR="$build/erp-templates"
rm -rf "$QV_ERP_TEMPLATE_DIR"
mkdir -p "$QV_ERP_TEMPLATE_DIR"

# Sanitizer reports fail the run; leaks inside the Firebird libraries
# themselves are not ours and are suppressed narrowly.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
supp="$root/platform/db/lsan.supp"
if [ -f "$supp" ]; then export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"; fi

server_started=0
cleanup() {
  if [ "$server_started" = 1 ]; then "$here/firebird-server.sh" stop || true; fi
}
trap cleanup EXIT
if [ -x "$here/firebird-server.sh" ] || [ -f "$here/firebird-server.sh" ]; then
  if bash "$here/firebird-server.sh" start; then
    server_started=1
    ini_value() {  # section key: a value of scripts/test-settings.ini
      awk -F= -v s="[$1]" -v k="$2" '
        /^\[/ { in_s = ($0 == s) } in_s && $1 ~ "^[ \t]*" k "[ \t]*$" { sub(/^[ \t]+/, "", $2); sub(/[ \t\r]+$/, "", $2); print $2; exit }
      ' "$here/test-settings.ini"
    }
    export QV_FB_SERVER="127.0.0.1/$(ini_value firebird port)"
    export QV_FB_USER=SYSDBA
    QV_FB_PASSWORD="$(ini_value firebird sysdba_password)"
    export QV_FB_PASSWORD
  else
    echo "test: the Firebird server did not start" >&2
    exit 1
  fi
fi

jobs="$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900

# Fuzz targets (built with clang in a tree of their own) run for a bounded time.
if [ -f "$here/fuzz.sh" ]; then bash "$here/fuzz.sh"; fi
