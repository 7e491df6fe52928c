#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, starts
# a real Firebird server on 127.0.0.1 for the tests that need the server form
# of a connection, and runs every test through CTest twice: in the C locale
# and in es_ES.UTF-8 (the panel's users run Spanish desktops). Meanwhile the
# REST server's and the queue's tests build and run under ThreadSanitizer
# (scripts/tsan.sh). Then the fuzz targets.
#   scripts/test.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-$root/build-tests}"

start=$SECONDS
# On CI (a fresh tree, built once) the build keeps only the line tables that
# sanitizer reports need and compiles each target's sources in unity batches.
ci_options=()
if [ "${CI:-}" = true ]; then ci_options+=(-DQV_DEBUG_LINES=ON -DQV_UNITY=ON); fi
options=(-DQV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DQV_WERROR=ON)
if ! "$here/setup.sh" "$build" "${options[@]}" "${ci_options[@]}"; then
  # A new source whose helper clashes with another's in its batch fails
  # only the unity build: say so, and build the tree without batches.
  [ "${#ci_options[@]}" -gt 0 ] || exit 1
  echo "test: the unity build failed; if a source clashes in its batch, list it in" \
       "cmake/unity-skip.txt. Building without unity batches." >&2
  "$here/setup.sh" "$build" "${options[@]}" -DQV_UNITY=OFF
fi
echo "test: set-up and build took $((SECONDS - start)) s"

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
  # A server of these settings that runs already (another run's) is used and
  # left running.
  already=0
  if bash "$here/firebird-server.sh" status >/dev/null 2>&1; then already=1; fi
  if bash "$here/firebird-server.sh" start; then
    [ "$already" = 1 ] || server_started=1
    ini_value() {  # section key: a value of the test settings (QV_TEST_SETTINGS)
      awk -F= -v s="[$1]" -v k="$2" '
        /^\[/ { in_s = ($0 == s) } in_s && $1 ~ "^[ \t]*" k "[ \t]*$" { sub(/^[ \t]+/, "", $2); sub(/[ \t\r]+$/, "", $2); print $2; exit }
      ' "${QV_TEST_SETTINGS:-$here/test-settings.ini}"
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

# The fuzz targets build meanwhile (clang, a tree of their own), in the time
# the tests leave the processors free.
fuzz_build=""
if [ -f "$here/fuzz.sh" ]; then
  bash "$here/fuzz.sh" --build >"$build/fuzz-build.log" 2>&1 &
  fuzz_build=$!
fi

# The REST server's and the queue's tests under ThreadSanitizer (clang, a
# tree of their own) build and run meanwhile too: they mostly wait on
# their callers' deadlines. A report fails the run.
tsan_run=""
if [ -f "$here/tsan.sh" ]; then
  bash "$here/tsan.sh" >"$build/tsan.log" 2>&1 &
  tsan_run=$!
fi

# The slowest programs start first (their COST, scripts/test-costs.txt; CTest's
# own measurements once it has run them). Both runs go whole, whatever the
# first gives. The programs spend most of their time waiting (on the
# database's writes, on replies and time-outs), so twice as many run as
# there are processors (QV_TEST_JOBS sets another number).
jobs="${QV_TEST_JOBS:-$((2 * $(nproc)))}"
status=0
for loc in C es_ES.UTF-8; do
  echo "test: every test program in the locale $loc"
  start=$SECONDS
  if ! LANG="$loc" LC_ALL="$loc" ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900; then
    echo "test: failures in the locale $loc" >&2
    status=1
  fi
  echo "test: the locale $loc took $((SECONDS - start)) s"
done

if [ -n "$tsan_run" ]; then
  start=$SECONDS
  if wait "$tsan_run"; then
    grep '^tsan: .* passed' "$build/tsan.log" || true
  else
    echo "test: the tests under ThreadSanitizer failed (see $build/tsan.log)" >&2
    tail -n 100 "$build/tsan.log" >&2
    status=1
  fi
  echo "test: waited $((SECONDS - start)) s for the ThreadSanitizer tests"
fi

# Fuzz targets (built with clang in a tree of their own) run for a bounded time.
if [ -f "$here/fuzz.sh" ]; then
  start=$SECONDS
  if ! wait "$fuzz_build"; then
    echo "test: the fuzz targets did not build" >&2
    cat "$build/fuzz-build.log" >&2
  fi
  bash "$here/fuzz.sh" || status=1
  echo "test: the fuzz targets took $((SECONDS - start)) s"
fi
exit "$status"
