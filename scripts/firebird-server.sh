#!/usr/bin/env bash
# Starts, stops and reports a private Firebird 3 server for the tests that
# need the server form of a connection ("127.0.0.1/3050:/path").
#
#   scripts/firebird-server.sh start | stop | status
#
# The server listens on 127.0.0.1 only, at the port of section [firebird],
# key "port" (3050 when absent) of scripts/test-settings.ini; its SYSDBA
# password is that section's "sysdba_password", set by this script on a
# private copy of the security database at every start. Nothing of the
# system's Firebird installation is changed: the server runs as the firebird
# user from a private root folder (QV_FB_STATE_DIR, by default
# /tmp/qv-firebird-server-<port>) that holds its configuration (the system's
# firebird.conf included, then the port, the address and its own security
# database), its security database and its lock folder, so it never shares
# lock files with an embedded engine run by another user, and servers of
# other ports and folders (the tests', the demo's, a benchmark's) run beside
# it. No init system is needed: the guard (fbguard) is started directly and
# stopped through the server's pid.
#
# Environment: QV_TEST_SETTINGS names another settings file; QV_FB_STATE_DIR
# another state folder. start and stop need root (or the firebird user).
# A start that finds the server of its state folder running checks that it
# takes the settings file's password, and refuses, saying what to do, when
# it does not (a server started for another settings file).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
settings="${QV_TEST_SETTINGS:-$here/test-settings.ini}"
fb_user=firebird
guard=/usr/sbin/fbguard
server=/usr/sbin/firebird
sysconf=/etc/firebird/3.0
system_secdb=/var/lib/firebird/3.0/system/security3.fdb

die() { echo "firebird-server: $*" >&2; exit 1; }

# ini_value SECTION KEY: the value of KEY in [SECTION] of the settings file.
ini_value() {
  [ -f "$settings" ] || return 0
  awk -F= -v s="[$1]" -v k="$2" '
    { sub(/\r$/, "") }
    /^[ \t]*\[/ { line = $0; gsub(/[ \t]/, "", line); in_s = (line == s); next }
    in_s && $1 ~ "^[ \t]*" k "[ \t]*$" {
      v = substr($0, index($0, "=") + 1); sub(/^[ \t]+/, "", v); sub(/[ \t]+$/, "", v); print v; exit
    }' "$settings"
}

port="$(ini_value firebird port)"
port="${port:-3050}"
[[ "$port" =~ ^[0-9]+$ ]] && ((port >= 1 && port <= 65535)) || die "invalid port '$port' in $settings"
state="${QV_FB_STATE_DIR:-/tmp/qv-firebird-server-$port}"
pidfile="$state/firebird.pid"

# The folder of the installation's message file, plugins and character sets.
fb_root() {
  local d
  for d in /usr/lib/*/firebird/3.0 /usr/lib/firebird/3.0 /opt/firebird; do
    if [ -f "$d/firebird.msg" ]; then echo "$d"; return 0; fi
  done
  return 1
}

# Runs a command as the firebird user.
as_fb() {
  if [ "$(id -un)" = "$fb_user" ]; then
    "$@"
  elif command -v runuser >/dev/null; then
    runuser -u "$fb_user" -- "$@"
  elif command -v setpriv >/dev/null; then
    setpriv --reuid="$fb_user" --regid="$fb_user" --init-groups -- "$@"
  else
    die "neither runuser nor setpriv is available to run as $fb_user"
  fi
}

port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

# A process that runs (a zombie, waiting for a parent to reap it, does not).
alive() {
  [ -n "$1" ] && [ -r "/proc/$1/stat" ] && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != "Z" ]
}

# The pid of our server process, when it runs.
server_pid() {
  local pid
  [ -f "$pidfile" ] || return 1
  pid="$(tr -dc '0-9' <"$pidfile")"
  [ -n "$pid" ] && alive "$pid" || return 1
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "firebird" ] || return 1
  echo "$pid"
}

check_privileges() {
  [ "$(id -u)" -eq 0 ] || [ "$(id -un)" = "$fb_user" ] || die "run as root (or as $fb_user)"
  getent passwd "$fb_user" >/dev/null || die "no '$fb_user' user: is firebird3.0-server installed?"
  [ -x "$guard" ] && [ -x "$server" ] || die "$guard or $server missing: install firebird3.0-server"
}

prepare_state() {
  local root
  root="$(fb_root)" || die "Firebird 3 installation not found"
  [ -r "$system_secdb" ] || die "security database $system_secdb not readable"
  rm -rf "$state"
  mkdir -p "$state/lock"
  cat >"$state/firebird.conf" <<EOF
# Private test server (scripts/firebird-server.sh): the system settings, then ours.
include $sysconf/firebird.conf
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
AuthServer = Srp
UserManager = Srp
# Its own security database: the machine's is held by any other server.
SecurityDatabase = $state/security3.fdb
EOF
  cat >"$state/databases.conf" <<EOF
security.db = $state/security3.fdb
{
	RemoteAccess = false
}
EOF
  echo "include $sysconf/plugins.conf" >"$state/plugins.conf"
  ln -s "$root/firebird.msg" "$state/firebird.msg"
  ln -s "$root/intl" "$state/intl"
  ln -s "$root/plugins" "$state/plugins"
  [ -e "$sysconf/fbtrace.conf" ] && ln -s "$sysconf/fbtrace.conf" "$state/fbtrace.conf"
  cp "$system_secdb" "$state/security3.fdb"
  if [ "$(id -u)" -eq 0 ]; then chown -R "$fb_user:$fb_user" "$state"; fi
  chmod 0770 "$state"
}

set_password() {
  local password escaped
  password="$(ini_value firebird sysdba_password)"
  [ -n "$password" ] || die "no sysdba_password in section [firebird] of $settings"
  escaped="${password//\'/\'\'}"
  # Through stdin, so the password shows in no command line. The embedded
  # engine of isql reads the private configuration (FIREBIRD), so it opens
  # the private security database, never the machine's.
  printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "$escaped" |
    as_fb env FIREBIRD="$state" FIREBIRD_LOCK="$state/lock" \
      isql-fb -q -b -user SYSDBA "$state/security3.fdb" >/dev/null ||
    die "could not set the SYSDBA password in $state/security3.fdb"
}

# Whether the running server takes the SYSDBA password of the settings file
# on its port (through the environment, so that it shows in no command line).
password_works() {
  local password
  password="$(ini_value firebird sysdba_password)"
  [ -n "$password" ] || return 1
  ISC_USER=SYSDBA ISC_PASSWORD="$password" timeout 20 fbsvcmgr "127.0.0.1/$port:service_mgr" info_server_version \
    >/dev/null 2>&1
}

start() {
  check_privileges
  if pid="$(server_pid)"; then
    # A server of this state folder started for another settings file (such
    # as another demo folder's) has another password: reusing it would leave
    # every login of the caller refused.
    password_works || die "a server already runs (pid $pid) from $state, and it does not take the SYSDBA password of $settings on 127.0.0.1/$port: it was started for another settings file. Stop it first with
  QV_FB_STATE_DIR=$state $0 stop
or give this one another port (section [firebird], key port, of $settings) and state folder (QV_FB_STATE_DIR)."
    echo "firebird-server: already running (pid $pid) on 127.0.0.1/$port"
    return 0
  fi
  port_answers && die "port $port on 127.0.0.1 is taken by another program"
  prepare_state
  set_password
  as_fb env FIREBIRD="$state" FIREBIRD_LOCK="$state/lock" \
    "$guard" -daemon -forever -pidfile "$pidfile" >/dev/null 2>&1 || die "fbguard did not start"
  local i
  for ((i = 0; i < 300; ++i)); do
    if port_answers && server_pid >/dev/null; then
      echo "firebird-server: listening on 127.0.0.1/$port (state in $state)"
      return 0
    fi
    sleep 0.1
  done
  stop >/dev/null 2>&1 || true
  die "the server did not answer on 127.0.0.1/$port within 30 seconds (see /var/log/firebird/firebird.log)"
}

stop() {
  local pid gpid="" i
  if ! pid="$(server_pid)"; then
    echo "firebird-server: not running"
    return 0
  fi
  check_privileges
  local ppid
  ppid="$(awk '{print $4}' "/proc/$pid/stat" 2>/dev/null || true)"
  if alive "$ppid" && [ "$(cat "/proc/$ppid/comm" 2>/dev/null)" = "fbguard" ]; then gpid="$ppid"; fi
  # A server that ends normally ends its guard too.
  kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < 150; ++i)); do
    alive "$pid" || alive "$gpid" || break
    sleep 0.1
  done
  if alive "$gpid"; then kill -TERM "$gpid" 2>/dev/null || true; sleep 0.5; fi
  if alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  if alive "$gpid"; then kill -KILL "$gpid" 2>/dev/null || true; fi
  rm -f "$pidfile"
  echo "firebird-server: stopped"
}

status() {
  local pid
  if pid="$(server_pid)" && port_answers; then
    echo "firebird-server: running (pid $pid) on 127.0.0.1/$port"
    return 0
  fi
  echo "firebird-server: not running"
  return 3
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
