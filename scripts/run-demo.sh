#!/usr/bin/env bash
# The main job: sets up and builds the project, then runs the service program
# QuiventaServerSvc for real on the stand-ins.
#   scripts/run-demo.sh [DEMO_DIR]        (default /var/lib/quiventa-demo)
#
# It creates the demo ERP databases and serves them from a Firebird 3 server
# of its own on 127.0.0.1 (port 3061, not the tests' 3050), starts the shop
# stand-in with its demo shop, writes a Quiventa.ini that points at both with
# one-minute timers, registers the service with the service-control layer
# (the project's runner, rooted in the demo folder, under the system account
# "quiventa") and starts it. The service backs the company database up and
# migrates the link tables; the script links a few demo articles to the shop
# products, with the shop's tax rule groups and their combinations, adds two
# pending orders to the demo shop, waits for the orders timer to import them,
# pushes the first shop order with curl to RecibirPedido, which imports it,
# and prints what happened, with the orders now in the ERP. A second run
# stops the previous demo and starts from scratch.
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

if [ -z "${QV_DEMO_BUILD:-}" ]; then
say "Setting up and building (scripts/setup.sh)"
if ! "$here/setup.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_BENCHMARKS=OFF; then
  echo "run-demo: the full build reported failures; going on with the demo's own programs"
  cmake --build "$build" --target QuiventaServerSvc erp_standin shop_standin
fi
fi
for p in service/QuiventaServerSvc standins/erp/erp_standin standins/shop/shop_standin; do
  [ -x "$build/$p" ] || die "$build/$p was not built"
done

export QV_COMMON_APPDATA="$demo/common"
export QV_USER_APPDATA="$demo/user"
export QV_SERVICE_ROOT="$demo/run"
export QV_TEST_SETTINGS="$demo/firebird.ini"
export QV_FB_STATE_DIR="/tmp/qv-firebird-demo-$fb_port"
program_dir="$demo/program"
svc="$program_dir/QuiventaServerSvc"

say "Stopping what a previous demo left running"
if [ -x "$svc" ]; then
  "$svc" STOP SILENT >/dev/null 2>&1 || true
  "$svc" UNINSTALL SILENT >/dev/null 2>&1 || true
fi
if [ -f "$demo/shop.pid" ]; then
  pid="$(cat "$demo/shop.pid")"
  if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "shop_standin" ]; then kill "$pid" || true; fi
fi
if [ -f "$QV_TEST_SETTINGS" ]; then "$here/firebird-server.sh" stop || true; fi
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

say "Starting the shop stand-in (demo shop)"
shop_key="$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Z0-9' | head -c 32)"
QV_SHOP_KEY="$shop_key" setsid "$build/standins/shop/shop_standin" --port 0 --seed demo \
  --state "$demo/shop-state.json" >"$demo/shop.out" 2>&1 </dev/null &
echo $! >"$demo/shop.pid"
for _ in $(seq 100); do grep -q "listening on" "$demo/shop.out" && break; sleep 0.1; done
shop_url="http://$(grep -o 'listening on [0-9.:]*' "$demo/shop.out" | awk '{print $3}')"
[ "$shop_url" != "http://" ] || die "the shop stand-in did not start (see $demo/shop.out)"
echo "shop: $shop_url"

say "Adding two pending orders to the demo shop (paid, of articles the demo links)"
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
                                       (1, 1, "2024-11-09 17:05:12", [(2, 7, 2)])]:
    draft = call("POST", "orders", order_xml(customer, address, date, rows, 0, 0)).findtext("order/id")
    details = call("GET", "order_details?display=full&filter[id_order]=[%s]" % draft)
    incl = sum(float(d.findtext("total_price_tax_incl")) for d in details.iter("order_detail"))
    excl = sum(float(d.findtext("total_price_tax_excl")) for d in details.iter("order_detail"))
    call("DELETE", "orders/" + draft)
    order = call("POST", "orders", order_xml(customer, address, date, rows, round(incl, 2), round(excl, 2)))
    print("pending shop order %s: customer %s, %.2f with VAT" % (order.findtext("order/id"), customer, incl))
PY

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
Intervalo productos=1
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

say "Linking three demo articles to the first shop products"
# xml_values PATH...: the text of each named child of every resource element.
xml_values() {
  python3 -c '
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.stdin).getroot()
for e in list(root)[0]:
    print(" ".join((e.findtext(f) or "").strip() for f in sys.argv[1:]))' "$@"
}
shop_get() { curl -fsS -u "$shop_key:" "$shop_url/api/$1"; }
mapfile -t products < <(shop_get "products?display=%5Bid%5D" | xml_values id | head -n 3)
sql=""
i=0
for code in CAM001 PAN001 MOC001; do
  [ "$i" -lt "${#products[@]}" ] || break
  # Linked before the demo shop took its orders, as an order import expects.
  sql+="INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('$code', ${products[$i]}, 'N', '2024-01-01 00:00:00');"$'\n'
  echo "$code -> shop product ${products[$i]}"
  i=$((i + 1))
done
if [ -n "$sql" ]; then printf '%sCOMMIT;\n' "$sql" | isql >/dev/null; fi

say "Linking the shop's tax rule groups and the combinations of the linked products"
order="$(shop_get "orders?display=%5Bid%5D" | xml_values id | head -n 1)"
# The three tax rule groups (21 %, 10 %, 4 %) are the ERP's VAT types 1 to 3.
sql="INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1);"$'\n'
sql+="INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (2, 2);"$'\n'
sql+="INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (3, 3);"$'\n'
# The combinations of each linked product, in id order, are the variants 1,
# 2, ... of the article it is linked to.
for j in "${!products[@]}"; do
  code="$(echo CAM001 PAN001 MOC001 | cut -d' ' -f$((j + 1)))"
  n=0
  while read -r combination; do
    [ -n "$combination" ] || continue
    n=$((n + 1))
    sql+="INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES ($combination, $n, '$code', 'S');"$'\n'
    echo "combination $combination of shop product ${products[$j]} -> $code variant $n"
  done < <(shop_get "combinations?display=%5Bid%5D&filter%5Bid_product%5D=%5B${products[$j]}%5D&sort=%5Bid_ASC%5D" |
           xml_values id)
done
printf '%sCOMMIT;\n' "$sql" | isql >/dev/null

say "Waiting for the orders timer to import the pending orders (its first sweep comes a minute after the start)"
# "Pedido minimo" 2: the sweep asks for the orders from 2 on, imports those of
# linked articles and reports the others; order 1 is left for the push below.
imported=0
for _ in $(seq 120); do
  imported="$(echo "SELECT COUNT(*) FROM PS_PEDIDO;" | isql | awk 'NF == 1 && $1 ~ /^[0-9]+$/ {print $1}' | tail -n 1)"
  [ "${imported:-0}" -ge 2 ] && break
  sleep 1
done
echo "orders imported by the sweep: ${imported:-0}"
grep -a "importado correctamente a Ordalis ERP\|RecibirPedidosPendientes" "$data/Log/user_QXPV.log" | tr -d '\r' |
  sed 's/ *$//' | tail -n 6 || true

say "Pushing one shop order to RecibirPedido"
echo "order $order: $(curl -sS "$rest/RecibirPedido/$order")"
echo "a refused id: $(curl -sS "$rest/RecibirPedido/..%2Fcustomers")"

say "What happened"
echo "-- link-table schema version and backups:"
echo "SELECT V_MAYOR || '.' || V_MENOR || '.' || V_RELEASE || '.' || V_COMPILACION FROM PS_APP_VERSION;" | isql
ls -l "$erp"/*.FBK 2>/dev/null || echo "(no backup file)"
echo "-- orders in the ERP (sales orders TIPO_ 9, delivery notes TIPO_ 10) and PS_PEDIDO:"
printf 'SELECT TIPO_, COUNT(*) FROM SALIDAALMACEN GROUP BY TIPO_;\nSELECT COUNT(*) AS PS_PEDIDO FROM PS_PEDIDO;\n' | isql
echo "-- the sales orders now in the ERP, with the shop order each came from:"
printf 'SELECT S.SERIE_, S.NUMEROSALIDA_, S.FECHA, S.CLIENTE_, S.REFERENCIA, S.TOTAL, P.ID_ORDER FROM SALIDAALMACEN S LEFT JOIN PS_PEDIDO P ON P.TIPO = S.TIPO_ AND P.SERIE_ = S.SERIE_ AND P.NUMERO_ = S.NUMEROSALIDA_ WHERE S.TIPO_ = 9 ORDER BY S.SERIE_, S.NUMEROSALIDA_;\n' | isql
echo "-- the shop's stock of the linked products:"
echo "SELECT ARTICULO_, ID_PRODUCT, PS_SINC FROM PS_ARTICULO;" | isql
for id in "${products[@]}"; do
  shop_get "stock_availables?display=%5Bid_product,id_product_attribute,quantity%5D&filter%5Bid_product%5D=$id" |
    xml_values id_product id_product_attribute quantity |
    awk '{print "product " $1 ", combination " $2 ": quantity " $3}'
done
echo "-- the last records of the user log:"
tail -c 6000 "$data/Log/user_QXPV.log" | tr -d '\r' | sed 's/ *$//'
cat <<EOF

REST address:  $rest/Conectado
Logs:          $data/Log/QXPV.log and user_QXPV.log
Service:       $QV_SERVICE_ROOT (runner state and output.log)
Stop it with:  QV_SERVICE_ROOT=$QV_SERVICE_ROOT QV_COMMON_APPDATA=$QV_COMMON_APPDATA $svc STOP
The timers go on every minute: the orders timer imports new shop orders of linked articles.
EOF
