# Sourced by scripts/backup and scripts/restore: reads the server's database
# settings (the environment wins over KEZ_ENV_FILE, default /etc/kez/kez.env)
# and writes them as a mariadb client options file, mode 0600, so that no
# password shows in the process list.
#   kez_db_client_options FILE    writes the options of the server's account
kez_read_db_settings() {
  local env_file=${KEZ_ENV_FILE:-/etc/kez/kez.env} line name value
  if [ -r "$env_file" ]; then
    # The settings file's lines as the server reads them: NAME=value, an
    # optional "export ", a value in single or double quotes (the double
    # quoted one with backslash escapes), a bare value up to " #".
    while IFS= read -r line || [ -n "$line" ]; do
      line=${line#"${line%%[![:space:]]*}"}
      line=${line#export }
      case "$line" in DB_*=*) ;; *) continue ;; esac
      name=${line%%=*}
      name=${name%"${name##*[![:space:]]}"}
      value=${line#*=}
      value=${value#"${value%%[![:space:]]*}"}
      case "$value" in
      \'*) value=${value#\'}; value=${value%%\'*} ;;
      \"*) value=$(printf '%s' "${value#\"}" | sed -E 's/^(([^"\\]|\\.)*)".*/\1/; s/\\(.)/\1/g') ;;
      *) value=${value%% #*}; value=${value%"${value##*[![:space:]]}"} ;;
      esac
      case "$name" in *[!A-Z0-9_]*) continue ;; esac
      if [ -z "${!name:-}" ]; then export "$name=$value"; fi
    done <"$env_file"
  fi
  DB_NAME=${DB_NAME:-kez}
}

kez_db_client_options() {
  (
    umask 077
    {
      echo "[client]"
      echo "host=${DB_HOST:-127.0.0.1}"
      echo "port=${DB_PORT:-3306}"
      [ -n "${DB_USER:-}" ] && echo "user=$DB_USER"
      [ -n "${DB_PASSWORD:-}" ] && printf 'password="%s"\n' "$(printf '%s' "$DB_PASSWORD" | sed 's/\\/\\\\/g; s/"/\\"/g')"
      [ -n "${DB_SOCKET:-}" ] && printf 'socket=%s\nprotocol=socket\n' "$DB_SOCKET"
      [ -n "${DB_TLS_CA:-}" ] && echo "ssl-ca=$DB_TLS_CA"
      [ -n "${DB_TLS_CERT:-}" ] && echo "ssl-cert=$DB_TLS_CERT"
      [ -n "${DB_TLS_KEY:-}" ] && echo "ssl-key=$DB_TLS_KEY"
      [ "${DB_TLS_VERIFY:-}" = 1 ] && echo "ssl-verify-server-cert"
      :
    } >"$1"
  )
}
