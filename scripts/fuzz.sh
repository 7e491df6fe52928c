#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 (fuzzer, address and undefined
# behaviour sanitizers) in a tree of their own (service/fuzz/CMakeLists.txt,
# through ccache) and runs them side by side, each for a while on a seed
# corpus; a crash or a sanitizer report makes the script fail.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 60)
#   scripts/fuzz.sh --build                  (builds the targets only)
#
# Targets: the remote methods' path parsing (service/fuzz/FuzzRestRoutes.cpp)
# and the reading of shop replies as the order, customer and stock paths read
# them (service/fuzz/FuzzShopReplies.cpp), and the order import's own
# readers of an order, a listing, a customer and its addresses
# (service/fuzz/FuzzOrderReplies.cpp). The shop replies' seeds are the
# reference replies in ../shared/shop-reference beside the repository.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build_only=0
if [ "${1:-}" = --build ]; then build_only=1; shift; fi
seconds="${1:-60}"
out="$root/build-fuzz"
. "$here/clang-tree.sh"
clang_tree fuzz "$root/service/fuzz" "$out" "${QV_FUZZ_CXX:-clang++-14}"
[ "$build_only" = 0 ] || exit 0

# Seed corpora: written afresh, so that a run never depends on an earlier one.
routes="$out/corpus-rest-routes"
replies="$out/corpus-shop-replies"
rm -rf "$routes" "$replies"
mkdir -p "$routes" "$replies"
i=0
for p in /datasnap/rest/TPrestaShopServerMethods/Conectado \
         /datasnap/rest/TPrestaShopServermethods/conectado \
         /datasnap/rest/TPrestaShopServerMethods/update \
         /datasnap/rest/TPrestaShopServerMethods/RecibirPedido/12 \
         "/datasnap/rest/TPrestaShopServerMethods/RecibirPedido/..%2Fcustomers?x=1" \
         /datasnap/rest/TPrestaShopServerMethods/RecibirPedido/%31%32/; do
  printf '%s' "$p" >"$routes/seed$((i++))"
done
reference="$root/../shared/shop-reference"
if [ -d "$reference" ]; then
  cp "$reference"/*.xml "$replies"/ 2>/dev/null || true
fi
[ -n "$(ls -A "$replies")" ] || printf '<prestashop><order><id>1</id></order></prestashop>' >"$replies/seed0"

# The targets run at once, each on its own log; the results come in order.
run() {
  local name="$1" corpus="$2" log="$out/$1.log"
  echo "fuzz: running $name for ${seconds}s on $(ls "$corpus" | wc -l) seeds"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$out/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/$name-" "$corpus" >"$log" 2>&1 &
  pids+=("$!")
  names+=("$name")
}
pids=()
names=()
run fuzz_rest_routes "$routes"
run fuzz_shop_replies "$replies"
run fuzz_order_replies "$replies"
status=0
for i in "${!pids[@]}"; do
  log="$out/${names[$i]}.log"
  if wait "${pids[$i]}"; then
    echo "fuzz: ${names[$i]}: $(tail -n 1 "$log")"
  else
    echo "fuzz: ${names[$i]} FAILED (see $log)" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
done
exit "$status"
