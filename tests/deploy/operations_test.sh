#!/usr/bin/env bash
# What an administrator watches, against the real server: the access log
# (a line per request, none forged by a request's text), priorities that
# journald reads, /api/v1/ready through a database outage (with a line when
# it starts and when it ends), and /metrics (valid for promtool, counters
# that move, closed to other machines and proxies unless METRICS_TOKEN).
# The database is reached through a forwarder this test stops and restarts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=${KEZ_SERVER_BINARY:?KEZ_SERVER_BINARY}
: "${KEZ_TEST_DB_PORT:?run through scripts/test or set KEZ_TEST_DB_*}"
tmp=$(mktemp -d /tmp/kez-operations.XXXXXX)
db_name="kez_ops_$$"
fail() { echo "FAIL: $*" >&2; [ -f "$tmp/server.log" ] && tail -20 "$tmp/server.log" >&2; exit 1; }
export MYSQL_PWD=${KEZ_TEST_DB_PASSWORD:-}
db() { mariadb --no-defaults -h "${KEZ_TEST_DB_HOST:-127.0.0.1}" -P "$KEZ_TEST_DB_PORT" -u "$KEZ_TEST_DB_USER" -N -B "$@"; }
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  db -e "DROP DATABASE IF EXISTS $db_name" || true
  rm -rf "$tmp"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

db -e "CREATE DATABASE $db_name CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"
cat "$root"/db/migrations/[0-9][0-9][0-9][0-9]_*.sql "$root/db/reference.sql" | db "$db_name"

# The forwarder: every connection to $proxy_port is joined to the database.
proxy_port=$(free_port)
cat >"$tmp/forward.py" <<'PY'
import asyncio, sys
listen, target = int(sys.argv[1]), int(sys.argv[2])
async def pipe(r, w):
    try:
        while data := await r.read(65536):
            w.write(data)
            await w.drain()
    except Exception:
        pass
    finally:
        w.close()
async def join(cr, cw):
    try:
        sr, sw = await asyncio.open_connection(sys.argv[3], target)
    except Exception:
        cw.close()
        return
    await asyncio.gather(pipe(cr, sw), pipe(sr, cw))
async def main():
    srv = await asyncio.start_server(join, "127.0.0.1", listen, reuse_address=True)
    async with srv:
        await srv.serve_forever()
asyncio.run(main())
PY
start_proxy() {
  python3 "$tmp/forward.py" "$proxy_port" "$KEZ_TEST_DB_PORT" "${KEZ_TEST_DB_HOST:-127.0.0.1}" &
  proxy_pid=$!
  pids+=("$proxy_pid")
  for _ in $(seq 1 50); do (exec 3<>"/dev/tcp/127.0.0.1/$proxy_port") 2>/dev/null && return; sleep 0.1; done
  fail "the forwarder did not start"
}
start_proxy

mkdir -p "$tmp/work/webroot/pdf" "$tmp/work/webroot/attachments_files"
ln -s "$root/templates" "$tmp/work/templates"
ln -s "$root/static" "$tmp/work/static"
start_server() {  # LOG EXTRA-SETTINGS...
  local log=$1; shift
  port=$(free_port)
  : >"$log"
  (cd "$tmp/work" && exec env -u JOURNAL_STREAM DB_HOST=127.0.0.1 DB_PORT="$proxy_port" DB_USER="$KEZ_TEST_DB_USER" \
    DB_PASSWORD="${KEZ_TEST_DB_PASSWORD:-}" DB_NAME="$db_name" PORT="$port" DB_READ_TIMEOUT=5 \
    ASAN_OPTIONS=detect_leaks=0 "$@" "$server" 2>>"$log") &
  server_pid=$!
  pids+=("$server_pid")
  base="http://127.0.0.1:$port"
  for _ in $(seq 1 200); do curl -sf "$base/api/v1/health" >/dev/null && return; sleep 0.1; done
  fail "the server did not start"
}
start_server "$tmp/server.log"
code() { curl -s -o /dev/null -w '%{http_code}' "$@"; }

# Access log: one line per request, with route and status; a 404 too.
[ "$(code "$base/api/v1/customers?page=1")" = 200 ] || fail "customers did not answer"
[ "$(code "$base/no/such/page")" = 404 ] || fail "a missing page did not get 404"
grep -Eq 'access [0-9]+ GET /api/v1/customers 200 [0-9]+B [0-9.]+ms route=/api/v1/customers' "$tmp/server.log" ||
  fail "no access line for the customers list"
grep -Eq 'access [0-9]+ GET /no/such/page 404 ' "$tmp/server.log" || fail "no access line for the 404"
grep -q 'page=1' "$tmp/server.log" && fail "the access log shows a query's values"
# A request whose path carries a line feed cannot forge a line of its own.
curl -s -o /dev/null "$base/x%0a2026/01/01%2000:00:00%20Server%20stopped" || true
grep -q '^2026/01/01 00:00:00 Server stopped' "$tmp/server.log" && fail "a request forged a log line"
grep -q 'x\\n2026/01/01 00:00:00 Server stopped' "$tmp/server.log" || fail "the forged text is not escaped in the access line"
echo "access log: one line per request, route and status, query values left out, line feeds escaped"

# Readiness and metrics while the database answers.
[ "$(curl -s "$base/api/v1/ready")" = '{"status":"ready"}' ] || fail "ready did not answer ready"
curl -s "$base/metrics" >"$tmp/metrics1" || fail "metrics did not answer"
promtool check metrics <"$tmp/metrics1" >"$tmp/promtool.log" 2>&1 || { cat "$tmp/promtool.log" >&2; fail "promtool rejects /metrics"; }
count() { grep -E "^kez_http_requests_total\\{.*route=\"/api/v1/customers\".*status=\"200\"" "$1" | awk '{print $2}'; }
before=$(count "$tmp/metrics1")
curl -s -o /dev/null "$base/api/v1/customers"
curl -s "$base/metrics" >"$tmp/metrics2"
after=$(count "$tmp/metrics2")
[ "$(awk -v a="$after" -v b="$before" 'BEGIN { print a - b }')" = 1 ] || fail "the customers counter moved from $before to $after, not by one"
for family in kez_http_request_duration_seconds_bucket kez_http_connections_open kez_db_pool_connections \
  kez_db_pool_waiting kez_db_statement_errors_total kez_upload_bytes_total kez_db_reachable; do
  grep -q "^$family" "$tmp/metrics2" || fail "/metrics lacks $family"
done
[ "$(code -H 'X-Forwarded-For: 203.0.113.9' "$base/metrics")" = 403 ] || fail "/metrics is open to a proxied client"
echo "metrics: promtool accepts them, the request counter moved by one, closed to proxied clients"

# An outage: ready says 503 with the cause, the log says when it began and ended.
kill "$proxy_pid"; wait "$proxy_pid" 2>/dev/null || true
ready=
for _ in $(seq 1 30); do
  ready=$(code "$base/api/v1/ready")
  [ "$ready" = 503 ] && break
  sleep 0.5
done
[ "$ready" = 503 ] || fail "ready answered $ready during the outage"
[ "$(code "$base/api/v1/health")" = 200 ] || fail "health did not stay 200"
list=$(code "$base/api/v1/customers")
[ "${list:0:1}" = 5 ] || fail "the customers list answered $list during the outage"
grep -q 'Database unreachable: ' "$tmp/server.log" || fail "no line when the database went away"
grep -Eq 'access [0-9]+ GET /api/v1/customers 5[0-9][0-9] .* error="' "$tmp/server.log" || fail "the 5xx's cause is not logged"
start_proxy
for _ in $(seq 1 30); do
  [ "$(code "$base/api/v1/ready")" = 200 ] && break
  sleep 0.5
done
[ "$(code "$base/api/v1/ready")" = 200 ] || fail "ready did not come back"
grep -q 'Database reachable again after ' "$tmp/server.log" || fail "no line when the database came back"
echo "outage: ready 503 and back to 200, health stayed 200, both ends of the outage logged"
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true

# Under the journal: each line starts with its priority, which journald reads.
log2="$tmp/journal.log"
: >"$log2"
start_server "$log2" JOURNAL_STREAM="$(stat -c '%d:%i' "$log2")" METRICS_TOKEN=s3cret-token
curl -s -o /dev/null "$base/no/such/page"
grep -Eq '^<6>[0-9/]+ [0-9:]+ access [0-9]+ GET /no/such/page 404' "$log2" || fail "no <6> prefix under the journal"
[ "$(code "$base/metrics")" = 403 ] || fail "/metrics without the token answered"
[ "$(code -H 'Authorization: Bearer s3cret-token' "$base/metrics")" = 200 ] || fail "/metrics with the token refused"
grep -q 's3cret-token' "$log2" && fail "the metrics token was logged"
echo "journal: lines carry <N> priorities; METRICS_TOKEN guards /metrics"
echo PASS
