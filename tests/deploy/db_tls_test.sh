#!/usr/bin/env bash
# The server and kez-admin reach a database that accepts its user only over
# TLS when DB_TLS_CA names the CA of the database's certificate, and refuse to
# go on (never falling back to the clear) without it or with the wrong CA.
# Starts a MariaDB of its own with a certificate made here.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=${KEZ_SERVER_BINARY:?KEZ_SERVER_BINARY}
admin=$(dirname "$server")/kez-admin
tmp=$(mktemp -d /tmp/kez-db-tls.XXXXXX)
fail() { echo "FAIL: $*" >&2; exit 1; }
cleanup() {
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null
  "$root/scripts/db" stop "$tmp/db" >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A CA, and the database's certificate for 127.0.0.1 signed by it; a second
# CA that signed nothing.
cd "$tmp"
for ca in ca other; do
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=kez test $ca" -keyout "$ca-key.pem" -out "$ca.pem" 2>/dev/null
done
openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout db-key.pem -out db.csr 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >san.ext
openssl x509 -req -in db.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 2 -extfile san.ext -out db.pem 2>/dev/null
chmod 644 ./*.pem

port=$((20000 + RANDOM % 30000))
"$root/scripts/db" start "$tmp/db" "$port" --ssl-ca="$tmp/ca.pem" --ssl-cert="$tmp/db.pem" --ssl-key="$tmp/db-key.pem" ||
  fail "the database with TLS did not start"
"$root/scripts/db" load "$tmp/db" kez kez tlspass
"$root/scripts/db" sql "$tmp/db" -e "ALTER USER 'kez'@'%' REQUIRE SSL; ALTER USER 'kez'@'localhost' REQUIRE SSL"

settings=(DB_HOST=127.0.0.1 DB_PORT="$port" DB_USER=kez DB_PASSWORD=tlspass DB_NAME=kez ASAN_OPTIONS=detect_leaks=0)
mkdir -p "$tmp/work/webroot/pdf" "$tmp/work/webroot/attachments_files"
ln -s "$root/templates" "$tmp/work/templates"
ln -s "$root/static" "$tmp/work/static"

# kez-admin and the server with the right CA.
env "${settings[@]}" DB_TLS_CA="$tmp/ca.pem" "$admin" migrate --status >"$tmp/admin.log" 2>&1 ||
  { cat "$tmp/admin.log" >&2; fail "kez-admin could not reach the database over TLS"; }
http_port=$((20000 + RANDOM % 30000))
(cd "$tmp/work" && exec env "${settings[@]}" DB_TLS_CA="$tmp/ca.pem" PORT="$http_port" "$server" >"$tmp/server.log" 2>&1) &
server_pid=$!
for _ in $(seq 1 100); do curl -sf "http://127.0.0.1:$http_port/api/v1/health" >/dev/null && break; sleep 0.1; done
status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$http_port/api/v1/customers") || true
[ "$status" = 200 ] || { cat "$tmp/server.log" >&2; fail "customers over TLS answered $status"; }
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=
echo "with DB_TLS_CA: kez-admin and the server reach the database (customers: 200)"

# Without TLS the account is refused; with a CA that did not sign the
# database's certificate the connection is refused. The server stops either way.
expect_refused() {  # LABEL SETTINGS...
  local label=$1; shift
  if (cd "$tmp/work" && timeout 60 env "${settings[@]}" "$@" PORT="$http_port" "$server" >"$tmp/refused.log" 2>&1); then
    fail "$label: the server started"
  fi
  grep -Eq "Failed to (connect to|ping) database" "$tmp/refused.log" || { cat "$tmp/refused.log" >&2; fail "$label: no connection error logged"; }
  echo "$label: refused ($(grep -Eo "Failed to (connect to|ping) database.*" "$tmp/refused.log" | head -1 | cut -c1-110))"
}
expect_refused "no TLS settings"
expect_refused "another CA" DB_TLS_CA="$tmp/other.pem"
echo PASS
