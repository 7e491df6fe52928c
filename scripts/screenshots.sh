#!/usr/bin/env bash
# Pictures of the admin panel for a visual check:
#   scripts/screenshots.sh [OUT_DIR] [BUILD_DIR]
# (defaults: ./screenshots and ./build). It builds the panel and the two
# stand-ins, creates the demo ERP databases (opened through the embedded
# Firebird engine, so no server is needed), starts the shop stand-in with its
# demo shop on a free loopback port and an Xvfb on a free display, runs
# QuiventaServerGUI there and lets it save PNG files of the main window with
# each tab, the configuration form with each panel, the about box, the
# lookup dialog of shop elements (order states; products with the column
# chooser open from the grid's corner cell: lookup-selector-columnas), the
# export form with each element type (stock of the demo warehouse 001), the
# import and element association forms (the editor also with the current
# row's lookup button in its first cell, for products and for customers:
# asociacion-boton-*), the variant-selection window, the backup dialog, the supplier-code
# prompt and two message boxes (mensaje-error, mensaje-pregunta: Qt's own
# standard buttons, in Spanish on the Spanish desktop) into OUT_DIR/C and
# OUT_DIR/es_ES.UTF-8 (the panel run in each
# locale; QV_SCREENSHOT_LOCALES lists others), and each kind of form opened
# again under openbox by the placement test (OUT_DIR/reabierta-openbox-*.png).
# As in the main job, the panel
# and the service lie in a program
# folder beside the ERP program (whose version resource names the ERP and so
# the data folder with its system database), and the service is installed
# through the project's runner (its start-up checks migrate the link tables;
# its registration gives the title the service's version). Everything it
# started is stopped at the end.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
out="$(realpath -m "${1:-$root/screenshots}")"
build="$(realpath -m "${2:-$root/build}")"

die() { echo "screenshots: $*" >&2; exit 1; }
command -v Xvfb >/dev/null || die "Xvfb is not installed (scripts/setup.sh installs it)"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build" -j3 --target QuiventaServerGUI QuiventaServerSvc erp_standin shop_standin

work="$(mktemp -d /tmp/qv_screenshots_XXXXXX)"
shop_pid=""
xvfb_pid=""
cleanup() {
  [ -n "$shop_pid" ] && kill "$shop_pid" 2>/dev/null && wait "$shop_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export QV_COMMON_APPDATA="$work/common"
export QV_USER_APPDATA="$work/user"
export QV_SERVICE_ROOT="$work/service-runner"
export FIREBIRD_LOCK="$work/fb-lock"
export XDG_RUNTIME_DIR="$work/xdg"
mkdir -p "$FIREBIRD_LOCK" "$XDG_RUNTIME_DIR" "$out"
chmod 700 "$XDG_RUNTIME_DIR"

# The demo ERP: company and system databases, TRVS.ini, the ERP program file.
"$build/standins/erp/erp_standin" create --dir "$work/erp" --demo --user SYSDBA >/dev/null
data="$QV_COMMON_APPDATA/Orvalde sistemas/Ordalis ERP"
mkdir -p "$data"
cp "$work/erp/TRVS.ini" "$data/"
company="$(ls "$work"/erp/*.FDB | grep -v SISTEMA | head -n 1)"

# The demo shop on a free port; its key stays out of the process list.
key="$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n' | tr 'a-f' 'A-F')"
QV_SHOP_KEY="$key" "$build/standins/shop/shop_standin" --port 0 --seed demo >"$work/shop.log" 2>&1 &
shop_pid=$!
port=""
for _ in $(seq 1 100); do
  port="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/shop.log" | head -n 1)"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || die "the shop stand-in did not start: $(cat "$work/shop.log")"

cat >"$data/Quiventa.ini" <<INI
[Base de datos]
Embebido=1
Usuario=SYSDBA
[PrestaShop]
BD Ordalis ERP=$company
URL PrestaShop=http://127.0.0.1:$port
Webservice API Key=$key
Tipo intervalo pedidos=0
Id Almacen PrestaShop=0
Almacen PrestaShop=001
Stock a Exportar=1
[Email avisos]
DirRemitente=avisos@ejemplo.com
INI

chmod 0600 "$data/Quiventa.ini"

# The programs beside the ERP program, as on a customer's machine; the
# service registered with the runner (no account of its own here).
program="$work/program"
mkdir -p "$program"
cp "$work/erp/Ordalis_ERP.exe" "$build/gui/QuiventaServerGUI" "$build/service/QuiventaServerSvc" "$program/"
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QV_SERVICE_ACCOUNT="" "$program/QuiventaServerSvc" INSTALL SILENT \
  || die "the service could not be installed through the runner"

# An X server of our own on the first free display, taken once it answers
# (-noreset: it would reset when its last client goes, the probe among
# them, and refuse a client meanwhile).
display=""
for n in $(seq 70 130); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    [ -S "/tmp/.X11-unix/X$n" ] && DISPLAY=":$n" xprop -root -len 1 >/dev/null 2>&1 && { display=":$n"; break; }
    sleep 0.1
  done
  [ -n "$display" ] && break
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[ -n "$display" ] || die "no free X display"

# Once in the C locale and once on a Spanish desktop, each into a folder of
# its own.
locales="${QV_SCREENSHOT_LOCALES:-C es_ES.UTF-8}"
for loc in $locales; do
  shots="$out/$loc"
  mkdir -p "$shots"
  rm -f "$shots"/*.png
  # (In a sanitizer build the desktop libraries' own leaks at exit are not
  # looked at, nor libxkbcommon-x11's strndup past the end of X replies.)
  asan="${ASAN_OPTIONS:-}"
  asan="${asan//strict_string_checks=1/strict_string_checks=0}"
  LANG="$loc" LC_ALL="$loc" ASAN_OPTIONS="$asan:detect_leaks=0" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    QV_GUI_SCREENSHOTS="$shots" timeout 300 "$program/QuiventaServerGUI" \
    || die "the panel ended with an error ($loc)"
  ls -1 "$shots"/*.png >/dev/null 2>&1 || die "no picture was saved ($loc)"
  echo "screenshots saved in $shots:"
  ls -1 "$shots"
done

# A form opened again under a window manager that frames it (openbox), as
# the placement test leaves it, when the test program and openbox are there.
if command -v openbox >/dev/null; then
  cmake --build "$build" -j3 --target gui_placement_tests >/dev/null 2>&1 || true
fi
if command -v openbox >/dev/null && [ -x "$build/gui/gui_placement_tests" ]; then
  asan="${ASAN_OPTIONS:-}"
  asan="${asan//strict_string_checks=1/strict_string_checks=0}"
  ASAN_OPTIONS="$asan:detect_leaks=0" QV_PLACEMENT_SHOTS="$out" timeout 300 \
    "$build/gui/gui_placement_tests" EveryFormReopensWhereItWasLeft >"$work/placement.log" 2>&1 \
    || die "the placement test failed: $(tail -n 20 "$work/placement.log")"
  echo "forms opened again under openbox saved in $out:"
  ls -1 "$out"/reabierta-openbox-*.png
fi
