#!/usr/bin/env bash
# The configuration files the operations guide tells an administrator to
# install are accepted by the programs that read them: HAProxy's (haproxy -c),
# nginx's (nginx -t, with a throwaway certificate), and the systemd units and
# tmpfiles.d file that `cmake --install` writes (systemd-analyze verify).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d /tmp/kez-snippets.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

haproxy -c -q -f "$root/deploy/haproxy-galera.cfg" || fail "haproxy rejects deploy/haproxy-galera.cfg"
echo "haproxy -c: deploy/haproxy-galera.cfg is valid"

# nginx: the site file inside a minimal main file, with the certificate and
# password file paths pointed at throwaway ones.
openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=office.example.com -days 1 \
  -keyout "$tmp/key.pem" -out "$tmp/cert.pem" 2>/dev/null
: >"$tmp/htpasswd"
sed -e "s|/etc/letsencrypt/live/office.example.com/fullchain.pem|$tmp/cert.pem|" \
  -e "s|/etc/letsencrypt/live/office.example.com/privkey.pem|$tmp/key.pem|" \
  -e "s|/etc/nginx/kez.htpasswd|$tmp/htpasswd|" "$root/deploy/nginx-kez.conf" >"$tmp/site.conf"
grep -q 'proxy_set_header Host \$http_host;' "$tmp/site.conf" || fail "nginx must pass the Host with its port (\$http_host)"
cat >"$tmp/nginx.conf" <<CONF
pid $tmp/nginx.pid;
error_log $tmp/error.log;
events {}
http {
  access_log off;
  client_body_temp_path $tmp/body;
  proxy_temp_path $tmp/proxy;
  include $tmp/site.conf;
}
CONF
nginx -t -q -p "$tmp" -c "$tmp/nginx.conf" || fail "nginx rejects deploy/nginx-kez.conf"
echo "nginx -t: deploy/nginx-kez.conf is valid"

# The installed units, as cmake --install writes them. The prefix is a
# folder of ours so that the programs the units start exist where they say.
build=${KEZ_BUILD_DIR:-$root/build-test}
prefix="$tmp/usr"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
units="$prefix/lib/systemd/system"
for u in kez.service kez.socket kez-backup.service kez-backup.timer; do [ -f "$units/$u" ] || fail "$u is not installed"; done
grep -q '^StateDirectory=kez kez/pdf kez/attachments_files$' "$units/kez.service" || fail "kez.service lacks its StateDirectory"
grep -q '^d /var/lib/kez/pdf 0750 kez kez -$' "$prefix/lib/tmpfiles.d/kez.conf" || fail "tmpfiles.d/kez.conf lacks the pdf folder"
grep -q "^ExecStart=$prefix/libexec/kez/backup\$" "$units/kez-backup.service" || fail "kez-backup.service runs the wrong program"
for f in backup restore galera-check; do [ -x "$prefix/libexec/kez/$f" ] || fail "libexec/kez/$f is not installed"; done
if command -v systemd-analyze >/dev/null && [ -f /lib/systemd/system/sysinit.target ]; then
  SYSTEMD_LOG_LEVEL=err systemd-analyze verify --man=no "$units/kez.service" "$units/kez.socket" "$units/kez-backup.service" \
    "$units/kez-backup.timer" 2>"$tmp/verify.log" || { cat "$tmp/verify.log" >&2; fail "systemd-analyze verify rejects the units"; }
  echo "systemd-analyze verify: kez.service, kez.socket, kez-backup.service, kez-backup.timer"
fi
echo PASS
