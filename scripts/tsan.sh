#!/usr/bin/env bash
# Builds the REST server's tests and the queue's with ThreadSanitizer
# (clang-14) in a tree of their own (service/tsan/CMakeLists.txt, through
# ccache) and runs them in the C locale and in es_ES.UTF-8; a report of
# ThreadSanitizer or a failed test makes the script fail.
#   scripts/tsan.sh            (builds and runs)
#   scripts/tsan.sh --build    (builds only)
# The tests start and stop the server under stress-ng when it is installed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build_only=0
if [ "${1:-}" = --build ]; then build_only=1; shift; fi
out="$root/build-tsan"
. "$here/clang-tree.sh"
clang_tree tsan "$root/service/tsan" "$out" "${QV_TSAN_CXX:-clang++-14}"
[ "$build_only" = 0 ] || exit 0

# The first report ends the run with its own exit code.
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1"
status=0
for program in service_tsan_tests service_tsan_clock_tests; do
  for loc in C es_ES.UTF-8; do
    log="$out/$program-$loc.log"
    start=$SECONDS
    if LANG="$loc" LC_ALL="$loc" "$out/$program" --gtest_brief=1 >"$log" 2>&1; then
      echo "tsan: $program in the locale $loc passed in $((SECONDS - start)) s"
    else
      code=$?
      if [ "$code" = 66 ]; then
        echo "tsan: ThreadSanitizer reported in $program, locale $loc (see $log)" >&2
      else
        echo "tsan: $program failed in the locale $loc (exit $code, see $log)" >&2
      fi
      tail -n 80 "$log" >&2
      status=1
    fi
  done
done
exit "$status"
