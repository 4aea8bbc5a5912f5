-- Sign-in. Each account names one row of users (the name that documents
-- print); the users table itself is left as it is. While no account has a
-- password, the server stays open to everyone, as before accounts existed.
CREATE TABLE IF NOT EXISTS accounts (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  username VARCHAR(64) NOT NULL,
  user_id INT NOT NULL,
  -- Argon2id in libsodium's text form (salt and cost inside); '' for none.
  password_hash VARCHAR(255) CHARACTER SET ascii COLLATE ascii_bin NOT NULL DEFAULT '',
  role ENUM('administrator','staff','read-only') NOT NULL DEFAULT 'staff',
  disabled TINYINT NOT NULL DEFAULT 0,
  created DATETIME(6) NOT NULL,
  password_changed DATETIME(6) NULL,
  UNIQUE KEY accounts_username (username),
  KEY accounts_user (user_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Browser sessions, by the SHA-256 of the cookie's token (the token itself
-- is never stored), so every server of a cluster and a restarted one know them.
CREATE TABLE IF NOT EXISTS account_sessions (
  token_hash CHAR(64) CHARACTER SET ascii COLLATE ascii_bin NOT NULL PRIMARY KEY,
  account_id INT NOT NULL,
  created DATETIME(6) NOT NULL,
  last_seen DATETIME(6) NOT NULL,
  KEY account_sessions_account (account_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- API tokens for other programs, by the SHA-256 of the token.
CREATE TABLE IF NOT EXISTS api_tokens (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  account_id INT NOT NULL,
  name VARCHAR(100) NOT NULL,
  role ENUM('administrator','staff','read-only') NOT NULL DEFAULT 'read-only',
  token_hash CHAR(64) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  created DATETIME(6) NOT NULL,
  last_used DATETIME(6) NULL,
  revoked DATETIME(6) NULL,
  UNIQUE KEY api_tokens_hash (token_hash),
  KEY api_tokens_account (account_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Failed sign-ins of the last while, by the name tried and the address it
-- came from: repeated failures are slowed down on every server alike.
CREATE TABLE IF NOT EXISTS sign_in_failures (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  username VARCHAR(64) NOT NULL,
  address VARCHAR(64) NOT NULL,
  at DATETIME(6) NOT NULL,
  KEY sign_in_failures_name (username, at),
  KEY sign_in_failures_address (address, at)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

INSERT IGNORE INTO schema_migrations (version, name, applied_at) VALUES (5, 'accounts', UTC_TIMESTAMP(6));
