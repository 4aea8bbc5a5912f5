#!/usr/bin/env bash
# scripts/backup and scripts/restore against a real server and database:
#  1. a backup taken while the server takes creates and uploads succeeds, and
#     its restore holds every acknowledged customer and every attachment's
#     whole file (no upload in progress slips in half written);
#  2. a backup of a quiet office restores, into a database that does not exist
#     and an empty state directory, to the same rows of every table and the
#     same bytes of every file;
#  3. backups are readable by their owner only, and retention keeps the newest.
# Needs KEZ_SERVER_BINARY and the KEZ_TEST_DB_* settings of scripts/test.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=${KEZ_SERVER_BINARY:?KEZ_SERVER_BINARY}
: "${KEZ_TEST_DB_PORT:?run through scripts/test or set KEZ_TEST_DB_*}"
tmp=$(mktemp -d /tmp/kez-backup-test.XXXXXX)
src_db="kez_bk_src_$$"
r1_db="kez_bk_one_$$"
r2_db="kez_bk_two_$$"

fail() { echo "FAIL: $*" >&2; exit 1; }
export MYSQL_PWD=${KEZ_TEST_DB_PASSWORD:-}
db() { mariadb --no-defaults -h "${KEZ_TEST_DB_HOST:-127.0.0.1}" -P "$KEZ_TEST_DB_PORT" -u "$KEZ_TEST_DB_USER" -N -B "$@"; }
cleanup() {
  [ -n "${writer_pid:-}" ] && kill "$writer_pid" 2>/dev/null
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
  db -e "DROP DATABASE IF EXISTS $src_db; DROP DATABASE IF EXISTS $r1_db; DROP DATABASE IF EXISTS $r2_db" || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# The office: every migration, the reference data and the demo office.
db -e "CREATE DATABASE $src_db CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"
cat "$root"/db/migrations/[0-9][0-9][0-9][0-9]_*.sql "$root/db/reference.sql" "$root/db/demo.sql" | db "$src_db"

# The server in a working directory whose webroot is the state directory.
state="$tmp/state"
mkdir -p "$state/pdf" "$state/attachments_files" "$tmp/work"
cp "$root"/db/demo-files/*.pdf "$state/attachments_files/"  # the demo office's attachments
ln -s "$root/templates" "$tmp/work/templates"
ln -s "$root/static" "$tmp/work/static"
ln -s "$state" "$tmp/work/webroot"
port=$((20000 + RANDOM % 30000))
(cd "$tmp/work" && exec env DB_HOST="${KEZ_TEST_DB_HOST:-127.0.0.1}" DB_PORT="$KEZ_TEST_DB_PORT" \
  DB_USER="$KEZ_TEST_DB_USER" DB_PASSWORD="${KEZ_TEST_DB_PASSWORD:-}" DB_NAME="$src_db" PORT="$port" \
  ASAN_OPTIONS=detect_leaks=0 "$server" >"$tmp/server.log" 2>&1) &
server_pid=$!
base="http://127.0.0.1:$port"
for _ in $(seq 1 200); do curl -sf "$base/api/v1/health" >/dev/null && break; sleep 0.1; done
curl -sf "$base/api/v1/health" >/dev/null || { cat "$tmp/server.log" >&2; fail "the server did not start"; }

# A generated PDF, so the backup has one of each kind of stored file.
quote=$(db "$src_db" -e "SELECT id FROM documents WHERE type = 'quote' ORDER BY id LIMIT 1")
curl -sf -o /dev/null "$base/documents/pdf/$quote" || fail "the quote's PDF was not made"

# Writers: customers and uploads (a 300 KB file sent slowly, so some are in
# flight whenever the backup runs). Acknowledged creates are listed.
head -c 300000 /dev/urandom >"$tmp/upload.bin"
writer() {
  local i=0
  while :; do
    i=$((i + 1))
    if curl -sf -o /dev/null -H 'Content-Type: application/json' \
      -d "{\"name\":\"Backup customer $i\",\"country_id\":1}" "$base/api/v1/customers"; then
      echo "Backup customer $i" >>"$tmp/acknowledged"
    fi
    curl -sf -o /dev/null --limit-rate 400k -F principle_id=1 -F "name=Upload $i" \
      -F "file=@$tmp/upload.bin;filename=scan-$i.bin" "$base/api/v1/attachments" || true
  done
}
: >"$tmp/acknowledged"
writer &
writer_pid=$!
sleep 2

run_backup() {
  env KEZ_ENV_FILE=/dev/null DB_HOST="${KEZ_TEST_DB_HOST:-127.0.0.1}" DB_PORT="$KEZ_TEST_DB_PORT" \
    DB_USER="$KEZ_TEST_DB_USER" DB_PASSWORD="${KEZ_TEST_DB_PASSWORD:-}" DB_NAME="$src_db" \
    KEZ_STATE_DIR="$state" KEZ_BACKUP_DIR="$tmp/backups" KEZ_BACKUP_KEEP=1 "$root/scripts/backup" | tail -1
}
printf '[client]\nhost=%s\nport=%s\nuser=%s\npassword="%s"\n' "${KEZ_TEST_DB_HOST:-127.0.0.1}" \
  "$KEZ_TEST_DB_PORT" "$KEZ_TEST_DB_USER" "${KEZ_TEST_DB_PASSWORD:-}" >"$tmp/admin.cnf"
run_restore() {  # BACKUP DATABASE STATE_DIR
  env KEZ_ENV_FILE=/dev/null DB_HOST="${KEZ_TEST_DB_HOST:-127.0.0.1}" DB_PORT="$KEZ_TEST_DB_PORT" \
    DB_USER="$KEZ_TEST_DB_USER" DB_NAME="$2" KEZ_STATE_DIR="$3" KEZ_DB_ADMIN_OPTIONS="$tmp/admin.cnf" \
    "$root/scripts/restore" --yes "$1"
}

# 1. Under load.
acknowledged_before=$(wc -l <"$tmp/acknowledged")
one=$(run_backup) || fail "the backup under load failed"
sleep 1
kill "$writer_pid"; wait "$writer_pid" 2>/dev/null || true; writer_pid=
[ "$acknowledged_before" -gt 0 ] || fail "the writers acknowledged nothing before the backup"
run_restore "$one" "$r1_db" "$tmp/restored-one" >/dev/null || fail "the restore of the backup under load failed"
head -n "$acknowledged_before" "$tmp/acknowledged" | while IFS= read -r name; do
  [ "$(db "$r1_db" -e "SELECT COUNT(*) FROM customers WHERE name = '$name'")" = 1 ] ||
    fail "acknowledged before the backup but not restored: $name"
done
uploads=0
while IFS=$'\t' read -r file size; do
  uploads=$((uploads + 1))
  [ -f "$tmp/restored-one/attachments_files/$file" ] || fail "attachment row without its file after restore: $file"
  [ "$(stat -c %s "$tmp/restored-one/attachments_files/$file")" = "$size" ] ||
    fail "attachment $file restored with another size than its row's $size"
done < <(db "$r1_db" -e "SELECT file, size FROM attachments")
[ "$uploads" -gt 0 ] || fail "no upload was finished before the backup"
[ -f "$tmp/restored-one/pdf/$(db "$r1_db" -e "SELECT file_name FROM pdf_files WHERE document_id = $quote")" ] ||
  fail "the quote's PDF was not restored"
echo "under load: $acknowledged_before customers acknowledged before the backup, $uploads uploads, all restored"

# 2. Quiet: every table's rows and every file's bytes, into a database that is gone.
two=$(run_backup) || fail "the quiet backup failed"
run_restore "$two" "$r2_db" "$tmp/restored-two" >/dev/null || fail "the restore into a missing database failed"
tables=$(db "$src_db" -e "SELECT table_name FROM information_schema.tables WHERE table_schema = '$src_db' ORDER BY 1")
for t in $tables; do
  a=$(db -e "CHECKSUM TABLE $src_db.\`$t\` EXTENDED" | cut -f2)
  b=$(db -e "CHECKSUM TABLE $r2_db.\`$t\` EXTENDED" | cut -f2)
  [ "$a" = "$b" ] || fail "table $t differs after the restore ($a against $b)"
done
(cd "$tmp/restored-two" && sha256sum --quiet -c "$two/files.sha256") || fail "restored files differ"
cmp <(cd "$state" && find pdf attachments_files -type f ! -name '.*' | sort) \
  <(cd "$tmp/restored-two" && find pdf attachments_files -type f | sort) >/dev/null ||
  fail "the restored state directory does not hold the same files"
echo "quiet: $(echo "$tables" | wc -w) tables and $(grep '^files=' "$two/manifest" | cut -d= -f2) files identical"

# 3. Modes and retention.
[ "$(stat -c %a "$tmp/backups")" = 700 ] || fail "the backup folder is not 0700"
for f in "$two"/*; do [ "$(stat -c %a "$f")" = 600 ] || fail "$f is not 0600"; done
[ "$(find "$tmp/backups" -mindepth 1 -maxdepth 1 | wc -l)" = 1 ] || fail "retention kept more than KEZ_BACKUP_KEEP=1"
echo "PASS"
