#!/usr/bin/env bash
# Sets up and builds the project, creates the demo ERP databases and prints
# what they hold.
#   scripts/run-demo.sh [DEMO_DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="$root/build"
demo="${1:-$root/demo}"

"$here/setup.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_BENCHMARKS=OFF
export FIREBIRD_LOCK="$build/fb-lock"
mkdir -p "$FIREBIRD_LOCK"
rm -rf "$demo"
mkdir -p "$demo"
"$build/standins/erp/erp_standin" create --dir "$demo" --demo
"$build/standins/erp/erp_standin" print --dir "$demo"
