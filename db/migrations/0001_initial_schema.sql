-- The tables as the first release of the series had them, and the table that
-- records which migrations a database has taken. Every CREATE says IF NOT
-- EXISTS, so a database made before the series began (by the schema file of
-- an earlier release, with or without the two category tables) takes this
-- file safely: what it has is kept, what it lacks is added.
--
-- Every table: utf8mb4 with a case-insensitive collation, so searches and
-- name orderings ignore letter case. Decimal texts are DECIMAL so that their
-- ordering and maxima are numeric. Date-times keep microseconds.
-- The server must accept the zero date ('0000-00-00'): the application
-- stores "no date" that way, so sql_mode must not hold NO_ZERO_DATE or
-- NO_ZERO_IN_DATE. Connections run with time_zone '+00:00'.
-- No foreign keys: joins are outer joins and deletes of referenced rows are
-- allowed; readers see the names of missing rows as NULL.

SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS customers (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(255) NOT NULL,
  trading_name VARCHAR(255) NOT NULL DEFAULT '',
  abn VARCHAR(64) NULL,
  created DATETIME(6) NOT NULL,
  notes TEXT NOT NULL,
  discount_pricing_policies TEXT NOT NULL,
  payment_terms VARCHAR(255) NOT NULL DEFAULT '',
  customer_category_id INT NOT NULL DEFAULT 0,
  url VARCHAR(255) NOT NULL DEFAULT '',
  country_id INT NOT NULL DEFAULT 0,
  KEY customers_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS addresses (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(255) NOT NULL,
  address TEXT NOT NULL,
  city VARCHAR(255) NOT NULL DEFAULT '',
  state_id INT NOT NULL DEFAULT 0,
  country_id INT NOT NULL DEFAULT 0,
  customer_id INT NOT NULL,
  type VARCHAR(255) NOT NULL DEFAULT 'both',
  postcode VARCHAR(32) NOT NULL DEFAULT '',
  KEY addresses_name (name),
  KEY addresses_customer (customer_id, name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS products (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  principle_id INT NOT NULL,
  product_category_id INT NOT NULL DEFAULT 0,
  title VARCHAR(255) NOT NULL,
  description TEXT NOT NULL,
  model_number VARCHAR(255) NULL,
  model_number_format VARCHAR(255) NULL,
  notes TEXT NULL,
  stock TINYINT NOT NULL DEFAULT 0,
  item_code VARCHAR(255) NOT NULL DEFAULT '',
  item_description TEXT NOT NULL,
  KEY products_title (title)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS purchase_orders (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  issue_date DATE NOT NULL,
  dispatch_date DATE NOT NULL,
  date_arrived DATE NOT NULL,
  title VARCHAR(255) NOT NULL,
  principle_id INT NOT NULL,
  principle_reference VARCHAR(255) NOT NULL DEFAULT '',
  document_id INT NOT NULL DEFAULT 0,
  currency_id INT NULL,
  ordered_from TEXT NOT NULL,
  description TEXT NOT NULL,
  dispatch_by VARCHAR(255) NOT NULL DEFAULT '',
  deliver_to TEXT NOT NULL,
  shipping_instructions TEXT NOT NULL,
  jobs_text TEXT NOT NULL,
  freight_forwarder_text TEXT NOT NULL,
  parent_purchase_order_id INT NOT NULL DEFAULT 0,
  KEY purchase_orders_issue (issue_date),
  KEY purchase_orders_document (document_id),
  KEY purchase_orders_title (title)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS attachments (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  principle_id INT NOT NULL,
  created DATETIME(6) NOT NULL,
  modified DATETIME(6) NOT NULL,
  name VARCHAR(255) NOT NULL,
  filename VARCHAR(255) NOT NULL,
  file VARCHAR(1024) NOT NULL,
  type VARCHAR(255) NOT NULL,
  size INT NOT NULL,
  description TEXT NOT NULL,
  archived TINYINT NOT NULL DEFAULT 0,
  KEY attachments_list (archived, created)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS enquiries (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  created DATETIME(6) NOT NULL,
  submitted DATETIME(6) NULL DEFAULT NULL,
  title VARCHAR(255) NOT NULL,
  user_id INT NOT NULL,
  customer_id INT NOT NULL,
  contact_id INT NOT NULL DEFAULT 0,
  contact_user_id INT NOT NULL DEFAULT 0,
  state_id INT NOT NULL DEFAULT 0,
  country_id INT NOT NULL DEFAULT 0,
  principle_id INT NOT NULL DEFAULT 0,
  status_id INT NOT NULL DEFAULT 0,
  comments TEXT NOT NULL,
  principle_code INT NOT NULL DEFAULT 0,
  gst TINYINT NOT NULL DEFAULT 0,
  billing_address_id INT NULL,
  shipping_address_id INT NULL,
  posted TINYINT NOT NULL DEFAULT 0,
  email_count INT NOT NULL DEFAULT 0,
  invoice_count INT NOT NULL DEFAULT 0,
  job_count INT NOT NULL DEFAULT 0,
  quote_count INT NOT NULL DEFAULT 0,
  archived TINYINT NOT NULL DEFAULT 0,
  KEY enquiries_archived (archived, id),
  KEY enquiries_title (title),
  KEY enquiries_customer (customer_id),
  KEY enquiries_contact (contact_user_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS documents (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  type ENUM('quote','invoice','purchaseOrder','orderAck','packingList') NOT NULL,
  created DATETIME(6) NOT NULL,
  user_id INT NOT NULL,
  doc_page_count INT NOT NULL DEFAULT 0,
  kez_reference VARCHAR(255) NOT NULL DEFAULT '',
  pdf_filename VARCHAR(255) NOT NULL DEFAULT '',
  pdf_created_at DATETIME(6) NOT NULL,
  pdf_created_by_user_id INT NOT NULL DEFAULT 0,
  shipping_details TEXT NULL,
  revision INT NOT NULL DEFAULT 0,
  bill_to TEXT NULL,
  ship_to TEXT NULL,
  email_sent_at DATETIME(6) NOT NULL,
  email_sent_by_user_id INT NOT NULL DEFAULT 0,
  KEY documents_created (created),
  KEY documents_type_created (type, created)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS line_items (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  item_number DECIMAL(10,2) NOT NULL,
  `option` TINYINT NOT NULL DEFAULT 0,
  quantity VARCHAR(64) NOT NULL DEFAULT '',
  title VARCHAR(255) NOT NULL,
  description TEXT NOT NULL,
  document_id INT NOT NULL,
  product_id INT NULL,
  has_text_prices TINYINT NOT NULL DEFAULT 0,
  has_price TINYINT NOT NULL DEFAULT 1,
  unit_price_string VARCHAR(255) NULL,
  gross_price_string VARCHAR(255) NULL,
  costing_id INT NULL,
  gross_unit_price DECIMAL(15,2) NULL,
  net_unit_price DECIMAL(15,2) NULL,
  discount_percent DECIMAL(7,2) NULL,
  discount_amount_unit DECIMAL(15,2) NULL,
  discount_amount_total DECIMAL(15,2) NULL,
  gross_price DECIMAL(15,2) NULL,
  net_price DECIMAL(15,2) NULL,
  KEY line_items_document (document_id, item_number)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS countries (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(255) NOT NULL,
  KEY countries_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS statuses (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(255) NOT NULL,
  color VARCHAR(64) NULL,
  KEY statuses_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS states (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(255) NOT NULL,
  shortform VARCHAR(16) NULL,
  enqform VARCHAR(16) NULL,
  KEY states_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS principles (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(255) NOT NULL,
  short_name VARCHAR(64) NULL,
  code INT NOT NULL DEFAULT 0,
  KEY principles_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS users (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  username VARCHAR(255) NOT NULL,
  first_name VARCHAR(255) NOT NULL,
  last_name VARCHAR(255) NOT NULL,
  email VARCHAR(255) NOT NULL DEFAULT '',
  type ENUM('user','contact','admin') NOT NULL DEFAULT 'user',
  enabled TINYINT NOT NULL DEFAULT 1,
  archived TINYINT NULL DEFAULT 0,
  mobile VARCHAR(64) NULL,
  direct_phone VARCHAR(64) NULL,
  phone VARCHAR(64) NULL,
  phone_extension VARCHAR(16) NULL,
  KEY users_name (first_name, last_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Names for the category numbers of customers and products, so that forms and
-- pages can offer and show a name; only the pickers read them.
CREATE TABLE IF NOT EXISTS customer_categories (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(255) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS product_categories (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(255) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One row per migration file a database has taken (its number and name);
-- kez-server and kez-admin apply the files it lacks, in order.
CREATE TABLE IF NOT EXISTS schema_migrations (
  version INT NOT NULL PRIMARY KEY,
  name VARCHAR(255) NOT NULL,
  applied_at DATETIME(6) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

INSERT IGNORE INTO schema_migrations (version, name, applied_at) VALUES (1, 'initial_schema', UTC_TIMESTAMP(6));
