#!/usr/bin/env bash
# The main job: sets up and builds what it runs (the service QuiventaServerSvc,
# the admin panel QuiventaServerGUI, the shop and ERP stand-ins), then runs
# the service for real on the stand-ins.
#   scripts/run-demo.sh [DEMO_DIR]        (default /var/lib/quiventa-demo)
#
# It creates the demo ERP databases and serves them from a Firebird 3 server
# of its own on 127.0.0.1 (port 3061, not the tests' 3050), starts the shop
# stand-in with its demo shop, writes a Quiventa.ini that points at both with
# one-minute timers, registers the service with the service-control layer
# (the project's runner, rooted in the demo folder, under the system account
# "quiventa") and starts it. The service backs the company database up and
# migrates the link tables; the script links five demo articles to the shop
# products, with the shop's tax rule groups and their combinations, adds three
# pending orders to the demo shop (two of linked articles, one of an article
# no ERP article is linked to), waits for the orders timer to import the
# pending orders and refuse the one, pushes the first shop order with curl to
# RecibirPedido, which imports it, waits for the products timer to send the
# linked articles' stock and price to the shop, and prints what happened: the
# orders now in the ERP, the refused order with its record and what the user
# does about it, and the linked articles' stock and price in the ERP and in
# the shop. A second run stops the previous demo and starts from scratch; a
# run in another demo folder stops the demo whose Firebird server holds the
# port (its service, its shop stand-in and the server) first, and says so.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
# QV_DEMO_BUILD: an existing build tree to use as it is (no set-up, no build).
build="${QV_DEMO_BUILD:-$root/build}"
demo="${1:-/var/lib/quiventa-demo}"
fb_port=3061
http_port=8085

say() { printf '\n== %s\n' "$*"; }
die() { echo "run-demo: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "run as root (the demo starts a Firebird server and a system service)"

started=$SECONDS
if [ -z "${QV_DEMO_BUILD:-}" ]; then
say "Setting up and building the programs the demo runs (scripts/setup.sh)"
QV_BUILD_TARGETS="QuiventaServerSvc QuiventaServerGUI shop_standin erp_standin" \
  "$here/setup.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_BENCHMARKS=OFF ||
  die "the build failed"
echo "built in $((SECONDS - started)) s"
fi
for p in service/QuiventaServerSvc gui/QuiventaServerGUI standins/erp/erp_standin standins/shop/shop_standin; do
  [ -x "$build/$p" ] || die "$build/$p was not built"
done

export QV_COMMON_APPDATA="$demo/common"
export QV_USER_APPDATA="$demo/user"
export QV_SERVICE_ROOT="$demo/run"
export QV_TEST_SETTINGS="$demo/firebird.ini"
export QV_FB_STATE_DIR="/tmp/qv-firebird-demo-$fb_port"
program_dir="$demo/program"
svc="$program_dir/QuiventaServerSvc"

# The demo folder whose run started the Firebird server of the state folder
# (written there once it runs).
owner_file="$QV_FB_STATE_DIR/demo-folder"

# stop_demo DIR [uninstall]: stops the service and the shop stand-in of the
# demo in DIR.
stop_demo() {
  local dir="$1" program="$1/program/QuiventaServerSvc" pid
  if [ -x "$program" ]; then
    QV_SERVICE_ROOT="$dir/run" QV_COMMON_APPDATA="$dir/common" QV_USER_APPDATA="$dir/user" \
      "$program" STOP SILENT >/dev/null 2>&1 || true
    if [ "${2:-}" = uninstall ]; then
      QV_SERVICE_ROOT="$dir/run" QV_COMMON_APPDATA="$dir/common" QV_USER_APPDATA="$dir/user" \
        "$program" UNINSTALL SILENT >/dev/null 2>&1 || true
    fi
  fi
  if [ -f "$dir/shop.pid" ]; then
    pid="$(cat "$dir/shop.pid")"
    if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "shop_standin" ]; then kill "$pid" || true; fi
  fi
}

say "Stopping what a previous demo left running"
stop_demo "$demo" uninstall
earlier="$(cat "$owner_file" 2>/dev/null || true)"
if [ -n "$earlier" ] && [ "$earlier" != "$demo" ]; then
  # Its server holds the port and the state folder, with a password this run
  # does not know: that demo stops (its files stay).
  echo "The demo of $earlier holds the Firebird server of 127.0.0.1/$fb_port: stopping it (its service, its"
  echo "shop stand-in and the server; its folder stays as it is, and its own run starts it again)."
  stop_demo "$earlier"
fi
# Whichever run started it, the server of the state folder stops: this run
# starts it anew with its own password.
"$here/firebird-server.sh" stop || true
rm -rf "$demo"
mkdir -p "$demo" "$program_dir"
chmod 0755 "$demo"

say "Creating the demo ERP (company and system databases, TRVS.ini, the ERP program)"
fb_password="$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)"
printf '[firebird]\nport=%s\nsysdba_password=%s\n' "$fb_port" "$fb_password" >"$QV_TEST_SETTINGS"
chmod 0600 "$QV_TEST_SETTINGS"
export FIREBIRD_LOCK="$demo/fb-lock"
mkdir -p "$FIREBIRD_LOCK"
erp="$demo/erp"
"$build/standins/erp/erp_standin" create --dir "$erp" --demo --server 127.0.0.1 >/dev/null
# The database server's account works on the files.
chown -R firebird:firebird "$erp"
chmod 0775 "$erp"
company="$erp/ORDALIS.FDB"

say "Serving the ERP databases from a Firebird 3 server on 127.0.0.1/$fb_port"
"$here/firebird-server.sh" start
echo "$demo" >"$owner_file"

say "Starting the shop stand-in (demo shop)"
shop_key="$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Z0-9' | head -c 32)"
QV_SHOP_KEY="$shop_key" setsid "$build/standins/shop/shop_standin" --port 0 --seed demo \
  --state "$demo/shop-state.json" >"$demo/shop.out" 2>&1 </dev/null &
echo $! >"$demo/shop.pid"
for _ in $(seq 100); do grep -q "listening on" "$demo/shop.out" && break; sleep 0.1; done
shop_url="http://$(grep -o 'listening on [0-9.:]*' "$demo/shop.out" | awk '{print $3}')"
[ "$shop_url" != "http://" ] || die "the shop stand-in did not start (see $demo/shop.out)"
echo "shop: $shop_url"

say "Adding three pending orders to the demo shop (paid; two of articles the demo links, one of the notebook, which it does not)"
# Each order is priced by the shop itself: posted once to read the rows'
# prices, then again with its totals. Their ids follow the demo's orders.
QV_SHOP_URL="$shop_url" QV_SHOP_KEY="$shop_key" python3 - <<'PY'
import base64, os, urllib.request, xml.etree.ElementTree as ET
url, key = os.environ["QV_SHOP_URL"], os.environ["QV_SHOP_KEY"]
auth = "Basic " + base64.b64encode((key + ":").encode()).decode()

def call(method, path, body=None):
    req = urllib.request.Request(url + "/api/" + path, data=body.encode() if body else None, method=method,
                                 headers={"Authorization": auth, "Content-Type": "text/xml"})
    with urllib.request.urlopen(req) as r:
        data = r.read()
    return ET.fromstring(data) if data.strip() else None

def order_xml(customer, address, date, rows, incl, excl):
    t = lambda name, value: "<%s>%s</%s>" % (name, value, name)
    money = lambda v: "%.2f" % v
    fields = [("id_address_delivery", address), ("id_address_invoice", address), ("id_cart", 0),
              ("id_currency", 1), ("id_lang", 1), ("id_customer", customer), ("id_carrier", 1),
              ("current_state", 2), ("module", "ps_wirepayment"), ("payment", "Bank transfer"),
              ("valid", 1), ("date_add", date), ("date_upd", date),
              ("total_paid", money(incl)), ("total_paid_tax_incl", money(incl)), ("total_paid_tax_excl", money(excl)),
              ("total_paid_real", money(incl)), ("total_products", money(excl)), ("total_products_wt", money(incl)),
              ("total_shipping", "0.00"), ("total_shipping_tax_incl", "0.00"), ("total_shipping_tax_excl", "0.00"),
              ("total_discounts", "0.00"), ("total_discounts_tax_incl", "0.00"), ("total_discounts_tax_excl", "0.00"),
              ("conversion_rate", 1)]
    lines = "".join("<order_row>%s%s%s</order_row>" % (t("product_id", p), t("product_attribute_id", c),
                                                        t("product_quantity", q)) for p, c, q in rows)
    return ("<prestashop><order>" + "".join(t(n, v) for n, v in fields) +
            "<associations><order_rows>" + lines + "</order_rows></associations></order></prestashop>")

# (customer, delivery address, date, rows of (product, combination, quantity))
for customer, address, date, rows in [(2, 3, "2024-11-08 12:30:00", [(2, 6, 1), (3, 0, 2)]),
                                       (1, 1, "2024-11-09 17:05:12", [(2, 7, 2)]),
                                       (3, 5, "2024-11-10 09:20:40", [(5, 0, 1)])]:
    draft = call("POST", "orders", order_xml(customer, address, date, rows, 0, 0)).findtext("order/id")
    details = call("GET", "order_details?display=full&filter[id_order]=[%s]" % draft)
    incl = sum(float(d.findtext("total_price_tax_incl")) for d in details.iter("order_detail"))
    excl = sum(float(d.findtext("total_price_tax_excl")) for d in details.iter("order_detail"))
    call("DELETE", "orders/" + draft)
    order = call("POST", "orders", order_xml(customer, address, date, rows, round(incl, 2), round(excl, 2)))
    print("pending shop order %s: customer %s, %.2f with VAT" % (order.findtext("order/id"), customer, incl))
PY
# The last of them, the notebook's, is the one the sweep refuses.
refused_order="$(curl -fsS -u "$shop_key:" "$shop_url/api/orders?display=%5Bid%5D&sort=%5Bid_DESC%5D&limit=1" |
                 python3 -c 'import sys, xml.etree.ElementTree as ET; print(ET.parse(sys.stdin).getroot().findtext("orders/order/id"))')"

say "Writing Quiventa.ini and installing the service"
data="$QV_COMMON_APPDATA/Orvalde sistemas/Ordalis ERP"
mkdir -p "$data"
cp "$erp/TRVS.ini" "$data/TRVS.ini"
cat >"$data/Quiventa.ini" <<EOF
[PrestaShop]
URL PrestaShop=$shop_url
Webservice API Key=$shop_key
BD Ordalis ERP=$company
IpEmpresa=127.0.0.1
PuertoEmpresa=$fb_port
IpServidor=127.0.0.1
PuertoServidor=$fb_port
Serie PrestaShop=1
Almacen PrestaShop=001
Id Almacen PrestaShop=0
Stock a Exportar=1
Intervalo productos=2
Intervalo pedidos=1
Pedido minimo=2
[Base de datos]
Usuario=SYSDBA
Clave=$fb_password
[DataSnap Server]
HttpPort=$http_port
EOF
chmod 0600 "$data/Quiventa.ini"
# Installed beside the ERP program, as on a customer's machine.
cp "$build/service/QuiventaServerSvc" "$svc"
cp "$erp/Ordalis_ERP.exe" "$program_dir/"
# INSTALL runs the start-up checks (backup and migration) and registers the
# service under its own account.
"$svc" INSTALL
"$svc" START

rest="http://127.0.0.1:$http_port/datasnap/rest/TPrestaShopServerMethods"
for _ in $(seq 300); do curl -fsS "$rest/Conectado" >/dev/null 2>&1 && break; sleep 0.2; done
echo "Conectado: $(curl -sS "$rest/Conectado")"

isql() { isql-fb -q -user SYSDBA -password "$fb_password" "127.0.0.1/$fb_port:$company"; }

say "Linking five demo articles to shop products (the notebook, demo_8, stays unlinked)"
# xml_values PATH...: the text of each named child of every resource element.
xml_values() {
  python3 -c '
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.stdin).getroot()
for e in list(root)[0]:
    print(" ".join((e.findtext(f) or "").strip() for f in sys.argv[1:]))' "$@"
}
shop_get() { curl -fsS -u "$shop_key:" "$shop_url/api/$1"; }
# ERP article = the reference of the shop product it is linked to.
links=(CAM001=demo_1 PAN001=demo_3 MOC001=demo_6 GOR001=demo_11 GUI001=demo_20)
declare -A product_of_reference
while read -r id reference; do
  product_of_reference[$reference]=$id
done < <(shop_get "products?display=%5Bid,reference%5D" | xml_values id reference)
codes=()
products=()
sql=""
for pair in "${links[@]}"; do
  code="${pair%%=*}"
  id="${product_of_reference[${pair#*=}]:-}"
  [ -n "$id" ] || die "the demo shop has no product ${pair#*=}"
  codes+=("$code")
  products+=("$id")
  # Linked before the demo shop took its orders, as an order import expects;
  # pending ('N'): the products timer sends the article's stock and price.
  sql+="INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('$code', $id, 'N', '2024-01-01 00:00:00');"$'\n'
  echo "$code -> shop product $id (${pair#*=})"
done
# The guide is no web article in the demo ERP (ARTWEB 0), and the products
# timer sends web articles only: the demo publishes it, as the user would in
# the ERP.
sql+="UPDATE ARTICULO SET ARTWEB = 1 WHERE ARTICULO_ = 'GUI001';"$'\n'
echo "GUI001 published as a web article (ARTWEB 1)"
printf '%sCOMMIT;\n' "$sql" | isql >/dev/null

say "Linking the shop's tax rule groups and the combinations of the linked products"
order="$(shop_get "orders?display=%5Bid%5D" | xml_values id | sed -n 1p)"
# The three tax rule groups (21 %, 10 %, 4 %) are the ERP's VAT types 1 to 3.
sql="INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1);"$'\n'
sql+="INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (2, 2);"$'\n'
sql+="INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (3, 3);"$'\n'
# The combinations of each linked product, in id order, are the variants 1,
# 2, ... of the article it is linked to.
for j in "${!products[@]}"; do
  n=0
  while read -r combination; do
    [ -n "$combination" ] || continue
    n=$((n + 1))
    sql+="INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES ($combination, $n, '${codes[$j]}', 'N');"$'\n'
    echo "combination $combination of shop product ${products[$j]} -> ${codes[$j]} variant $n"
  done < <(shop_get "combinations?display=%5Bid%5D&filter%5Bid_product%5D=%5B${products[$j]}%5D&sort=%5Bid_ASC%5D" |
           xml_values id)
done
printf '%sCOMMIT;\n' "$sql" | isql >/dev/null

# The number a query of one count gives.
count() { isql | awk 'NF == 1 && $1 ~ /^[0-9]+$/ {print $1}' | tail -n 1; }

say "Waiting for the orders timer to import the pending orders (its first sweep comes a minute after the start)"
# "Pedido minimo" 2: the sweep asks for the orders from 2 on, imports those of
# linked articles (the demo shop's orders 2 and 3 and the first two added)
# and refuses the notebook's; order 1 is left for the push below.
imported=0
for _ in $(seq 150); do
  imported="$(echo "SELECT COUNT(*) FROM PS_PEDIDO;" | count)"
  if [ "${imported:-0}" -ge 4 ] &&
     grep -aq "pedido $refused_order[ .:]" "$data/Log/user_QXPV.log" 2>/dev/null; then break; fi
  sleep 1
done
echo "orders imported by the sweep: ${imported:-0}"
grep -a "importado correctamente a Ordalis ERP\|RecibirPedidosPendientes" "$data/Log/user_QXPV.log" | tr -d '\r' |
  sed 's/ *$//' | tail -n 8 || true

say "Pushing one shop order to RecibirPedido"
echo "order $order: $(curl -sS "$rest/RecibirPedido/$order")"
echo "a refused id: $(curl -sS "$rest/RecibirPedido/..%2Fcustomers")"

say "Waiting for the products timer to send the linked articles (every two minutes from the start)"
pending=""
for _ in $(seq 200); do
  pending="$(echo "SELECT (SELECT COUNT(*) FROM PS_ARTICULO WHERE PS_SINC = 'N') + (SELECT COUNT(*) FROM PS_COMBINACION WHERE PS_SINC = 'N') FROM RDB\$DATABASE;" | count)"
  [ "${pending:-1}" = 0 ] && break
  sleep 1
done
echo "linked articles and combinations still pending: ${pending:-?}"

say "What happened"
echo "-- link-table schema version and backups:"
echo "SELECT V_MAYOR || '.' || V_MENOR || '.' || V_RELEASE || '.' || V_COMPILACION FROM PS_APP_VERSION;" | isql
ls -l "$erp"/*.FBK 2>/dev/null || echo "(no backup file)"
echo "-- orders in the ERP (sales orders TIPO_ 9, delivery notes TIPO_ 10) and PS_PEDIDO:"
printf 'SELECT TIPO_, COUNT(*) FROM SALIDAALMACEN GROUP BY TIPO_;\nSELECT COUNT(*) AS PS_PEDIDO FROM PS_PEDIDO;\n' | isql
echo "-- the sales orders now in the ERP, with the shop order each came from (totals to the cent):"
printf 'SELECT S.SERIE_, S.NUMEROSALIDA_, S.FECHA, S.CLIENTE_, S.REFERENCIA, CAST(S.TOTAL AS NUMERIC(18, 2)) AS TOTAL, P.ID_ORDER FROM SALIDAALMACEN S LEFT JOIN PS_PEDIDO P ON P.TIPO = S.TIPO_ AND P.SERIE_ = S.SERIE_ AND P.NUMERO_ = S.NUMEROSALIDA_ WHERE S.TIPO_ = 9 ORDER BY S.SERIE_, S.NUMEROSALIDA_;\n' | isql
# one_row SQL: the fields of the first row of a query that gives '|a|b|...|'.
one_row() { isql | grep -o '|.*|' | head -n 1 || true; }
echo "-- the linked articles in the ERP and in the shop: price (the ERP's prices include VAT; the shop's"
echo "   is without, shown with VAT beside it), stock of warehouse 001 (of each linked variant where"
echo "   the product has combinations) and the link row (S: sent):"
printf '%-8s %9s   %-7s %9s %9s   %s\n' ARTICULO TARIFA1 PRODUCT PRICE "+VAT" PS_SINC
for j in "${!products[@]}"; do
  code="${codes[$j]}"
  id="${products[$j]}"
  IFS='|' read -r _ erp_price vat sinc _ <<<"$(printf "SELECT '|' || A.TARIFA1 || '|' || I.IVA || '|' || P.PS_SINC || '|' FROM ARTICULO A JOIN IVA I ON I.IVA_ = A.IVA_ JOIN PS_ARTICULO P ON P.ARTICULO_ = A.ARTICULO_ WHERE A.ARTICULO_ = '%s';\n" "$code" | one_row)"
  price="$(shop_get "products/$id" |
           python3 -c 'import sys, xml.etree.ElementTree as ET; print(ET.parse(sys.stdin).getroot().findtext("product/price"))')"
  # The amounts read and print with a point whatever the user's locale.
  LC_ALL=C printf '%-8s %9.2f   %-7s %9.2f %9.2f   %s\n' "$code" "$erp_price" "$id" "$price" \
    "$(LC_ALL=C awk -v p="$price" -v v="$vat" 'BEGIN { printf "%.2f", p * (1 + v / 100) }')" "$sinc"
done
printf '\n%-8s %-8s %9s   %-7s %-11s %9s   %s\n' ARTICULO VARIANT STOCK PRODUCT COMBINATION QUANTITY PS_SINC
for j in "${!products[@]}"; do
  code="${codes[$j]}"
  id="${products[$j]}"
  variants="$(printf "SELECT '|' || COALESCE(LIST(C.ID_COMBINACION || ':' || C.DESGLOSE_ || ':' || C.PS_SINC, ' '), '') || '|' FROM PS_COMBINACION C WHERE C.ARTICULO_ = '%s';\n" "$code" | one_row | tr -d '|')"
  if [ -z "$variants" ]; then
    IFS='|' read -r _ stock sinc _ <<<"$(printf "SELECT '|' || COALESCE((SELECT SUM(AA.STOCK) FROM ARTALMACEN AA WHERE AA.ARTICULO_ = P.ARTICULO_ AND AA.ALMACEN_ = '001'), 0) || '|' || P.PS_SINC || '|' FROM PS_ARTICULO P WHERE P.ARTICULO_ = '%s';\n" "$code" | one_row)"
    quantity="$(shop_get "stock_availables?display=%5Bquantity%5D&filter%5Bid_product%5D=%5B$id%5D&filter%5Bid_product_attribute%5D=%5B0%5D" | xml_values quantity | sed -n 1p)"
    LC_ALL=C printf '%-8s %-8s %9.0f   %-7s %-11s %9s   %s\n' "$code" - "$stock" "$id" - "$quantity" "$sinc"
    continue
  fi
  for v in $variants; do
    IFS=: read -r combination variant sinc <<<"$v"
    stock="$(printf "SELECT '|' || COALESCE(SUM(D.STOCK), 0) || '|' FROM DESG_ALMACEN D WHERE D.ARTICULO_ = '%s' AND D.DESGLOSE_ = %s AND D.ALMACEN_ = '001';\n" "$code" "$variant" | one_row | tr -d '|')"
    quantity="$(shop_get "stock_availables?display=%5Bquantity%5D&filter%5Bid_product%5D=%5B$id%5D&filter%5Bid_product_attribute%5D=%5B$combination%5D" | xml_values quantity | sed -n 1p)"
    LC_ALL=C printf '%-8s %-8s %9.0f   %-7s %-11s %9s   %s\n' "$code" "$variant" "$stock" "$id" "$combination" "$quantity" "$sinc"
  done
done
echo "-- the records of the products timer:"
grep -a "actualizad[oa] \(y sincronizada \)\?correctamente\|no se ha podido actualizar" "$data/Log/user_QXPV.log" |
  tr -d '\r' | sed 's/ *$//' | tail -n 14 || true
echo "-- the refused order, its record and what the user does about it:"
grep -a "pedido $refused_order[ .:]" "$data/Log/user_QXPV.log" | tr -d '\r' | sed 's/ *$//' | tail -n 2 || true
notebook="${product_of_reference[demo_8]:-?}"
cat <<EOF
Shop order $refused_order holds only shop product $notebook (demo_8, the notebook), which no ERP
article is linked to: it stays in the shop, unimported, and each sweep reports it again. It
holds back the updates of product $notebook alone, so the linked articles above went out.
The user links the ERP article that product stands for (the admin panel QuiventaServerGUI,
link table of the articles; or exports that article to the shop), or corrects the order in
the shop; the next orders sweep, within a minute, imports it.
EOF
echo "-- the last records of the user log:"
tail -c 3000 "$data/Log/user_QXPV.log" | tr -d '\r' | sed 's/ *$//'
cat <<EOF

REST address:  $rest/Conectado
Logs:          $data/Log/QXPV.log and user_QXPV.log
Service:       $QV_SERVICE_ROOT (runner state and output.log)
Stop it with:  QV_SERVICE_ROOT=$QV_SERVICE_ROOT QV_COMMON_APPDATA=$QV_COMMON_APPDATA $svc STOP
               kill \$(cat $demo/shop.pid)
               QV_TEST_SETTINGS=$QV_TEST_SETTINGS QV_FB_STATE_DIR=$QV_FB_STATE_DIR $here/firebird-server.sh stop
The timers go on: the orders timer (every minute) imports new shop orders of linked articles,
the products timer (every two minutes) sends the stock and price of changed linked articles.

The demo was ready $((SECONDS - started)) s after this script started.
EOF
