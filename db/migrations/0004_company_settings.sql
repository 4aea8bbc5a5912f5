-- The company's own details as its papers and e-mails show them, and the
-- mail relay documents are sent through: one row each (id 1), written by the
-- settings page. Until the page first saves, the server works from its
-- defaults (the GST rate from GST_RATE), so a new installation needs no row.
CREATE TABLE IF NOT EXISTS company_settings (
  id TINYINT NOT NULL PRIMARY KEY,
  name VARCHAR(255) NOT NULL,
  abn VARCHAR(32) NOT NULL DEFAULT '',
  street_address TEXT NOT NULL,
  postal_address TEXT NOT NULL,
  phone VARCHAR(64) NOT NULL DEFAULT '',
  email VARCHAR(255) NOT NULL DEFAULT '',
  website VARCHAR(255) NOT NULL DEFAULT '',
  bank_name VARCHAR(255) NOT NULL DEFAULT '',
  bank_account_name VARCHAR(255) NOT NULL DEFAULT '',
  bank_bsb VARCHAR(16) NOT NULL DEFAULT '',
  bank_account_number VARCHAR(32) NOT NULL DEFAULT '',
  payment_terms_days INT NOT NULL DEFAULT 30,
  quote_validity_days INT NOT NULL DEFAULT 30,
  -- Percent in hundredths: 1000 is 10.00 %.
  gst_rate_hundredths INT NOT NULL DEFAULT 1000,
  updated_at DATETIME(6) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The relay's password is kept sealed (base64 of nonce and ciphertext) under
-- a key that lives outside the database; empty when none is stored.
CREATE TABLE IF NOT EXISTS mail_relay (
  id TINYINT NOT NULL PRIMARY KEY,
  host VARCHAR(255) NOT NULL DEFAULT '',
  port INT NOT NULL DEFAULT 587,
  security VARCHAR(16) NOT NULL DEFAULT 'starttls',
  user_name VARCHAR(255) NOT NULL DEFAULT '',
  sealed_password VARCHAR(1024) NOT NULL DEFAULT '',
  from_address VARCHAR(255) NOT NULL DEFAULT '',
  updated_at DATETIME(6) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Each time a document was sent by e-mail: when, by whom, to whom and with
-- which subject, newest last. The document's page lists them.
CREATE TABLE IF NOT EXISTS document_sendings (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  document_id INT NOT NULL,
  sent_at DATETIME(6) NOT NULL,
  user_id INT NOT NULL,
  to_addresses TEXT NOT NULL,
  cc_addresses TEXT NOT NULL,
  subject VARCHAR(1000) NOT NULL,
  KEY document_sendings_document (document_id, sent_at)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

INSERT IGNORE INTO schema_migrations (version, name, applied_at) VALUES (4, 'company_settings', UTC_TIMESTAMP(6));
