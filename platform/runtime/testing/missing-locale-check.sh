#!/usr/bin/env bash
# Runs a test program under a locale that no machine has installed: it must
# end with an error that names the locale, not run its tests in the C locale.
#   missing-locale-check.sh TEST_PROGRAM
set -uo pipefail
program="$1"
missing="qv_XX.UTF-8"
out="$(LC_ALL="$missing" LANG="$missing" "$program" --gtest_brief=1 2>&1)"
rc=$?
if [ "$rc" -eq 0 ]; then
  echo "missing-locale-check: $program ran under the missing locale $missing and ended well:" >&2
  echo "$out" >&2
  exit 1
fi
if ! grep -q "the locale $missing that the environment asks for is not installed" <<<"$out"; then
  echo "missing-locale-check: $program failed without naming the missing locale:" >&2
  echo "$out" >&2
  exit 1
fi
echo "missing-locale-check: $program refused the missing locale $missing (exit $rc)"
