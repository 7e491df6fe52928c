#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 (fuzzer, address and undefined
# behaviour sanitizers) in a tree of their own and runs each for a while on a
# seed corpus; a crash or a sanitizer report makes the script fail.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 60)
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
seconds="${1:-60}"
out="$root/build-fuzz"
cxx="${QV_FUZZ_CXX:-clang++-14}"
command -v "$cxx" >/dev/null || { echo "fuzz: $cxx not found (install clang-14 and libclang-rt-14-dev)" >&2; exit 1; }

mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$root")

echo "fuzz: building the targets in $out"
"$cxx" "${flags[@]}" "$root/service/fuzz/FuzzRestRoutes.cpp" "$root/service/RestRoutes.cpp" \
  -o "$out/fuzz_rest_routes"
"$cxx" "${flags[@]}" "$root/service/fuzz/FuzzShopReplies.cpp" "$root/platform/xml/XmlDocument.cpp" \
  -lpugixml -o "$out/fuzz_shop_replies"
"$cxx" "${flags[@]}" "$root/service/fuzz/FuzzOrderReplies.cpp" "$root/transform/PedidoTiendaLectura.cpp" \
  "$root/transform/ElementoTienda.cpp" "$root/platform/xml/XmlDocument.cpp" "$root/platform/runtime/DateTime.cpp" \
  "$root/platform/runtime/StrUtils.cpp" "$root/core/StringsUtils.cpp" -lpugixml -o "$out/fuzz_order_replies"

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

status=0
run() {
  local name="$1" corpus="$2" log="$out/$1.log"
  echo "fuzz: running $name for ${seconds}s on $(ls "$corpus" | wc -l) seeds"
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       "$out/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$out/$name-" "$corpus" >"$log" 2>&1; then
    echo "fuzz: $name FAILED (see $log)" >&2
    tail -n 40 "$log" >&2
    status=1
  else
    tail -n 1 "$log"
  fi
}
run fuzz_rest_routes "$routes"
run fuzz_shop_replies "$replies"
run fuzz_order_replies "$replies"
exit "$status"
