-- The history of every change: one row per write of a recorded row, filled by
-- the triggers below inside the writing statement (so in its transaction: a
-- change is never stored without its history, nor a history without its
-- change), whatever route or program wrote it. Each row says when, who (the
-- account in the connection's @kez_actor, which the server sets for every
-- request's statements; NULL while nobody is signed in), what (created,
-- changed, deleted, or restored while @kez_change_kind is 'restored'), which
-- record (its table and key, and the record it belongs to: a line item's
-- document, an address's customer) and, in `changes`, a JSON array of
-- [column, old, new] for each column whose value changed, values as text.
--
-- Creating triggers needs the TRIGGER privilege on the database, and with
-- binary logging (a Galera cluster too) SUPER or log_bin_trust_function_creators
-- (docs/operations.md). The triggers are made by scripts/history-triggers; a
-- column a later migration adds is recorded once that migration makes them again.
CREATE TABLE IF NOT EXISTS change_history (
  id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  changed_at DATETIME(6) NOT NULL,
  account_id INT NULL,
  kind ENUM('created','changed','deleted','restored') NOT NULL,
  table_name VARCHAR(64) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  record_id VARCHAR(255) NOT NULL,
  owner_table VARCHAR(64) CHARACTER SET ascii COLLATE ascii_bin NULL,
  owner_id VARCHAR(255) NULL,
  changes LONGTEXT NOT NULL,
  KEY change_history_record (table_name, record_id, id),
  KEY change_history_owner (owner_table, owner_id, id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- The history is only ever added to.
CREATE OR REPLACE TRIGGER change_history_keep_update BEFORE UPDATE ON change_history
FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'The history of changes cannot be edited';

CREATE OR REPLACE TRIGGER change_history_keep_delete BEFORE DELETE ON change_history
FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'The history of changes cannot be edited';

CREATE OR REPLACE TRIGGER customers_history_insert AFTER INSERT ON customers
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'customers', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('name', NULL, CAST(NEW.`name` AS CHAR)),
    JSON_ARRAY('trading_name', NULL, CAST(NEW.`trading_name` AS CHAR)),
    JSON_ARRAY('abn', NULL, CAST(NEW.`abn` AS CHAR)),
    JSON_ARRAY('created', NULL, CAST(NEW.`created` AS CHAR)),
    JSON_ARRAY('notes', NULL, CAST(NEW.`notes` AS CHAR)),
    JSON_ARRAY('discount_pricing_policies', NULL, CAST(NEW.`discount_pricing_policies` AS CHAR)),
    JSON_ARRAY('payment_terms', NULL, CAST(NEW.`payment_terms` AS CHAR)),
    JSON_ARRAY('customer_category_id', NULL, CAST(NEW.`customer_category_id` AS CHAR)),
    JSON_ARRAY('url', NULL, CAST(NEW.`url` AS CHAR)),
    JSON_ARRAY('country_id', NULL, CAST(NEW.`country_id` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER customers_history_update AFTER UPDATE ON customers
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'customers', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`name` <=> BINARY NEW.`name`, NULL, JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), CAST(NEW.`name` AS CHAR))),
    IF(BINARY OLD.`trading_name` <=> BINARY NEW.`trading_name`, NULL, JSON_ARRAY('trading_name', CAST(OLD.`trading_name` AS CHAR), CAST(NEW.`trading_name` AS CHAR))),
    IF(BINARY OLD.`abn` <=> BINARY NEW.`abn`, NULL, JSON_ARRAY('abn', CAST(OLD.`abn` AS CHAR), CAST(NEW.`abn` AS CHAR))),
    IF(BINARY OLD.`created` <=> BINARY NEW.`created`, NULL, JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), CAST(NEW.`created` AS CHAR))),
    IF(BINARY OLD.`notes` <=> BINARY NEW.`notes`, NULL, JSON_ARRAY('notes', CAST(OLD.`notes` AS CHAR), CAST(NEW.`notes` AS CHAR))),
    IF(BINARY OLD.`discount_pricing_policies` <=> BINARY NEW.`discount_pricing_policies`, NULL, JSON_ARRAY('discount_pricing_policies', CAST(OLD.`discount_pricing_policies` AS CHAR), CAST(NEW.`discount_pricing_policies` AS CHAR))),
    IF(BINARY OLD.`payment_terms` <=> BINARY NEW.`payment_terms`, NULL, JSON_ARRAY('payment_terms', CAST(OLD.`payment_terms` AS CHAR), CAST(NEW.`payment_terms` AS CHAR))),
    IF(BINARY OLD.`customer_category_id` <=> BINARY NEW.`customer_category_id`, NULL, JSON_ARRAY('customer_category_id', CAST(OLD.`customer_category_id` AS CHAR), CAST(NEW.`customer_category_id` AS CHAR))),
    IF(BINARY OLD.`url` <=> BINARY NEW.`url`, NULL, JSON_ARRAY('url', CAST(OLD.`url` AS CHAR), CAST(NEW.`url` AS CHAR))),
    IF(BINARY OLD.`country_id` <=> BINARY NEW.`country_id`, NULL, JSON_ARRAY('country_id', CAST(OLD.`country_id` AS CHAR), CAST(NEW.`country_id` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`name` <=> BINARY NEW.`name`)
   OR NOT (BINARY OLD.`trading_name` <=> BINARY NEW.`trading_name`)
   OR NOT (BINARY OLD.`abn` <=> BINARY NEW.`abn`)
   OR NOT (BINARY OLD.`created` <=> BINARY NEW.`created`)
   OR NOT (BINARY OLD.`notes` <=> BINARY NEW.`notes`)
   OR NOT (BINARY OLD.`discount_pricing_policies` <=> BINARY NEW.`discount_pricing_policies`)
   OR NOT (BINARY OLD.`payment_terms` <=> BINARY NEW.`payment_terms`)
   OR NOT (BINARY OLD.`customer_category_id` <=> BINARY NEW.`customer_category_id`)
   OR NOT (BINARY OLD.`url` <=> BINARY NEW.`url`)
   OR NOT (BINARY OLD.`country_id` <=> BINARY NEW.`country_id`);

CREATE OR REPLACE TRIGGER customers_history_delete AFTER DELETE ON customers
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'customers', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), NULL),
    JSON_ARRAY('trading_name', CAST(OLD.`trading_name` AS CHAR), NULL),
    JSON_ARRAY('abn', CAST(OLD.`abn` AS CHAR), NULL),
    JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), NULL),
    JSON_ARRAY('notes', CAST(OLD.`notes` AS CHAR), NULL),
    JSON_ARRAY('discount_pricing_policies', CAST(OLD.`discount_pricing_policies` AS CHAR), NULL),
    JSON_ARRAY('payment_terms', CAST(OLD.`payment_terms` AS CHAR), NULL),
    JSON_ARRAY('customer_category_id', CAST(OLD.`customer_category_id` AS CHAR), NULL),
    JSON_ARRAY('url', CAST(OLD.`url` AS CHAR), NULL),
    JSON_ARRAY('country_id', CAST(OLD.`country_id` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER addresses_history_insert AFTER INSERT ON addresses
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'addresses', NEW.`id`, 'customers', NEW.`customer_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('name', NULL, CAST(NEW.`name` AS CHAR)),
    JSON_ARRAY('address', NULL, CAST(NEW.`address` AS CHAR)),
    JSON_ARRAY('city', NULL, CAST(NEW.`city` AS CHAR)),
    JSON_ARRAY('state_id', NULL, CAST(NEW.`state_id` AS CHAR)),
    JSON_ARRAY('country_id', NULL, CAST(NEW.`country_id` AS CHAR)),
    JSON_ARRAY('customer_id', NULL, CAST(NEW.`customer_id` AS CHAR)),
    JSON_ARRAY('type', NULL, CAST(NEW.`type` AS CHAR)),
    JSON_ARRAY('postcode', NULL, CAST(NEW.`postcode` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER addresses_history_update AFTER UPDATE ON addresses
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'addresses', NEW.`id`, 'customers', NEW.`customer_id`, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`name` <=> BINARY NEW.`name`, NULL, JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), CAST(NEW.`name` AS CHAR))),
    IF(BINARY OLD.`address` <=> BINARY NEW.`address`, NULL, JSON_ARRAY('address', CAST(OLD.`address` AS CHAR), CAST(NEW.`address` AS CHAR))),
    IF(BINARY OLD.`city` <=> BINARY NEW.`city`, NULL, JSON_ARRAY('city', CAST(OLD.`city` AS CHAR), CAST(NEW.`city` AS CHAR))),
    IF(BINARY OLD.`state_id` <=> BINARY NEW.`state_id`, NULL, JSON_ARRAY('state_id', CAST(OLD.`state_id` AS CHAR), CAST(NEW.`state_id` AS CHAR))),
    IF(BINARY OLD.`country_id` <=> BINARY NEW.`country_id`, NULL, JSON_ARRAY('country_id', CAST(OLD.`country_id` AS CHAR), CAST(NEW.`country_id` AS CHAR))),
    IF(BINARY OLD.`customer_id` <=> BINARY NEW.`customer_id`, NULL, JSON_ARRAY('customer_id', CAST(OLD.`customer_id` AS CHAR), CAST(NEW.`customer_id` AS CHAR))),
    IF(BINARY OLD.`type` <=> BINARY NEW.`type`, NULL, JSON_ARRAY('type', CAST(OLD.`type` AS CHAR), CAST(NEW.`type` AS CHAR))),
    IF(BINARY OLD.`postcode` <=> BINARY NEW.`postcode`, NULL, JSON_ARRAY('postcode', CAST(OLD.`postcode` AS CHAR), CAST(NEW.`postcode` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`name` <=> BINARY NEW.`name`)
   OR NOT (BINARY OLD.`address` <=> BINARY NEW.`address`)
   OR NOT (BINARY OLD.`city` <=> BINARY NEW.`city`)
   OR NOT (BINARY OLD.`state_id` <=> BINARY NEW.`state_id`)
   OR NOT (BINARY OLD.`country_id` <=> BINARY NEW.`country_id`)
   OR NOT (BINARY OLD.`customer_id` <=> BINARY NEW.`customer_id`)
   OR NOT (BINARY OLD.`type` <=> BINARY NEW.`type`)
   OR NOT (BINARY OLD.`postcode` <=> BINARY NEW.`postcode`);

CREATE OR REPLACE TRIGGER addresses_history_delete AFTER DELETE ON addresses
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'addresses', OLD.`id`, 'customers', OLD.`customer_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), NULL),
    JSON_ARRAY('address', CAST(OLD.`address` AS CHAR), NULL),
    JSON_ARRAY('city', CAST(OLD.`city` AS CHAR), NULL),
    JSON_ARRAY('state_id', CAST(OLD.`state_id` AS CHAR), NULL),
    JSON_ARRAY('country_id', CAST(OLD.`country_id` AS CHAR), NULL),
    JSON_ARRAY('customer_id', CAST(OLD.`customer_id` AS CHAR), NULL),
    JSON_ARRAY('type', CAST(OLD.`type` AS CHAR), NULL),
    JSON_ARRAY('postcode', CAST(OLD.`postcode` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER products_history_insert AFTER INSERT ON products
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'products', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('principle_id', NULL, CAST(NEW.`principle_id` AS CHAR)),
    JSON_ARRAY('product_category_id', NULL, CAST(NEW.`product_category_id` AS CHAR)),
    JSON_ARRAY('title', NULL, CAST(NEW.`title` AS CHAR)),
    JSON_ARRAY('description', NULL, CAST(NEW.`description` AS CHAR)),
    JSON_ARRAY('model_number', NULL, CAST(NEW.`model_number` AS CHAR)),
    JSON_ARRAY('model_number_format', NULL, CAST(NEW.`model_number_format` AS CHAR)),
    JSON_ARRAY('notes', NULL, CAST(NEW.`notes` AS CHAR)),
    JSON_ARRAY('stock', NULL, CAST(NEW.`stock` AS CHAR)),
    JSON_ARRAY('item_code', NULL, CAST(NEW.`item_code` AS CHAR)),
    JSON_ARRAY('item_description', NULL, CAST(NEW.`item_description` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER products_history_update AFTER UPDATE ON products
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'products', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`principle_id` <=> BINARY NEW.`principle_id`, NULL, JSON_ARRAY('principle_id', CAST(OLD.`principle_id` AS CHAR), CAST(NEW.`principle_id` AS CHAR))),
    IF(BINARY OLD.`product_category_id` <=> BINARY NEW.`product_category_id`, NULL, JSON_ARRAY('product_category_id', CAST(OLD.`product_category_id` AS CHAR), CAST(NEW.`product_category_id` AS CHAR))),
    IF(BINARY OLD.`title` <=> BINARY NEW.`title`, NULL, JSON_ARRAY('title', CAST(OLD.`title` AS CHAR), CAST(NEW.`title` AS CHAR))),
    IF(BINARY OLD.`description` <=> BINARY NEW.`description`, NULL, JSON_ARRAY('description', CAST(OLD.`description` AS CHAR), CAST(NEW.`description` AS CHAR))),
    IF(BINARY OLD.`model_number` <=> BINARY NEW.`model_number`, NULL, JSON_ARRAY('model_number', CAST(OLD.`model_number` AS CHAR), CAST(NEW.`model_number` AS CHAR))),
    IF(BINARY OLD.`model_number_format` <=> BINARY NEW.`model_number_format`, NULL, JSON_ARRAY('model_number_format', CAST(OLD.`model_number_format` AS CHAR), CAST(NEW.`model_number_format` AS CHAR))),
    IF(BINARY OLD.`notes` <=> BINARY NEW.`notes`, NULL, JSON_ARRAY('notes', CAST(OLD.`notes` AS CHAR), CAST(NEW.`notes` AS CHAR))),
    IF(BINARY OLD.`stock` <=> BINARY NEW.`stock`, NULL, JSON_ARRAY('stock', CAST(OLD.`stock` AS CHAR), CAST(NEW.`stock` AS CHAR))),
    IF(BINARY OLD.`item_code` <=> BINARY NEW.`item_code`, NULL, JSON_ARRAY('item_code', CAST(OLD.`item_code` AS CHAR), CAST(NEW.`item_code` AS CHAR))),
    IF(BINARY OLD.`item_description` <=> BINARY NEW.`item_description`, NULL, JSON_ARRAY('item_description', CAST(OLD.`item_description` AS CHAR), CAST(NEW.`item_description` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`principle_id` <=> BINARY NEW.`principle_id`)
   OR NOT (BINARY OLD.`product_category_id` <=> BINARY NEW.`product_category_id`)
   OR NOT (BINARY OLD.`title` <=> BINARY NEW.`title`)
   OR NOT (BINARY OLD.`description` <=> BINARY NEW.`description`)
   OR NOT (BINARY OLD.`model_number` <=> BINARY NEW.`model_number`)
   OR NOT (BINARY OLD.`model_number_format` <=> BINARY NEW.`model_number_format`)
   OR NOT (BINARY OLD.`notes` <=> BINARY NEW.`notes`)
   OR NOT (BINARY OLD.`stock` <=> BINARY NEW.`stock`)
   OR NOT (BINARY OLD.`item_code` <=> BINARY NEW.`item_code`)
   OR NOT (BINARY OLD.`item_description` <=> BINARY NEW.`item_description`);

CREATE OR REPLACE TRIGGER products_history_delete AFTER DELETE ON products
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'products', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('principle_id', CAST(OLD.`principle_id` AS CHAR), NULL),
    JSON_ARRAY('product_category_id', CAST(OLD.`product_category_id` AS CHAR), NULL),
    JSON_ARRAY('title', CAST(OLD.`title` AS CHAR), NULL),
    JSON_ARRAY('description', CAST(OLD.`description` AS CHAR), NULL),
    JSON_ARRAY('model_number', CAST(OLD.`model_number` AS CHAR), NULL),
    JSON_ARRAY('model_number_format', CAST(OLD.`model_number_format` AS CHAR), NULL),
    JSON_ARRAY('notes', CAST(OLD.`notes` AS CHAR), NULL),
    JSON_ARRAY('stock', CAST(OLD.`stock` AS CHAR), NULL),
    JSON_ARRAY('item_code', CAST(OLD.`item_code` AS CHAR), NULL),
    JSON_ARRAY('item_description', CAST(OLD.`item_description` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER purchase_orders_history_insert AFTER INSERT ON purchase_orders
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'purchase_orders', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('issue_date', NULL, CAST(NEW.`issue_date` AS CHAR)),
    JSON_ARRAY('dispatch_date', NULL, CAST(NEW.`dispatch_date` AS CHAR)),
    JSON_ARRAY('date_arrived', NULL, CAST(NEW.`date_arrived` AS CHAR)),
    JSON_ARRAY('title', NULL, CAST(NEW.`title` AS CHAR)),
    JSON_ARRAY('principle_id', NULL, CAST(NEW.`principle_id` AS CHAR)),
    JSON_ARRAY('principle_reference', NULL, CAST(NEW.`principle_reference` AS CHAR)),
    JSON_ARRAY('document_id', NULL, CAST(NEW.`document_id` AS CHAR)),
    JSON_ARRAY('currency_id', NULL, CAST(NEW.`currency_id` AS CHAR)),
    JSON_ARRAY('ordered_from', NULL, CAST(NEW.`ordered_from` AS CHAR)),
    JSON_ARRAY('description', NULL, CAST(NEW.`description` AS CHAR)),
    JSON_ARRAY('dispatch_by', NULL, CAST(NEW.`dispatch_by` AS CHAR)),
    JSON_ARRAY('deliver_to', NULL, CAST(NEW.`deliver_to` AS CHAR)),
    JSON_ARRAY('shipping_instructions', NULL, CAST(NEW.`shipping_instructions` AS CHAR)),
    JSON_ARRAY('jobs_text', NULL, CAST(NEW.`jobs_text` AS CHAR)),
    JSON_ARRAY('freight_forwarder_text', NULL, CAST(NEW.`freight_forwarder_text` AS CHAR)),
    JSON_ARRAY('parent_purchase_order_id', NULL, CAST(NEW.`parent_purchase_order_id` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER purchase_orders_history_update AFTER UPDATE ON purchase_orders
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'purchase_orders', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`issue_date` <=> BINARY NEW.`issue_date`, NULL, JSON_ARRAY('issue_date', CAST(OLD.`issue_date` AS CHAR), CAST(NEW.`issue_date` AS CHAR))),
    IF(BINARY OLD.`dispatch_date` <=> BINARY NEW.`dispatch_date`, NULL, JSON_ARRAY('dispatch_date', CAST(OLD.`dispatch_date` AS CHAR), CAST(NEW.`dispatch_date` AS CHAR))),
    IF(BINARY OLD.`date_arrived` <=> BINARY NEW.`date_arrived`, NULL, JSON_ARRAY('date_arrived', CAST(OLD.`date_arrived` AS CHAR), CAST(NEW.`date_arrived` AS CHAR))),
    IF(BINARY OLD.`title` <=> BINARY NEW.`title`, NULL, JSON_ARRAY('title', CAST(OLD.`title` AS CHAR), CAST(NEW.`title` AS CHAR))),
    IF(BINARY OLD.`principle_id` <=> BINARY NEW.`principle_id`, NULL, JSON_ARRAY('principle_id', CAST(OLD.`principle_id` AS CHAR), CAST(NEW.`principle_id` AS CHAR))),
    IF(BINARY OLD.`principle_reference` <=> BINARY NEW.`principle_reference`, NULL, JSON_ARRAY('principle_reference', CAST(OLD.`principle_reference` AS CHAR), CAST(NEW.`principle_reference` AS CHAR))),
    IF(BINARY OLD.`document_id` <=> BINARY NEW.`document_id`, NULL, JSON_ARRAY('document_id', CAST(OLD.`document_id` AS CHAR), CAST(NEW.`document_id` AS CHAR))),
    IF(BINARY OLD.`currency_id` <=> BINARY NEW.`currency_id`, NULL, JSON_ARRAY('currency_id', CAST(OLD.`currency_id` AS CHAR), CAST(NEW.`currency_id` AS CHAR))),
    IF(BINARY OLD.`ordered_from` <=> BINARY NEW.`ordered_from`, NULL, JSON_ARRAY('ordered_from', CAST(OLD.`ordered_from` AS CHAR), CAST(NEW.`ordered_from` AS CHAR))),
    IF(BINARY OLD.`description` <=> BINARY NEW.`description`, NULL, JSON_ARRAY('description', CAST(OLD.`description` AS CHAR), CAST(NEW.`description` AS CHAR))),
    IF(BINARY OLD.`dispatch_by` <=> BINARY NEW.`dispatch_by`, NULL, JSON_ARRAY('dispatch_by', CAST(OLD.`dispatch_by` AS CHAR), CAST(NEW.`dispatch_by` AS CHAR))),
    IF(BINARY OLD.`deliver_to` <=> BINARY NEW.`deliver_to`, NULL, JSON_ARRAY('deliver_to', CAST(OLD.`deliver_to` AS CHAR), CAST(NEW.`deliver_to` AS CHAR))),
    IF(BINARY OLD.`shipping_instructions` <=> BINARY NEW.`shipping_instructions`, NULL, JSON_ARRAY('shipping_instructions', CAST(OLD.`shipping_instructions` AS CHAR), CAST(NEW.`shipping_instructions` AS CHAR))),
    IF(BINARY OLD.`jobs_text` <=> BINARY NEW.`jobs_text`, NULL, JSON_ARRAY('jobs_text', CAST(OLD.`jobs_text` AS CHAR), CAST(NEW.`jobs_text` AS CHAR))),
    IF(BINARY OLD.`freight_forwarder_text` <=> BINARY NEW.`freight_forwarder_text`, NULL, JSON_ARRAY('freight_forwarder_text', CAST(OLD.`freight_forwarder_text` AS CHAR), CAST(NEW.`freight_forwarder_text` AS CHAR))),
    IF(BINARY OLD.`parent_purchase_order_id` <=> BINARY NEW.`parent_purchase_order_id`, NULL, JSON_ARRAY('parent_purchase_order_id', CAST(OLD.`parent_purchase_order_id` AS CHAR), CAST(NEW.`parent_purchase_order_id` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`issue_date` <=> BINARY NEW.`issue_date`)
   OR NOT (BINARY OLD.`dispatch_date` <=> BINARY NEW.`dispatch_date`)
   OR NOT (BINARY OLD.`date_arrived` <=> BINARY NEW.`date_arrived`)
   OR NOT (BINARY OLD.`title` <=> BINARY NEW.`title`)
   OR NOT (BINARY OLD.`principle_id` <=> BINARY NEW.`principle_id`)
   OR NOT (BINARY OLD.`principle_reference` <=> BINARY NEW.`principle_reference`)
   OR NOT (BINARY OLD.`document_id` <=> BINARY NEW.`document_id`)
   OR NOT (BINARY OLD.`currency_id` <=> BINARY NEW.`currency_id`)
   OR NOT (BINARY OLD.`ordered_from` <=> BINARY NEW.`ordered_from`)
   OR NOT (BINARY OLD.`description` <=> BINARY NEW.`description`)
   OR NOT (BINARY OLD.`dispatch_by` <=> BINARY NEW.`dispatch_by`)
   OR NOT (BINARY OLD.`deliver_to` <=> BINARY NEW.`deliver_to`)
   OR NOT (BINARY OLD.`shipping_instructions` <=> BINARY NEW.`shipping_instructions`)
   OR NOT (BINARY OLD.`jobs_text` <=> BINARY NEW.`jobs_text`)
   OR NOT (BINARY OLD.`freight_forwarder_text` <=> BINARY NEW.`freight_forwarder_text`)
   OR NOT (BINARY OLD.`parent_purchase_order_id` <=> BINARY NEW.`parent_purchase_order_id`);

CREATE OR REPLACE TRIGGER purchase_orders_history_delete AFTER DELETE ON purchase_orders
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'purchase_orders', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('issue_date', CAST(OLD.`issue_date` AS CHAR), NULL),
    JSON_ARRAY('dispatch_date', CAST(OLD.`dispatch_date` AS CHAR), NULL),
    JSON_ARRAY('date_arrived', CAST(OLD.`date_arrived` AS CHAR), NULL),
    JSON_ARRAY('title', CAST(OLD.`title` AS CHAR), NULL),
    JSON_ARRAY('principle_id', CAST(OLD.`principle_id` AS CHAR), NULL),
    JSON_ARRAY('principle_reference', CAST(OLD.`principle_reference` AS CHAR), NULL),
    JSON_ARRAY('document_id', CAST(OLD.`document_id` AS CHAR), NULL),
    JSON_ARRAY('currency_id', CAST(OLD.`currency_id` AS CHAR), NULL),
    JSON_ARRAY('ordered_from', CAST(OLD.`ordered_from` AS CHAR), NULL),
    JSON_ARRAY('description', CAST(OLD.`description` AS CHAR), NULL),
    JSON_ARRAY('dispatch_by', CAST(OLD.`dispatch_by` AS CHAR), NULL),
    JSON_ARRAY('deliver_to', CAST(OLD.`deliver_to` AS CHAR), NULL),
    JSON_ARRAY('shipping_instructions', CAST(OLD.`shipping_instructions` AS CHAR), NULL),
    JSON_ARRAY('jobs_text', CAST(OLD.`jobs_text` AS CHAR), NULL),
    JSON_ARRAY('freight_forwarder_text', CAST(OLD.`freight_forwarder_text` AS CHAR), NULL),
    JSON_ARRAY('parent_purchase_order_id', CAST(OLD.`parent_purchase_order_id` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER attachments_history_insert AFTER INSERT ON attachments
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'attachments', NEW.`id`, 'principles', NEW.`principle_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('principle_id', NULL, CAST(NEW.`principle_id` AS CHAR)),
    JSON_ARRAY('created', NULL, CAST(NEW.`created` AS CHAR)),
    JSON_ARRAY('modified', NULL, CAST(NEW.`modified` AS CHAR)),
    JSON_ARRAY('name', NULL, CAST(NEW.`name` AS CHAR)),
    JSON_ARRAY('filename', NULL, CAST(NEW.`filename` AS CHAR)),
    JSON_ARRAY('file', NULL, CAST(NEW.`file` AS CHAR)),
    JSON_ARRAY('type', NULL, CAST(NEW.`type` AS CHAR)),
    JSON_ARRAY('size', NULL, CAST(NEW.`size` AS CHAR)),
    JSON_ARRAY('description', NULL, CAST(NEW.`description` AS CHAR)),
    JSON_ARRAY('archived', NULL, CAST(NEW.`archived` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER attachments_history_update AFTER UPDATE ON attachments
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'attachments', NEW.`id`, 'principles', NEW.`principle_id`, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`principle_id` <=> BINARY NEW.`principle_id`, NULL, JSON_ARRAY('principle_id', CAST(OLD.`principle_id` AS CHAR), CAST(NEW.`principle_id` AS CHAR))),
    IF(BINARY OLD.`created` <=> BINARY NEW.`created`, NULL, JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), CAST(NEW.`created` AS CHAR))),
    IF(BINARY OLD.`modified` <=> BINARY NEW.`modified`, NULL, JSON_ARRAY('modified', CAST(OLD.`modified` AS CHAR), CAST(NEW.`modified` AS CHAR))),
    IF(BINARY OLD.`name` <=> BINARY NEW.`name`, NULL, JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), CAST(NEW.`name` AS CHAR))),
    IF(BINARY OLD.`filename` <=> BINARY NEW.`filename`, NULL, JSON_ARRAY('filename', CAST(OLD.`filename` AS CHAR), CAST(NEW.`filename` AS CHAR))),
    IF(BINARY OLD.`file` <=> BINARY NEW.`file`, NULL, JSON_ARRAY('file', CAST(OLD.`file` AS CHAR), CAST(NEW.`file` AS CHAR))),
    IF(BINARY OLD.`type` <=> BINARY NEW.`type`, NULL, JSON_ARRAY('type', CAST(OLD.`type` AS CHAR), CAST(NEW.`type` AS CHAR))),
    IF(BINARY OLD.`size` <=> BINARY NEW.`size`, NULL, JSON_ARRAY('size', CAST(OLD.`size` AS CHAR), CAST(NEW.`size` AS CHAR))),
    IF(BINARY OLD.`description` <=> BINARY NEW.`description`, NULL, JSON_ARRAY('description', CAST(OLD.`description` AS CHAR), CAST(NEW.`description` AS CHAR))),
    IF(BINARY OLD.`archived` <=> BINARY NEW.`archived`, NULL, JSON_ARRAY('archived', CAST(OLD.`archived` AS CHAR), CAST(NEW.`archived` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`principle_id` <=> BINARY NEW.`principle_id`)
   OR NOT (BINARY OLD.`created` <=> BINARY NEW.`created`)
   OR NOT (BINARY OLD.`modified` <=> BINARY NEW.`modified`)
   OR NOT (BINARY OLD.`name` <=> BINARY NEW.`name`)
   OR NOT (BINARY OLD.`filename` <=> BINARY NEW.`filename`)
   OR NOT (BINARY OLD.`file` <=> BINARY NEW.`file`)
   OR NOT (BINARY OLD.`type` <=> BINARY NEW.`type`)
   OR NOT (BINARY OLD.`size` <=> BINARY NEW.`size`)
   OR NOT (BINARY OLD.`description` <=> BINARY NEW.`description`)
   OR NOT (BINARY OLD.`archived` <=> BINARY NEW.`archived`);

CREATE OR REPLACE TRIGGER attachments_history_delete AFTER DELETE ON attachments
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'attachments', OLD.`id`, 'principles', OLD.`principle_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('principle_id', CAST(OLD.`principle_id` AS CHAR), NULL),
    JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), NULL),
    JSON_ARRAY('modified', CAST(OLD.`modified` AS CHAR), NULL),
    JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), NULL),
    JSON_ARRAY('filename', CAST(OLD.`filename` AS CHAR), NULL),
    JSON_ARRAY('file', CAST(OLD.`file` AS CHAR), NULL),
    JSON_ARRAY('type', CAST(OLD.`type` AS CHAR), NULL),
    JSON_ARRAY('size', CAST(OLD.`size` AS CHAR), NULL),
    JSON_ARRAY('description', CAST(OLD.`description` AS CHAR), NULL),
    JSON_ARRAY('archived', CAST(OLD.`archived` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER enquiries_history_insert AFTER INSERT ON enquiries
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'enquiries', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('created', NULL, CAST(NEW.`created` AS CHAR)),
    JSON_ARRAY('submitted', NULL, CAST(NEW.`submitted` AS CHAR)),
    JSON_ARRAY('title', NULL, CAST(NEW.`title` AS CHAR)),
    JSON_ARRAY('user_id', NULL, CAST(NEW.`user_id` AS CHAR)),
    JSON_ARRAY('customer_id', NULL, CAST(NEW.`customer_id` AS CHAR)),
    JSON_ARRAY('contact_id', NULL, CAST(NEW.`contact_id` AS CHAR)),
    JSON_ARRAY('contact_user_id', NULL, CAST(NEW.`contact_user_id` AS CHAR)),
    JSON_ARRAY('state_id', NULL, CAST(NEW.`state_id` AS CHAR)),
    JSON_ARRAY('country_id', NULL, CAST(NEW.`country_id` AS CHAR)),
    JSON_ARRAY('principle_id', NULL, CAST(NEW.`principle_id` AS CHAR)),
    JSON_ARRAY('status_id', NULL, CAST(NEW.`status_id` AS CHAR)),
    JSON_ARRAY('comments', NULL, CAST(NEW.`comments` AS CHAR)),
    JSON_ARRAY('principle_code', NULL, CAST(NEW.`principle_code` AS CHAR)),
    JSON_ARRAY('gst', NULL, CAST(NEW.`gst` AS CHAR)),
    JSON_ARRAY('billing_address_id', NULL, CAST(NEW.`billing_address_id` AS CHAR)),
    JSON_ARRAY('shipping_address_id', NULL, CAST(NEW.`shipping_address_id` AS CHAR)),
    JSON_ARRAY('posted', NULL, CAST(NEW.`posted` AS CHAR)),
    JSON_ARRAY('email_count', NULL, CAST(NEW.`email_count` AS CHAR)),
    JSON_ARRAY('invoice_count', NULL, CAST(NEW.`invoice_count` AS CHAR)),
    JSON_ARRAY('job_count', NULL, CAST(NEW.`job_count` AS CHAR)),
    JSON_ARRAY('quote_count', NULL, CAST(NEW.`quote_count` AS CHAR)),
    JSON_ARRAY('archived', NULL, CAST(NEW.`archived` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER enquiries_history_update AFTER UPDATE ON enquiries
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'enquiries', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`created` <=> BINARY NEW.`created`, NULL, JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), CAST(NEW.`created` AS CHAR))),
    IF(BINARY OLD.`submitted` <=> BINARY NEW.`submitted`, NULL, JSON_ARRAY('submitted', CAST(OLD.`submitted` AS CHAR), CAST(NEW.`submitted` AS CHAR))),
    IF(BINARY OLD.`title` <=> BINARY NEW.`title`, NULL, JSON_ARRAY('title', CAST(OLD.`title` AS CHAR), CAST(NEW.`title` AS CHAR))),
    IF(BINARY OLD.`user_id` <=> BINARY NEW.`user_id`, NULL, JSON_ARRAY('user_id', CAST(OLD.`user_id` AS CHAR), CAST(NEW.`user_id` AS CHAR))),
    IF(BINARY OLD.`customer_id` <=> BINARY NEW.`customer_id`, NULL, JSON_ARRAY('customer_id', CAST(OLD.`customer_id` AS CHAR), CAST(NEW.`customer_id` AS CHAR))),
    IF(BINARY OLD.`contact_id` <=> BINARY NEW.`contact_id`, NULL, JSON_ARRAY('contact_id', CAST(OLD.`contact_id` AS CHAR), CAST(NEW.`contact_id` AS CHAR))),
    IF(BINARY OLD.`contact_user_id` <=> BINARY NEW.`contact_user_id`, NULL, JSON_ARRAY('contact_user_id', CAST(OLD.`contact_user_id` AS CHAR), CAST(NEW.`contact_user_id` AS CHAR))),
    IF(BINARY OLD.`state_id` <=> BINARY NEW.`state_id`, NULL, JSON_ARRAY('state_id', CAST(OLD.`state_id` AS CHAR), CAST(NEW.`state_id` AS CHAR))),
    IF(BINARY OLD.`country_id` <=> BINARY NEW.`country_id`, NULL, JSON_ARRAY('country_id', CAST(OLD.`country_id` AS CHAR), CAST(NEW.`country_id` AS CHAR))),
    IF(BINARY OLD.`principle_id` <=> BINARY NEW.`principle_id`, NULL, JSON_ARRAY('principle_id', CAST(OLD.`principle_id` AS CHAR), CAST(NEW.`principle_id` AS CHAR))),
    IF(BINARY OLD.`status_id` <=> BINARY NEW.`status_id`, NULL, JSON_ARRAY('status_id', CAST(OLD.`status_id` AS CHAR), CAST(NEW.`status_id` AS CHAR))),
    IF(BINARY OLD.`comments` <=> BINARY NEW.`comments`, NULL, JSON_ARRAY('comments', CAST(OLD.`comments` AS CHAR), CAST(NEW.`comments` AS CHAR))),
    IF(BINARY OLD.`principle_code` <=> BINARY NEW.`principle_code`, NULL, JSON_ARRAY('principle_code', CAST(OLD.`principle_code` AS CHAR), CAST(NEW.`principle_code` AS CHAR))),
    IF(BINARY OLD.`gst` <=> BINARY NEW.`gst`, NULL, JSON_ARRAY('gst', CAST(OLD.`gst` AS CHAR), CAST(NEW.`gst` AS CHAR))),
    IF(BINARY OLD.`billing_address_id` <=> BINARY NEW.`billing_address_id`, NULL, JSON_ARRAY('billing_address_id', CAST(OLD.`billing_address_id` AS CHAR), CAST(NEW.`billing_address_id` AS CHAR))),
    IF(BINARY OLD.`shipping_address_id` <=> BINARY NEW.`shipping_address_id`, NULL, JSON_ARRAY('shipping_address_id', CAST(OLD.`shipping_address_id` AS CHAR), CAST(NEW.`shipping_address_id` AS CHAR))),
    IF(BINARY OLD.`posted` <=> BINARY NEW.`posted`, NULL, JSON_ARRAY('posted', CAST(OLD.`posted` AS CHAR), CAST(NEW.`posted` AS CHAR))),
    IF(BINARY OLD.`email_count` <=> BINARY NEW.`email_count`, NULL, JSON_ARRAY('email_count', CAST(OLD.`email_count` AS CHAR), CAST(NEW.`email_count` AS CHAR))),
    IF(BINARY OLD.`invoice_count` <=> BINARY NEW.`invoice_count`, NULL, JSON_ARRAY('invoice_count', CAST(OLD.`invoice_count` AS CHAR), CAST(NEW.`invoice_count` AS CHAR))),
    IF(BINARY OLD.`job_count` <=> BINARY NEW.`job_count`, NULL, JSON_ARRAY('job_count', CAST(OLD.`job_count` AS CHAR), CAST(NEW.`job_count` AS CHAR))),
    IF(BINARY OLD.`quote_count` <=> BINARY NEW.`quote_count`, NULL, JSON_ARRAY('quote_count', CAST(OLD.`quote_count` AS CHAR), CAST(NEW.`quote_count` AS CHAR))),
    IF(BINARY OLD.`archived` <=> BINARY NEW.`archived`, NULL, JSON_ARRAY('archived', CAST(OLD.`archived` AS CHAR), CAST(NEW.`archived` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`created` <=> BINARY NEW.`created`)
   OR NOT (BINARY OLD.`submitted` <=> BINARY NEW.`submitted`)
   OR NOT (BINARY OLD.`title` <=> BINARY NEW.`title`)
   OR NOT (BINARY OLD.`user_id` <=> BINARY NEW.`user_id`)
   OR NOT (BINARY OLD.`customer_id` <=> BINARY NEW.`customer_id`)
   OR NOT (BINARY OLD.`contact_id` <=> BINARY NEW.`contact_id`)
   OR NOT (BINARY OLD.`contact_user_id` <=> BINARY NEW.`contact_user_id`)
   OR NOT (BINARY OLD.`state_id` <=> BINARY NEW.`state_id`)
   OR NOT (BINARY OLD.`country_id` <=> BINARY NEW.`country_id`)
   OR NOT (BINARY OLD.`principle_id` <=> BINARY NEW.`principle_id`)
   OR NOT (BINARY OLD.`status_id` <=> BINARY NEW.`status_id`)
   OR NOT (BINARY OLD.`comments` <=> BINARY NEW.`comments`)
   OR NOT (BINARY OLD.`principle_code` <=> BINARY NEW.`principle_code`)
   OR NOT (BINARY OLD.`gst` <=> BINARY NEW.`gst`)
   OR NOT (BINARY OLD.`billing_address_id` <=> BINARY NEW.`billing_address_id`)
   OR NOT (BINARY OLD.`shipping_address_id` <=> BINARY NEW.`shipping_address_id`)
   OR NOT (BINARY OLD.`posted` <=> BINARY NEW.`posted`)
   OR NOT (BINARY OLD.`email_count` <=> BINARY NEW.`email_count`)
   OR NOT (BINARY OLD.`invoice_count` <=> BINARY NEW.`invoice_count`)
   OR NOT (BINARY OLD.`job_count` <=> BINARY NEW.`job_count`)
   OR NOT (BINARY OLD.`quote_count` <=> BINARY NEW.`quote_count`)
   OR NOT (BINARY OLD.`archived` <=> BINARY NEW.`archived`);

CREATE OR REPLACE TRIGGER enquiries_history_delete AFTER DELETE ON enquiries
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'enquiries', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), NULL),
    JSON_ARRAY('submitted', CAST(OLD.`submitted` AS CHAR), NULL),
    JSON_ARRAY('title', CAST(OLD.`title` AS CHAR), NULL),
    JSON_ARRAY('user_id', CAST(OLD.`user_id` AS CHAR), NULL),
    JSON_ARRAY('customer_id', CAST(OLD.`customer_id` AS CHAR), NULL),
    JSON_ARRAY('contact_id', CAST(OLD.`contact_id` AS CHAR), NULL),
    JSON_ARRAY('contact_user_id', CAST(OLD.`contact_user_id` AS CHAR), NULL),
    JSON_ARRAY('state_id', CAST(OLD.`state_id` AS CHAR), NULL),
    JSON_ARRAY('country_id', CAST(OLD.`country_id` AS CHAR), NULL),
    JSON_ARRAY('principle_id', CAST(OLD.`principle_id` AS CHAR), NULL),
    JSON_ARRAY('status_id', CAST(OLD.`status_id` AS CHAR), NULL),
    JSON_ARRAY('comments', CAST(OLD.`comments` AS CHAR), NULL),
    JSON_ARRAY('principle_code', CAST(OLD.`principle_code` AS CHAR), NULL),
    JSON_ARRAY('gst', CAST(OLD.`gst` AS CHAR), NULL),
    JSON_ARRAY('billing_address_id', CAST(OLD.`billing_address_id` AS CHAR), NULL),
    JSON_ARRAY('shipping_address_id', CAST(OLD.`shipping_address_id` AS CHAR), NULL),
    JSON_ARRAY('posted', CAST(OLD.`posted` AS CHAR), NULL),
    JSON_ARRAY('email_count', CAST(OLD.`email_count` AS CHAR), NULL),
    JSON_ARRAY('invoice_count', CAST(OLD.`invoice_count` AS CHAR), NULL),
    JSON_ARRAY('job_count', CAST(OLD.`job_count` AS CHAR), NULL),
    JSON_ARRAY('quote_count', CAST(OLD.`quote_count` AS CHAR), NULL),
    JSON_ARRAY('archived', CAST(OLD.`archived` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER documents_history_insert AFTER INSERT ON documents
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'documents', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('type', NULL, CAST(NEW.`type` AS CHAR)),
    JSON_ARRAY('created', NULL, CAST(NEW.`created` AS CHAR)),
    JSON_ARRAY('user_id', NULL, CAST(NEW.`user_id` AS CHAR)),
    JSON_ARRAY('doc_page_count', NULL, CAST(NEW.`doc_page_count` AS CHAR)),
    JSON_ARRAY('kez_reference', NULL, CAST(NEW.`kez_reference` AS CHAR)),
    JSON_ARRAY('pdf_filename', NULL, CAST(NEW.`pdf_filename` AS CHAR)),
    JSON_ARRAY('pdf_created_at', NULL, CAST(NEW.`pdf_created_at` AS CHAR)),
    JSON_ARRAY('pdf_created_by_user_id', NULL, CAST(NEW.`pdf_created_by_user_id` AS CHAR)),
    JSON_ARRAY('shipping_details', NULL, CAST(NEW.`shipping_details` AS CHAR)),
    JSON_ARRAY('revision', NULL, CAST(NEW.`revision` AS CHAR)),
    JSON_ARRAY('bill_to', NULL, CAST(NEW.`bill_to` AS CHAR)),
    JSON_ARRAY('ship_to', NULL, CAST(NEW.`ship_to` AS CHAR)),
    JSON_ARRAY('email_sent_at', NULL, CAST(NEW.`email_sent_at` AS CHAR)),
    JSON_ARRAY('email_sent_by_user_id', NULL, CAST(NEW.`email_sent_by_user_id` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER documents_history_update AFTER UPDATE ON documents
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'documents', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`type` <=> BINARY NEW.`type`, NULL, JSON_ARRAY('type', CAST(OLD.`type` AS CHAR), CAST(NEW.`type` AS CHAR))),
    IF(BINARY OLD.`created` <=> BINARY NEW.`created`, NULL, JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), CAST(NEW.`created` AS CHAR))),
    IF(BINARY OLD.`user_id` <=> BINARY NEW.`user_id`, NULL, JSON_ARRAY('user_id', CAST(OLD.`user_id` AS CHAR), CAST(NEW.`user_id` AS CHAR))),
    IF(BINARY OLD.`doc_page_count` <=> BINARY NEW.`doc_page_count`, NULL, JSON_ARRAY('doc_page_count', CAST(OLD.`doc_page_count` AS CHAR), CAST(NEW.`doc_page_count` AS CHAR))),
    IF(BINARY OLD.`kez_reference` <=> BINARY NEW.`kez_reference`, NULL, JSON_ARRAY('kez_reference', CAST(OLD.`kez_reference` AS CHAR), CAST(NEW.`kez_reference` AS CHAR))),
    IF(BINARY OLD.`pdf_filename` <=> BINARY NEW.`pdf_filename`, NULL, JSON_ARRAY('pdf_filename', CAST(OLD.`pdf_filename` AS CHAR), CAST(NEW.`pdf_filename` AS CHAR))),
    IF(BINARY OLD.`pdf_created_at` <=> BINARY NEW.`pdf_created_at`, NULL, JSON_ARRAY('pdf_created_at', CAST(OLD.`pdf_created_at` AS CHAR), CAST(NEW.`pdf_created_at` AS CHAR))),
    IF(BINARY OLD.`pdf_created_by_user_id` <=> BINARY NEW.`pdf_created_by_user_id`, NULL, JSON_ARRAY('pdf_created_by_user_id', CAST(OLD.`pdf_created_by_user_id` AS CHAR), CAST(NEW.`pdf_created_by_user_id` AS CHAR))),
    IF(BINARY OLD.`shipping_details` <=> BINARY NEW.`shipping_details`, NULL, JSON_ARRAY('shipping_details', CAST(OLD.`shipping_details` AS CHAR), CAST(NEW.`shipping_details` AS CHAR))),
    IF(BINARY OLD.`revision` <=> BINARY NEW.`revision`, NULL, JSON_ARRAY('revision', CAST(OLD.`revision` AS CHAR), CAST(NEW.`revision` AS CHAR))),
    IF(BINARY OLD.`bill_to` <=> BINARY NEW.`bill_to`, NULL, JSON_ARRAY('bill_to', CAST(OLD.`bill_to` AS CHAR), CAST(NEW.`bill_to` AS CHAR))),
    IF(BINARY OLD.`ship_to` <=> BINARY NEW.`ship_to`, NULL, JSON_ARRAY('ship_to', CAST(OLD.`ship_to` AS CHAR), CAST(NEW.`ship_to` AS CHAR))),
    IF(BINARY OLD.`email_sent_at` <=> BINARY NEW.`email_sent_at`, NULL, JSON_ARRAY('email_sent_at', CAST(OLD.`email_sent_at` AS CHAR), CAST(NEW.`email_sent_at` AS CHAR))),
    IF(BINARY OLD.`email_sent_by_user_id` <=> BINARY NEW.`email_sent_by_user_id`, NULL, JSON_ARRAY('email_sent_by_user_id', CAST(OLD.`email_sent_by_user_id` AS CHAR), CAST(NEW.`email_sent_by_user_id` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`type` <=> BINARY NEW.`type`)
   OR NOT (BINARY OLD.`created` <=> BINARY NEW.`created`)
   OR NOT (BINARY OLD.`user_id` <=> BINARY NEW.`user_id`)
   OR NOT (BINARY OLD.`doc_page_count` <=> BINARY NEW.`doc_page_count`)
   OR NOT (BINARY OLD.`kez_reference` <=> BINARY NEW.`kez_reference`)
   OR NOT (BINARY OLD.`pdf_filename` <=> BINARY NEW.`pdf_filename`)
   OR NOT (BINARY OLD.`pdf_created_at` <=> BINARY NEW.`pdf_created_at`)
   OR NOT (BINARY OLD.`pdf_created_by_user_id` <=> BINARY NEW.`pdf_created_by_user_id`)
   OR NOT (BINARY OLD.`shipping_details` <=> BINARY NEW.`shipping_details`)
   OR NOT (BINARY OLD.`revision` <=> BINARY NEW.`revision`)
   OR NOT (BINARY OLD.`bill_to` <=> BINARY NEW.`bill_to`)
   OR NOT (BINARY OLD.`ship_to` <=> BINARY NEW.`ship_to`)
   OR NOT (BINARY OLD.`email_sent_at` <=> BINARY NEW.`email_sent_at`)
   OR NOT (BINARY OLD.`email_sent_by_user_id` <=> BINARY NEW.`email_sent_by_user_id`);

CREATE OR REPLACE TRIGGER documents_history_delete AFTER DELETE ON documents
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'documents', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('type', CAST(OLD.`type` AS CHAR), NULL),
    JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), NULL),
    JSON_ARRAY('user_id', CAST(OLD.`user_id` AS CHAR), NULL),
    JSON_ARRAY('doc_page_count', CAST(OLD.`doc_page_count` AS CHAR), NULL),
    JSON_ARRAY('kez_reference', CAST(OLD.`kez_reference` AS CHAR), NULL),
    JSON_ARRAY('pdf_filename', CAST(OLD.`pdf_filename` AS CHAR), NULL),
    JSON_ARRAY('pdf_created_at', CAST(OLD.`pdf_created_at` AS CHAR), NULL),
    JSON_ARRAY('pdf_created_by_user_id', CAST(OLD.`pdf_created_by_user_id` AS CHAR), NULL),
    JSON_ARRAY('shipping_details', CAST(OLD.`shipping_details` AS CHAR), NULL),
    JSON_ARRAY('revision', CAST(OLD.`revision` AS CHAR), NULL),
    JSON_ARRAY('bill_to', CAST(OLD.`bill_to` AS CHAR), NULL),
    JSON_ARRAY('ship_to', CAST(OLD.`ship_to` AS CHAR), NULL),
    JSON_ARRAY('email_sent_at', CAST(OLD.`email_sent_at` AS CHAR), NULL),
    JSON_ARRAY('email_sent_by_user_id', CAST(OLD.`email_sent_by_user_id` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER line_items_history_insert AFTER INSERT ON line_items
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'line_items', NEW.`id`, 'documents', NEW.`document_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('item_number', NULL, CAST(NEW.`item_number` AS CHAR)),
    JSON_ARRAY('option', NULL, CAST(NEW.`option` AS CHAR)),
    JSON_ARRAY('quantity', NULL, CAST(NEW.`quantity` AS CHAR)),
    JSON_ARRAY('title', NULL, CAST(NEW.`title` AS CHAR)),
    JSON_ARRAY('description', NULL, CAST(NEW.`description` AS CHAR)),
    JSON_ARRAY('document_id', NULL, CAST(NEW.`document_id` AS CHAR)),
    JSON_ARRAY('product_id', NULL, CAST(NEW.`product_id` AS CHAR)),
    JSON_ARRAY('has_text_prices', NULL, CAST(NEW.`has_text_prices` AS CHAR)),
    JSON_ARRAY('has_price', NULL, CAST(NEW.`has_price` AS CHAR)),
    JSON_ARRAY('unit_price_string', NULL, CAST(NEW.`unit_price_string` AS CHAR)),
    JSON_ARRAY('gross_price_string', NULL, CAST(NEW.`gross_price_string` AS CHAR)),
    JSON_ARRAY('costing_id', NULL, CAST(NEW.`costing_id` AS CHAR)),
    JSON_ARRAY('gross_unit_price', NULL, CAST(NEW.`gross_unit_price` AS CHAR)),
    JSON_ARRAY('net_unit_price', NULL, CAST(NEW.`net_unit_price` AS CHAR)),
    JSON_ARRAY('discount_percent', NULL, CAST(NEW.`discount_percent` AS CHAR)),
    JSON_ARRAY('discount_amount_unit', NULL, CAST(NEW.`discount_amount_unit` AS CHAR)),
    JSON_ARRAY('discount_amount_total', NULL, CAST(NEW.`discount_amount_total` AS CHAR)),
    JSON_ARRAY('gross_price', NULL, CAST(NEW.`gross_price` AS CHAR)),
    JSON_ARRAY('net_price', NULL, CAST(NEW.`net_price` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER line_items_history_update AFTER UPDATE ON line_items
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'line_items', NEW.`id`, 'documents', NEW.`document_id`, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`item_number` <=> BINARY NEW.`item_number`, NULL, JSON_ARRAY('item_number', CAST(OLD.`item_number` AS CHAR), CAST(NEW.`item_number` AS CHAR))),
    IF(BINARY OLD.`option` <=> BINARY NEW.`option`, NULL, JSON_ARRAY('option', CAST(OLD.`option` AS CHAR), CAST(NEW.`option` AS CHAR))),
    IF(BINARY OLD.`quantity` <=> BINARY NEW.`quantity`, NULL, JSON_ARRAY('quantity', CAST(OLD.`quantity` AS CHAR), CAST(NEW.`quantity` AS CHAR))),
    IF(BINARY OLD.`title` <=> BINARY NEW.`title`, NULL, JSON_ARRAY('title', CAST(OLD.`title` AS CHAR), CAST(NEW.`title` AS CHAR))),
    IF(BINARY OLD.`description` <=> BINARY NEW.`description`, NULL, JSON_ARRAY('description', CAST(OLD.`description` AS CHAR), CAST(NEW.`description` AS CHAR))),
    IF(BINARY OLD.`document_id` <=> BINARY NEW.`document_id`, NULL, JSON_ARRAY('document_id', CAST(OLD.`document_id` AS CHAR), CAST(NEW.`document_id` AS CHAR))),
    IF(BINARY OLD.`product_id` <=> BINARY NEW.`product_id`, NULL, JSON_ARRAY('product_id', CAST(OLD.`product_id` AS CHAR), CAST(NEW.`product_id` AS CHAR))),
    IF(BINARY OLD.`has_text_prices` <=> BINARY NEW.`has_text_prices`, NULL, JSON_ARRAY('has_text_prices', CAST(OLD.`has_text_prices` AS CHAR), CAST(NEW.`has_text_prices` AS CHAR))),
    IF(BINARY OLD.`has_price` <=> BINARY NEW.`has_price`, NULL, JSON_ARRAY('has_price', CAST(OLD.`has_price` AS CHAR), CAST(NEW.`has_price` AS CHAR))),
    IF(BINARY OLD.`unit_price_string` <=> BINARY NEW.`unit_price_string`, NULL, JSON_ARRAY('unit_price_string', CAST(OLD.`unit_price_string` AS CHAR), CAST(NEW.`unit_price_string` AS CHAR))),
    IF(BINARY OLD.`gross_price_string` <=> BINARY NEW.`gross_price_string`, NULL, JSON_ARRAY('gross_price_string', CAST(OLD.`gross_price_string` AS CHAR), CAST(NEW.`gross_price_string` AS CHAR))),
    IF(BINARY OLD.`costing_id` <=> BINARY NEW.`costing_id`, NULL, JSON_ARRAY('costing_id', CAST(OLD.`costing_id` AS CHAR), CAST(NEW.`costing_id` AS CHAR))),
    IF(BINARY OLD.`gross_unit_price` <=> BINARY NEW.`gross_unit_price`, NULL, JSON_ARRAY('gross_unit_price', CAST(OLD.`gross_unit_price` AS CHAR), CAST(NEW.`gross_unit_price` AS CHAR))),
    IF(BINARY OLD.`net_unit_price` <=> BINARY NEW.`net_unit_price`, NULL, JSON_ARRAY('net_unit_price', CAST(OLD.`net_unit_price` AS CHAR), CAST(NEW.`net_unit_price` AS CHAR))),
    IF(BINARY OLD.`discount_percent` <=> BINARY NEW.`discount_percent`, NULL, JSON_ARRAY('discount_percent', CAST(OLD.`discount_percent` AS CHAR), CAST(NEW.`discount_percent` AS CHAR))),
    IF(BINARY OLD.`discount_amount_unit` <=> BINARY NEW.`discount_amount_unit`, NULL, JSON_ARRAY('discount_amount_unit', CAST(OLD.`discount_amount_unit` AS CHAR), CAST(NEW.`discount_amount_unit` AS CHAR))),
    IF(BINARY OLD.`discount_amount_total` <=> BINARY NEW.`discount_amount_total`, NULL, JSON_ARRAY('discount_amount_total', CAST(OLD.`discount_amount_total` AS CHAR), CAST(NEW.`discount_amount_total` AS CHAR))),
    IF(BINARY OLD.`gross_price` <=> BINARY NEW.`gross_price`, NULL, JSON_ARRAY('gross_price', CAST(OLD.`gross_price` AS CHAR), CAST(NEW.`gross_price` AS CHAR))),
    IF(BINARY OLD.`net_price` <=> BINARY NEW.`net_price`, NULL, JSON_ARRAY('net_price', CAST(OLD.`net_price` AS CHAR), CAST(NEW.`net_price` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`item_number` <=> BINARY NEW.`item_number`)
   OR NOT (BINARY OLD.`option` <=> BINARY NEW.`option`)
   OR NOT (BINARY OLD.`quantity` <=> BINARY NEW.`quantity`)
   OR NOT (BINARY OLD.`title` <=> BINARY NEW.`title`)
   OR NOT (BINARY OLD.`description` <=> BINARY NEW.`description`)
   OR NOT (BINARY OLD.`document_id` <=> BINARY NEW.`document_id`)
   OR NOT (BINARY OLD.`product_id` <=> BINARY NEW.`product_id`)
   OR NOT (BINARY OLD.`has_text_prices` <=> BINARY NEW.`has_text_prices`)
   OR NOT (BINARY OLD.`has_price` <=> BINARY NEW.`has_price`)
   OR NOT (BINARY OLD.`unit_price_string` <=> BINARY NEW.`unit_price_string`)
   OR NOT (BINARY OLD.`gross_price_string` <=> BINARY NEW.`gross_price_string`)
   OR NOT (BINARY OLD.`costing_id` <=> BINARY NEW.`costing_id`)
   OR NOT (BINARY OLD.`gross_unit_price` <=> BINARY NEW.`gross_unit_price`)
   OR NOT (BINARY OLD.`net_unit_price` <=> BINARY NEW.`net_unit_price`)
   OR NOT (BINARY OLD.`discount_percent` <=> BINARY NEW.`discount_percent`)
   OR NOT (BINARY OLD.`discount_amount_unit` <=> BINARY NEW.`discount_amount_unit`)
   OR NOT (BINARY OLD.`discount_amount_total` <=> BINARY NEW.`discount_amount_total`)
   OR NOT (BINARY OLD.`gross_price` <=> BINARY NEW.`gross_price`)
   OR NOT (BINARY OLD.`net_price` <=> BINARY NEW.`net_price`);

CREATE OR REPLACE TRIGGER line_items_history_delete AFTER DELETE ON line_items
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'line_items', OLD.`id`, 'documents', OLD.`document_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('item_number', CAST(OLD.`item_number` AS CHAR), NULL),
    JSON_ARRAY('option', CAST(OLD.`option` AS CHAR), NULL),
    JSON_ARRAY('quantity', CAST(OLD.`quantity` AS CHAR), NULL),
    JSON_ARRAY('title', CAST(OLD.`title` AS CHAR), NULL),
    JSON_ARRAY('description', CAST(OLD.`description` AS CHAR), NULL),
    JSON_ARRAY('document_id', CAST(OLD.`document_id` AS CHAR), NULL),
    JSON_ARRAY('product_id', CAST(OLD.`product_id` AS CHAR), NULL),
    JSON_ARRAY('has_text_prices', CAST(OLD.`has_text_prices` AS CHAR), NULL),
    JSON_ARRAY('has_price', CAST(OLD.`has_price` AS CHAR), NULL),
    JSON_ARRAY('unit_price_string', CAST(OLD.`unit_price_string` AS CHAR), NULL),
    JSON_ARRAY('gross_price_string', CAST(OLD.`gross_price_string` AS CHAR), NULL),
    JSON_ARRAY('costing_id', CAST(OLD.`costing_id` AS CHAR), NULL),
    JSON_ARRAY('gross_unit_price', CAST(OLD.`gross_unit_price` AS CHAR), NULL),
    JSON_ARRAY('net_unit_price', CAST(OLD.`net_unit_price` AS CHAR), NULL),
    JSON_ARRAY('discount_percent', CAST(OLD.`discount_percent` AS CHAR), NULL),
    JSON_ARRAY('discount_amount_unit', CAST(OLD.`discount_amount_unit` AS CHAR), NULL),
    JSON_ARRAY('discount_amount_total', CAST(OLD.`discount_amount_total` AS CHAR), NULL),
    JSON_ARRAY('gross_price', CAST(OLD.`gross_price` AS CHAR), NULL),
    JSON_ARRAY('net_price', CAST(OLD.`net_price` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER document_sales_history_insert AFTER INSERT ON document_sales
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'document_sales', NEW.`document_id`, 'documents', NEW.`document_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('document_id', NULL, CAST(NEW.`document_id` AS CHAR)),
    JSON_ARRAY('enquiry_id', NULL, CAST(NEW.`enquiry_id` AS CHAR)),
    JSON_ARRAY('customer_id', NULL, CAST(NEW.`customer_id` AS CHAR)),
    JSON_ARRAY('source_document_id', NULL, CAST(NEW.`source_document_id` AS CHAR)),
    JSON_ARRAY('chain_id', NULL, CAST(NEW.`chain_id` AS CHAR)),
    JSON_ARRAY('revision', NULL, CAST(NEW.`revision` AS CHAR)),
    JSON_ARRAY('state', NULL, CAST(NEW.`state` AS CHAR)),
    JSON_ARRAY('gst', NULL, CAST(NEW.`gst` AS CHAR)),
    JSON_ARRAY('contact', NULL, CAST(NEW.`contact` AS CHAR)),
    JSON_ARRAY('comments', NULL, CAST(NEW.`comments` AS CHAR)),
    JSON_ARRAY('commercial_comments', NULL, CAST(NEW.`commercial_comments` AS CHAR)),
    JSON_ARRAY('issued_at', NULL, CAST(NEW.`issued_at` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER document_sales_history_update AFTER UPDATE ON document_sales
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'document_sales', NEW.`document_id`, 'documents', NEW.`document_id`, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`document_id` <=> BINARY NEW.`document_id`, NULL, JSON_ARRAY('document_id', CAST(OLD.`document_id` AS CHAR), CAST(NEW.`document_id` AS CHAR))),
    IF(BINARY OLD.`enquiry_id` <=> BINARY NEW.`enquiry_id`, NULL, JSON_ARRAY('enquiry_id', CAST(OLD.`enquiry_id` AS CHAR), CAST(NEW.`enquiry_id` AS CHAR))),
    IF(BINARY OLD.`customer_id` <=> BINARY NEW.`customer_id`, NULL, JSON_ARRAY('customer_id', CAST(OLD.`customer_id` AS CHAR), CAST(NEW.`customer_id` AS CHAR))),
    IF(BINARY OLD.`source_document_id` <=> BINARY NEW.`source_document_id`, NULL, JSON_ARRAY('source_document_id', CAST(OLD.`source_document_id` AS CHAR), CAST(NEW.`source_document_id` AS CHAR))),
    IF(BINARY OLD.`chain_id` <=> BINARY NEW.`chain_id`, NULL, JSON_ARRAY('chain_id', CAST(OLD.`chain_id` AS CHAR), CAST(NEW.`chain_id` AS CHAR))),
    IF(BINARY OLD.`revision` <=> BINARY NEW.`revision`, NULL, JSON_ARRAY('revision', CAST(OLD.`revision` AS CHAR), CAST(NEW.`revision` AS CHAR))),
    IF(BINARY OLD.`state` <=> BINARY NEW.`state`, NULL, JSON_ARRAY('state', CAST(OLD.`state` AS CHAR), CAST(NEW.`state` AS CHAR))),
    IF(BINARY OLD.`gst` <=> BINARY NEW.`gst`, NULL, JSON_ARRAY('gst', CAST(OLD.`gst` AS CHAR), CAST(NEW.`gst` AS CHAR))),
    IF(BINARY OLD.`contact` <=> BINARY NEW.`contact`, NULL, JSON_ARRAY('contact', CAST(OLD.`contact` AS CHAR), CAST(NEW.`contact` AS CHAR))),
    IF(BINARY OLD.`comments` <=> BINARY NEW.`comments`, NULL, JSON_ARRAY('comments', CAST(OLD.`comments` AS CHAR), CAST(NEW.`comments` AS CHAR))),
    IF(BINARY OLD.`commercial_comments` <=> BINARY NEW.`commercial_comments`, NULL, JSON_ARRAY('commercial_comments', CAST(OLD.`commercial_comments` AS CHAR), CAST(NEW.`commercial_comments` AS CHAR))),
    IF(BINARY OLD.`issued_at` <=> BINARY NEW.`issued_at`, NULL, JSON_ARRAY('issued_at', CAST(OLD.`issued_at` AS CHAR), CAST(NEW.`issued_at` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`document_id` <=> BINARY NEW.`document_id`)
   OR NOT (BINARY OLD.`enquiry_id` <=> BINARY NEW.`enquiry_id`)
   OR NOT (BINARY OLD.`customer_id` <=> BINARY NEW.`customer_id`)
   OR NOT (BINARY OLD.`source_document_id` <=> BINARY NEW.`source_document_id`)
   OR NOT (BINARY OLD.`chain_id` <=> BINARY NEW.`chain_id`)
   OR NOT (BINARY OLD.`revision` <=> BINARY NEW.`revision`)
   OR NOT (BINARY OLD.`state` <=> BINARY NEW.`state`)
   OR NOT (BINARY OLD.`gst` <=> BINARY NEW.`gst`)
   OR NOT (BINARY OLD.`contact` <=> BINARY NEW.`contact`)
   OR NOT (BINARY OLD.`comments` <=> BINARY NEW.`comments`)
   OR NOT (BINARY OLD.`commercial_comments` <=> BINARY NEW.`commercial_comments`)
   OR NOT (BINARY OLD.`issued_at` <=> BINARY NEW.`issued_at`);

CREATE OR REPLACE TRIGGER document_sales_history_delete AFTER DELETE ON document_sales
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'document_sales', OLD.`document_id`, 'documents', OLD.`document_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('document_id', CAST(OLD.`document_id` AS CHAR), NULL),
    JSON_ARRAY('enquiry_id', CAST(OLD.`enquiry_id` AS CHAR), NULL),
    JSON_ARRAY('customer_id', CAST(OLD.`customer_id` AS CHAR), NULL),
    JSON_ARRAY('source_document_id', CAST(OLD.`source_document_id` AS CHAR), NULL),
    JSON_ARRAY('chain_id', CAST(OLD.`chain_id` AS CHAR), NULL),
    JSON_ARRAY('revision', CAST(OLD.`revision` AS CHAR), NULL),
    JSON_ARRAY('state', CAST(OLD.`state` AS CHAR), NULL),
    JSON_ARRAY('gst', CAST(OLD.`gst` AS CHAR), NULL),
    JSON_ARRAY('contact', CAST(OLD.`contact` AS CHAR), NULL),
    JSON_ARRAY('comments', CAST(OLD.`comments` AS CHAR), NULL),
    JSON_ARRAY('commercial_comments', CAST(OLD.`commercial_comments` AS CHAR), NULL),
    JSON_ARRAY('issued_at', CAST(OLD.`issued_at` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER document_sendings_history_insert AFTER INSERT ON document_sendings
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'document_sendings', NEW.`id`, 'documents', NEW.`document_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('document_id', NULL, CAST(NEW.`document_id` AS CHAR)),
    JSON_ARRAY('sent_at', NULL, CAST(NEW.`sent_at` AS CHAR)),
    JSON_ARRAY('user_id', NULL, CAST(NEW.`user_id` AS CHAR)),
    JSON_ARRAY('to_addresses', NULL, CAST(NEW.`to_addresses` AS CHAR)),
    JSON_ARRAY('cc_addresses', NULL, CAST(NEW.`cc_addresses` AS CHAR)),
    JSON_ARRAY('subject', NULL, CAST(NEW.`subject` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER document_sendings_history_update AFTER UPDATE ON document_sendings
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'document_sendings', NEW.`id`, 'documents', NEW.`document_id`, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`document_id` <=> BINARY NEW.`document_id`, NULL, JSON_ARRAY('document_id', CAST(OLD.`document_id` AS CHAR), CAST(NEW.`document_id` AS CHAR))),
    IF(BINARY OLD.`sent_at` <=> BINARY NEW.`sent_at`, NULL, JSON_ARRAY('sent_at', CAST(OLD.`sent_at` AS CHAR), CAST(NEW.`sent_at` AS CHAR))),
    IF(BINARY OLD.`user_id` <=> BINARY NEW.`user_id`, NULL, JSON_ARRAY('user_id', CAST(OLD.`user_id` AS CHAR), CAST(NEW.`user_id` AS CHAR))),
    IF(BINARY OLD.`to_addresses` <=> BINARY NEW.`to_addresses`, NULL, JSON_ARRAY('to_addresses', CAST(OLD.`to_addresses` AS CHAR), CAST(NEW.`to_addresses` AS CHAR))),
    IF(BINARY OLD.`cc_addresses` <=> BINARY NEW.`cc_addresses`, NULL, JSON_ARRAY('cc_addresses', CAST(OLD.`cc_addresses` AS CHAR), CAST(NEW.`cc_addresses` AS CHAR))),
    IF(BINARY OLD.`subject` <=> BINARY NEW.`subject`, NULL, JSON_ARRAY('subject', CAST(OLD.`subject` AS CHAR), CAST(NEW.`subject` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`document_id` <=> BINARY NEW.`document_id`)
   OR NOT (BINARY OLD.`sent_at` <=> BINARY NEW.`sent_at`)
   OR NOT (BINARY OLD.`user_id` <=> BINARY NEW.`user_id`)
   OR NOT (BINARY OLD.`to_addresses` <=> BINARY NEW.`to_addresses`)
   OR NOT (BINARY OLD.`cc_addresses` <=> BINARY NEW.`cc_addresses`)
   OR NOT (BINARY OLD.`subject` <=> BINARY NEW.`subject`);

CREATE OR REPLACE TRIGGER document_sendings_history_delete AFTER DELETE ON document_sendings
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'document_sendings', OLD.`id`, 'documents', OLD.`document_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('document_id', CAST(OLD.`document_id` AS CHAR), NULL),
    JSON_ARRAY('sent_at', CAST(OLD.`sent_at` AS CHAR), NULL),
    JSON_ARRAY('user_id', CAST(OLD.`user_id` AS CHAR), NULL),
    JSON_ARRAY('to_addresses', CAST(OLD.`to_addresses` AS CHAR), NULL),
    JSON_ARRAY('cc_addresses', CAST(OLD.`cc_addresses` AS CHAR), NULL),
    JSON_ARRAY('subject', CAST(OLD.`subject` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER pdf_files_history_insert AFTER INSERT ON pdf_files
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'pdf_files', NEW.`file_name`, 'documents', NEW.`document_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('file_name', NULL, CAST(NEW.`file_name` AS CHAR)),
    JSON_ARRAY('document_id', NULL, CAST(NEW.`document_id` AS CHAR)),
    JSON_ARRAY('created', NULL, CAST(NEW.`created` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER pdf_files_history_update AFTER UPDATE ON pdf_files
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'pdf_files', NEW.`file_name`, 'documents', NEW.`document_id`, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`file_name` <=> BINARY NEW.`file_name`, NULL, JSON_ARRAY('file_name', CAST(OLD.`file_name` AS CHAR), CAST(NEW.`file_name` AS CHAR))),
    IF(BINARY OLD.`document_id` <=> BINARY NEW.`document_id`, NULL, JSON_ARRAY('document_id', CAST(OLD.`document_id` AS CHAR), CAST(NEW.`document_id` AS CHAR))),
    IF(BINARY OLD.`created` <=> BINARY NEW.`created`, NULL, JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), CAST(NEW.`created` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`file_name` <=> BINARY NEW.`file_name`)
   OR NOT (BINARY OLD.`document_id` <=> BINARY NEW.`document_id`)
   OR NOT (BINARY OLD.`created` <=> BINARY NEW.`created`);

CREATE OR REPLACE TRIGGER pdf_files_history_delete AFTER DELETE ON pdf_files
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'pdf_files', OLD.`file_name`, 'documents', OLD.`document_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('file_name', CAST(OLD.`file_name` AS CHAR), NULL),
    JSON_ARRAY('document_id', CAST(OLD.`document_id` AS CHAR), NULL),
    JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER countries_history_insert AFTER INSERT ON countries
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'countries', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('name', NULL, CAST(NEW.`name` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER countries_history_update AFTER UPDATE ON countries
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'countries', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`name` <=> BINARY NEW.`name`, NULL, JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), CAST(NEW.`name` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`name` <=> BINARY NEW.`name`);

CREATE OR REPLACE TRIGGER countries_history_delete AFTER DELETE ON countries
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'countries', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER statuses_history_insert AFTER INSERT ON statuses
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'statuses', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('name', NULL, CAST(NEW.`name` AS CHAR)),
    JSON_ARRAY('color', NULL, CAST(NEW.`color` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER statuses_history_update AFTER UPDATE ON statuses
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'statuses', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`name` <=> BINARY NEW.`name`, NULL, JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), CAST(NEW.`name` AS CHAR))),
    IF(BINARY OLD.`color` <=> BINARY NEW.`color`, NULL, JSON_ARRAY('color', CAST(OLD.`color` AS CHAR), CAST(NEW.`color` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`name` <=> BINARY NEW.`name`)
   OR NOT (BINARY OLD.`color` <=> BINARY NEW.`color`);

CREATE OR REPLACE TRIGGER statuses_history_delete AFTER DELETE ON statuses
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'statuses', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), NULL),
    JSON_ARRAY('color', CAST(OLD.`color` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER states_history_insert AFTER INSERT ON states
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'states', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('name', NULL, CAST(NEW.`name` AS CHAR)),
    JSON_ARRAY('shortform', NULL, CAST(NEW.`shortform` AS CHAR)),
    JSON_ARRAY('enqform', NULL, CAST(NEW.`enqform` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER states_history_update AFTER UPDATE ON states
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'states', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`name` <=> BINARY NEW.`name`, NULL, JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), CAST(NEW.`name` AS CHAR))),
    IF(BINARY OLD.`shortform` <=> BINARY NEW.`shortform`, NULL, JSON_ARRAY('shortform', CAST(OLD.`shortform` AS CHAR), CAST(NEW.`shortform` AS CHAR))),
    IF(BINARY OLD.`enqform` <=> BINARY NEW.`enqform`, NULL, JSON_ARRAY('enqform', CAST(OLD.`enqform` AS CHAR), CAST(NEW.`enqform` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`name` <=> BINARY NEW.`name`)
   OR NOT (BINARY OLD.`shortform` <=> BINARY NEW.`shortform`)
   OR NOT (BINARY OLD.`enqform` <=> BINARY NEW.`enqform`);

CREATE OR REPLACE TRIGGER states_history_delete AFTER DELETE ON states
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'states', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), NULL),
    JSON_ARRAY('shortform', CAST(OLD.`shortform` AS CHAR), NULL),
    JSON_ARRAY('enqform', CAST(OLD.`enqform` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER principles_history_insert AFTER INSERT ON principles
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'principles', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('name', NULL, CAST(NEW.`name` AS CHAR)),
    JSON_ARRAY('short_name', NULL, CAST(NEW.`short_name` AS CHAR)),
    JSON_ARRAY('code', NULL, CAST(NEW.`code` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER principles_history_update AFTER UPDATE ON principles
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'principles', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`name` <=> BINARY NEW.`name`, NULL, JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), CAST(NEW.`name` AS CHAR))),
    IF(BINARY OLD.`short_name` <=> BINARY NEW.`short_name`, NULL, JSON_ARRAY('short_name', CAST(OLD.`short_name` AS CHAR), CAST(NEW.`short_name` AS CHAR))),
    IF(BINARY OLD.`code` <=> BINARY NEW.`code`, NULL, JSON_ARRAY('code', CAST(OLD.`code` AS CHAR), CAST(NEW.`code` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`name` <=> BINARY NEW.`name`)
   OR NOT (BINARY OLD.`short_name` <=> BINARY NEW.`short_name`)
   OR NOT (BINARY OLD.`code` <=> BINARY NEW.`code`);

CREATE OR REPLACE TRIGGER principles_history_delete AFTER DELETE ON principles
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'principles', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), NULL),
    JSON_ARRAY('short_name', CAST(OLD.`short_name` AS CHAR), NULL),
    JSON_ARRAY('code', CAST(OLD.`code` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER users_history_insert AFTER INSERT ON users
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'users', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('username', NULL, CAST(NEW.`username` AS CHAR)),
    JSON_ARRAY('first_name', NULL, CAST(NEW.`first_name` AS CHAR)),
    JSON_ARRAY('last_name', NULL, CAST(NEW.`last_name` AS CHAR)),
    JSON_ARRAY('email', NULL, CAST(NEW.`email` AS CHAR)),
    JSON_ARRAY('type', NULL, CAST(NEW.`type` AS CHAR)),
    JSON_ARRAY('enabled', NULL, CAST(NEW.`enabled` AS CHAR)),
    JSON_ARRAY('archived', NULL, CAST(NEW.`archived` AS CHAR)),
    JSON_ARRAY('mobile', NULL, CAST(NEW.`mobile` AS CHAR)),
    JSON_ARRAY('direct_phone', NULL, CAST(NEW.`direct_phone` AS CHAR)),
    JSON_ARRAY('phone', NULL, CAST(NEW.`phone` AS CHAR)),
    JSON_ARRAY('phone_extension', NULL, CAST(NEW.`phone_extension` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER users_history_update AFTER UPDATE ON users
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'users', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`username` <=> BINARY NEW.`username`, NULL, JSON_ARRAY('username', CAST(OLD.`username` AS CHAR), CAST(NEW.`username` AS CHAR))),
    IF(BINARY OLD.`first_name` <=> BINARY NEW.`first_name`, NULL, JSON_ARRAY('first_name', CAST(OLD.`first_name` AS CHAR), CAST(NEW.`first_name` AS CHAR))),
    IF(BINARY OLD.`last_name` <=> BINARY NEW.`last_name`, NULL, JSON_ARRAY('last_name', CAST(OLD.`last_name` AS CHAR), CAST(NEW.`last_name` AS CHAR))),
    IF(BINARY OLD.`email` <=> BINARY NEW.`email`, NULL, JSON_ARRAY('email', CAST(OLD.`email` AS CHAR), CAST(NEW.`email` AS CHAR))),
    IF(BINARY OLD.`type` <=> BINARY NEW.`type`, NULL, JSON_ARRAY('type', CAST(OLD.`type` AS CHAR), CAST(NEW.`type` AS CHAR))),
    IF(BINARY OLD.`enabled` <=> BINARY NEW.`enabled`, NULL, JSON_ARRAY('enabled', CAST(OLD.`enabled` AS CHAR), CAST(NEW.`enabled` AS CHAR))),
    IF(BINARY OLD.`archived` <=> BINARY NEW.`archived`, NULL, JSON_ARRAY('archived', CAST(OLD.`archived` AS CHAR), CAST(NEW.`archived` AS CHAR))),
    IF(BINARY OLD.`mobile` <=> BINARY NEW.`mobile`, NULL, JSON_ARRAY('mobile', CAST(OLD.`mobile` AS CHAR), CAST(NEW.`mobile` AS CHAR))),
    IF(BINARY OLD.`direct_phone` <=> BINARY NEW.`direct_phone`, NULL, JSON_ARRAY('direct_phone', CAST(OLD.`direct_phone` AS CHAR), CAST(NEW.`direct_phone` AS CHAR))),
    IF(BINARY OLD.`phone` <=> BINARY NEW.`phone`, NULL, JSON_ARRAY('phone', CAST(OLD.`phone` AS CHAR), CAST(NEW.`phone` AS CHAR))),
    IF(BINARY OLD.`phone_extension` <=> BINARY NEW.`phone_extension`, NULL, JSON_ARRAY('phone_extension', CAST(OLD.`phone_extension` AS CHAR), CAST(NEW.`phone_extension` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`username` <=> BINARY NEW.`username`)
   OR NOT (BINARY OLD.`first_name` <=> BINARY NEW.`first_name`)
   OR NOT (BINARY OLD.`last_name` <=> BINARY NEW.`last_name`)
   OR NOT (BINARY OLD.`email` <=> BINARY NEW.`email`)
   OR NOT (BINARY OLD.`type` <=> BINARY NEW.`type`)
   OR NOT (BINARY OLD.`enabled` <=> BINARY NEW.`enabled`)
   OR NOT (BINARY OLD.`archived` <=> BINARY NEW.`archived`)
   OR NOT (BINARY OLD.`mobile` <=> BINARY NEW.`mobile`)
   OR NOT (BINARY OLD.`direct_phone` <=> BINARY NEW.`direct_phone`)
   OR NOT (BINARY OLD.`phone` <=> BINARY NEW.`phone`)
   OR NOT (BINARY OLD.`phone_extension` <=> BINARY NEW.`phone_extension`);

CREATE OR REPLACE TRIGGER users_history_delete AFTER DELETE ON users
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'users', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('username', CAST(OLD.`username` AS CHAR), NULL),
    JSON_ARRAY('first_name', CAST(OLD.`first_name` AS CHAR), NULL),
    JSON_ARRAY('last_name', CAST(OLD.`last_name` AS CHAR), NULL),
    JSON_ARRAY('email', CAST(OLD.`email` AS CHAR), NULL),
    JSON_ARRAY('type', CAST(OLD.`type` AS CHAR), NULL),
    JSON_ARRAY('enabled', CAST(OLD.`enabled` AS CHAR), NULL),
    JSON_ARRAY('archived', CAST(OLD.`archived` AS CHAR), NULL),
    JSON_ARRAY('mobile', CAST(OLD.`mobile` AS CHAR), NULL),
    JSON_ARRAY('direct_phone', CAST(OLD.`direct_phone` AS CHAR), NULL),
    JSON_ARRAY('phone', CAST(OLD.`phone` AS CHAR), NULL),
    JSON_ARRAY('phone_extension', CAST(OLD.`phone_extension` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER customer_categories_history_insert AFTER INSERT ON customer_categories
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'customer_categories', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('name', NULL, CAST(NEW.`name` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER customer_categories_history_update AFTER UPDATE ON customer_categories
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'customer_categories', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`name` <=> BINARY NEW.`name`, NULL, JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), CAST(NEW.`name` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`name` <=> BINARY NEW.`name`);

CREATE OR REPLACE TRIGGER customer_categories_history_delete AFTER DELETE ON customer_categories
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'customer_categories', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER product_categories_history_insert AFTER INSERT ON product_categories
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'product_categories', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('name', NULL, CAST(NEW.`name` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER product_categories_history_update AFTER UPDATE ON product_categories
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'product_categories', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`name` <=> BINARY NEW.`name`, NULL, JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), CAST(NEW.`name` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`name` <=> BINARY NEW.`name`);

CREATE OR REPLACE TRIGGER product_categories_history_delete AFTER DELETE ON product_categories
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'product_categories', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER company_settings_history_insert AFTER INSERT ON company_settings
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'company_settings', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('name', NULL, CAST(NEW.`name` AS CHAR)),
    JSON_ARRAY('abn', NULL, CAST(NEW.`abn` AS CHAR)),
    JSON_ARRAY('street_address', NULL, CAST(NEW.`street_address` AS CHAR)),
    JSON_ARRAY('postal_address', NULL, CAST(NEW.`postal_address` AS CHAR)),
    JSON_ARRAY('phone', NULL, CAST(NEW.`phone` AS CHAR)),
    JSON_ARRAY('email', NULL, CAST(NEW.`email` AS CHAR)),
    JSON_ARRAY('website', NULL, CAST(NEW.`website` AS CHAR)),
    JSON_ARRAY('bank_name', NULL, CAST(NEW.`bank_name` AS CHAR)),
    JSON_ARRAY('bank_account_name', NULL, CAST(NEW.`bank_account_name` AS CHAR)),
    JSON_ARRAY('bank_bsb', NULL, CAST(NEW.`bank_bsb` AS CHAR)),
    JSON_ARRAY('bank_account_number', NULL, CAST(NEW.`bank_account_number` AS CHAR)),
    JSON_ARRAY('payment_terms_days', NULL, CAST(NEW.`payment_terms_days` AS CHAR)),
    JSON_ARRAY('quote_validity_days', NULL, CAST(NEW.`quote_validity_days` AS CHAR)),
    JSON_ARRAY('gst_rate_hundredths', NULL, CAST(NEW.`gst_rate_hundredths` AS CHAR)),
    JSON_ARRAY('updated_at', NULL, CAST(NEW.`updated_at` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER company_settings_history_update AFTER UPDATE ON company_settings
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'company_settings', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`name` <=> BINARY NEW.`name`, NULL, JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), CAST(NEW.`name` AS CHAR))),
    IF(BINARY OLD.`abn` <=> BINARY NEW.`abn`, NULL, JSON_ARRAY('abn', CAST(OLD.`abn` AS CHAR), CAST(NEW.`abn` AS CHAR))),
    IF(BINARY OLD.`street_address` <=> BINARY NEW.`street_address`, NULL, JSON_ARRAY('street_address', CAST(OLD.`street_address` AS CHAR), CAST(NEW.`street_address` AS CHAR))),
    IF(BINARY OLD.`postal_address` <=> BINARY NEW.`postal_address`, NULL, JSON_ARRAY('postal_address', CAST(OLD.`postal_address` AS CHAR), CAST(NEW.`postal_address` AS CHAR))),
    IF(BINARY OLD.`phone` <=> BINARY NEW.`phone`, NULL, JSON_ARRAY('phone', CAST(OLD.`phone` AS CHAR), CAST(NEW.`phone` AS CHAR))),
    IF(BINARY OLD.`email` <=> BINARY NEW.`email`, NULL, JSON_ARRAY('email', CAST(OLD.`email` AS CHAR), CAST(NEW.`email` AS CHAR))),
    IF(BINARY OLD.`website` <=> BINARY NEW.`website`, NULL, JSON_ARRAY('website', CAST(OLD.`website` AS CHAR), CAST(NEW.`website` AS CHAR))),
    IF(BINARY OLD.`bank_name` <=> BINARY NEW.`bank_name`, NULL, JSON_ARRAY('bank_name', CAST(OLD.`bank_name` AS CHAR), CAST(NEW.`bank_name` AS CHAR))),
    IF(BINARY OLD.`bank_account_name` <=> BINARY NEW.`bank_account_name`, NULL, JSON_ARRAY('bank_account_name', CAST(OLD.`bank_account_name` AS CHAR), CAST(NEW.`bank_account_name` AS CHAR))),
    IF(BINARY OLD.`bank_bsb` <=> BINARY NEW.`bank_bsb`, NULL, JSON_ARRAY('bank_bsb', CAST(OLD.`bank_bsb` AS CHAR), CAST(NEW.`bank_bsb` AS CHAR))),
    IF(BINARY OLD.`bank_account_number` <=> BINARY NEW.`bank_account_number`, NULL, JSON_ARRAY('bank_account_number', CAST(OLD.`bank_account_number` AS CHAR), CAST(NEW.`bank_account_number` AS CHAR))),
    IF(BINARY OLD.`payment_terms_days` <=> BINARY NEW.`payment_terms_days`, NULL, JSON_ARRAY('payment_terms_days', CAST(OLD.`payment_terms_days` AS CHAR), CAST(NEW.`payment_terms_days` AS CHAR))),
    IF(BINARY OLD.`quote_validity_days` <=> BINARY NEW.`quote_validity_days`, NULL, JSON_ARRAY('quote_validity_days', CAST(OLD.`quote_validity_days` AS CHAR), CAST(NEW.`quote_validity_days` AS CHAR))),
    IF(BINARY OLD.`gst_rate_hundredths` <=> BINARY NEW.`gst_rate_hundredths`, NULL, JSON_ARRAY('gst_rate_hundredths', CAST(OLD.`gst_rate_hundredths` AS CHAR), CAST(NEW.`gst_rate_hundredths` AS CHAR))),
    IF(BINARY OLD.`updated_at` <=> BINARY NEW.`updated_at`, NULL, JSON_ARRAY('updated_at', CAST(OLD.`updated_at` AS CHAR), CAST(NEW.`updated_at` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`name` <=> BINARY NEW.`name`)
   OR NOT (BINARY OLD.`abn` <=> BINARY NEW.`abn`)
   OR NOT (BINARY OLD.`street_address` <=> BINARY NEW.`street_address`)
   OR NOT (BINARY OLD.`postal_address` <=> BINARY NEW.`postal_address`)
   OR NOT (BINARY OLD.`phone` <=> BINARY NEW.`phone`)
   OR NOT (BINARY OLD.`email` <=> BINARY NEW.`email`)
   OR NOT (BINARY OLD.`website` <=> BINARY NEW.`website`)
   OR NOT (BINARY OLD.`bank_name` <=> BINARY NEW.`bank_name`)
   OR NOT (BINARY OLD.`bank_account_name` <=> BINARY NEW.`bank_account_name`)
   OR NOT (BINARY OLD.`bank_bsb` <=> BINARY NEW.`bank_bsb`)
   OR NOT (BINARY OLD.`bank_account_number` <=> BINARY NEW.`bank_account_number`)
   OR NOT (BINARY OLD.`payment_terms_days` <=> BINARY NEW.`payment_terms_days`)
   OR NOT (BINARY OLD.`quote_validity_days` <=> BINARY NEW.`quote_validity_days`)
   OR NOT (BINARY OLD.`gst_rate_hundredths` <=> BINARY NEW.`gst_rate_hundredths`)
   OR NOT (BINARY OLD.`updated_at` <=> BINARY NEW.`updated_at`);

CREATE OR REPLACE TRIGGER company_settings_history_delete AFTER DELETE ON company_settings
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'company_settings', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), NULL),
    JSON_ARRAY('abn', CAST(OLD.`abn` AS CHAR), NULL),
    JSON_ARRAY('street_address', CAST(OLD.`street_address` AS CHAR), NULL),
    JSON_ARRAY('postal_address', CAST(OLD.`postal_address` AS CHAR), NULL),
    JSON_ARRAY('phone', CAST(OLD.`phone` AS CHAR), NULL),
    JSON_ARRAY('email', CAST(OLD.`email` AS CHAR), NULL),
    JSON_ARRAY('website', CAST(OLD.`website` AS CHAR), NULL),
    JSON_ARRAY('bank_name', CAST(OLD.`bank_name` AS CHAR), NULL),
    JSON_ARRAY('bank_account_name', CAST(OLD.`bank_account_name` AS CHAR), NULL),
    JSON_ARRAY('bank_bsb', CAST(OLD.`bank_bsb` AS CHAR), NULL),
    JSON_ARRAY('bank_account_number', CAST(OLD.`bank_account_number` AS CHAR), NULL),
    JSON_ARRAY('payment_terms_days', CAST(OLD.`payment_terms_days` AS CHAR), NULL),
    JSON_ARRAY('quote_validity_days', CAST(OLD.`quote_validity_days` AS CHAR), NULL),
    JSON_ARRAY('gst_rate_hundredths', CAST(OLD.`gst_rate_hundredths` AS CHAR), NULL),
    JSON_ARRAY('updated_at', CAST(OLD.`updated_at` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER mail_relay_history_insert AFTER INSERT ON mail_relay
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'mail_relay', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('host', NULL, CAST(NEW.`host` AS CHAR)),
    JSON_ARRAY('port', NULL, CAST(NEW.`port` AS CHAR)),
    JSON_ARRAY('security', NULL, CAST(NEW.`security` AS CHAR)),
    JSON_ARRAY('user_name', NULL, CAST(NEW.`user_name` AS CHAR)),
    JSON_ARRAY('from_address', NULL, CAST(NEW.`from_address` AS CHAR)),
    JSON_ARRAY('updated_at', NULL, CAST(NEW.`updated_at` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER mail_relay_history_update AFTER UPDATE ON mail_relay
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'mail_relay', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`host` <=> BINARY NEW.`host`, NULL, JSON_ARRAY('host', CAST(OLD.`host` AS CHAR), CAST(NEW.`host` AS CHAR))),
    IF(BINARY OLD.`port` <=> BINARY NEW.`port`, NULL, JSON_ARRAY('port', CAST(OLD.`port` AS CHAR), CAST(NEW.`port` AS CHAR))),
    IF(BINARY OLD.`security` <=> BINARY NEW.`security`, NULL, JSON_ARRAY('security', CAST(OLD.`security` AS CHAR), CAST(NEW.`security` AS CHAR))),
    IF(BINARY OLD.`user_name` <=> BINARY NEW.`user_name`, NULL, JSON_ARRAY('user_name', CAST(OLD.`user_name` AS CHAR), CAST(NEW.`user_name` AS CHAR))),
    IF(BINARY OLD.`from_address` <=> BINARY NEW.`from_address`, NULL, JSON_ARRAY('from_address', CAST(OLD.`from_address` AS CHAR), CAST(NEW.`from_address` AS CHAR))),
    IF(BINARY OLD.`updated_at` <=> BINARY NEW.`updated_at`, NULL, JSON_ARRAY('updated_at', CAST(OLD.`updated_at` AS CHAR), CAST(NEW.`updated_at` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`host` <=> BINARY NEW.`host`)
   OR NOT (BINARY OLD.`port` <=> BINARY NEW.`port`)
   OR NOT (BINARY OLD.`security` <=> BINARY NEW.`security`)
   OR NOT (BINARY OLD.`user_name` <=> BINARY NEW.`user_name`)
   OR NOT (BINARY OLD.`from_address` <=> BINARY NEW.`from_address`)
   OR NOT (BINARY OLD.`updated_at` <=> BINARY NEW.`updated_at`);

CREATE OR REPLACE TRIGGER mail_relay_history_delete AFTER DELETE ON mail_relay
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'mail_relay', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('host', CAST(OLD.`host` AS CHAR), NULL),
    JSON_ARRAY('port', CAST(OLD.`port` AS CHAR), NULL),
    JSON_ARRAY('security', CAST(OLD.`security` AS CHAR), NULL),
    JSON_ARRAY('user_name', CAST(OLD.`user_name` AS CHAR), NULL),
    JSON_ARRAY('from_address', CAST(OLD.`from_address` AS CHAR), NULL),
    JSON_ARRAY('updated_at', CAST(OLD.`updated_at` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER accounts_history_insert AFTER INSERT ON accounts
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'accounts', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('username', NULL, CAST(NEW.`username` AS CHAR)),
    JSON_ARRAY('user_id', NULL, CAST(NEW.`user_id` AS CHAR)),
    JSON_ARRAY('role', NULL, CAST(NEW.`role` AS CHAR)),
    JSON_ARRAY('disabled', NULL, CAST(NEW.`disabled` AS CHAR)),
    JSON_ARRAY('created', NULL, CAST(NEW.`created` AS CHAR)),
    JSON_ARRAY('password_changed', NULL, CAST(NEW.`password_changed` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER accounts_history_update AFTER UPDATE ON accounts
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'accounts', NEW.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`username` <=> BINARY NEW.`username`, NULL, JSON_ARRAY('username', CAST(OLD.`username` AS CHAR), CAST(NEW.`username` AS CHAR))),
    IF(BINARY OLD.`user_id` <=> BINARY NEW.`user_id`, NULL, JSON_ARRAY('user_id', CAST(OLD.`user_id` AS CHAR), CAST(NEW.`user_id` AS CHAR))),
    IF(BINARY OLD.`role` <=> BINARY NEW.`role`, NULL, JSON_ARRAY('role', CAST(OLD.`role` AS CHAR), CAST(NEW.`role` AS CHAR))),
    IF(BINARY OLD.`disabled` <=> BINARY NEW.`disabled`, NULL, JSON_ARRAY('disabled', CAST(OLD.`disabled` AS CHAR), CAST(NEW.`disabled` AS CHAR))),
    IF(BINARY OLD.`created` <=> BINARY NEW.`created`, NULL, JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), CAST(NEW.`created` AS CHAR))),
    IF(BINARY OLD.`password_changed` <=> BINARY NEW.`password_changed`, NULL, JSON_ARRAY('password_changed', CAST(OLD.`password_changed` AS CHAR), CAST(NEW.`password_changed` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`username` <=> BINARY NEW.`username`)
   OR NOT (BINARY OLD.`user_id` <=> BINARY NEW.`user_id`)
   OR NOT (BINARY OLD.`role` <=> BINARY NEW.`role`)
   OR NOT (BINARY OLD.`disabled` <=> BINARY NEW.`disabled`)
   OR NOT (BINARY OLD.`created` <=> BINARY NEW.`created`)
   OR NOT (BINARY OLD.`password_changed` <=> BINARY NEW.`password_changed`);

CREATE OR REPLACE TRIGGER accounts_history_delete AFTER DELETE ON accounts
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'accounts', OLD.`id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('username', CAST(OLD.`username` AS CHAR), NULL),
    JSON_ARRAY('user_id', CAST(OLD.`user_id` AS CHAR), NULL),
    JSON_ARRAY('role', CAST(OLD.`role` AS CHAR), NULL),
    JSON_ARRAY('disabled', CAST(OLD.`disabled` AS CHAR), NULL),
    JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), NULL),
    JSON_ARRAY('password_changed', CAST(OLD.`password_changed` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER api_tokens_history_insert AFTER INSERT ON api_tokens
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'api_tokens', NEW.`id`, 'accounts', NEW.`account_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', NULL, CAST(NEW.`id` AS CHAR)),
    JSON_ARRAY('account_id', NULL, CAST(NEW.`account_id` AS CHAR)),
    JSON_ARRAY('name', NULL, CAST(NEW.`name` AS CHAR)),
    JSON_ARRAY('role', NULL, CAST(NEW.`role` AS CHAR)),
    JSON_ARRAY('created', NULL, CAST(NEW.`created` AS CHAR)),
    JSON_ARRAY('revoked', NULL, CAST(NEW.`revoked` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER api_tokens_history_update AFTER UPDATE ON api_tokens
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'api_tokens', NEW.`id`, 'accounts', NEW.`account_id`, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`id` <=> BINARY NEW.`id`, NULL, JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), CAST(NEW.`id` AS CHAR))),
    IF(BINARY OLD.`account_id` <=> BINARY NEW.`account_id`, NULL, JSON_ARRAY('account_id', CAST(OLD.`account_id` AS CHAR), CAST(NEW.`account_id` AS CHAR))),
    IF(BINARY OLD.`name` <=> BINARY NEW.`name`, NULL, JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), CAST(NEW.`name` AS CHAR))),
    IF(BINARY OLD.`role` <=> BINARY NEW.`role`, NULL, JSON_ARRAY('role', CAST(OLD.`role` AS CHAR), CAST(NEW.`role` AS CHAR))),
    IF(BINARY OLD.`created` <=> BINARY NEW.`created`, NULL, JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), CAST(NEW.`created` AS CHAR))),
    IF(BINARY OLD.`revoked` <=> BINARY NEW.`revoked`, NULL, JSON_ARRAY('revoked', CAST(OLD.`revoked` AS CHAR), CAST(NEW.`revoked` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`id` <=> BINARY NEW.`id`)
   OR NOT (BINARY OLD.`account_id` <=> BINARY NEW.`account_id`)
   OR NOT (BINARY OLD.`name` <=> BINARY NEW.`name`)
   OR NOT (BINARY OLD.`role` <=> BINARY NEW.`role`)
   OR NOT (BINARY OLD.`created` <=> BINARY NEW.`created`)
   OR NOT (BINARY OLD.`revoked` <=> BINARY NEW.`revoked`);

CREATE OR REPLACE TRIGGER api_tokens_history_delete AFTER DELETE ON api_tokens
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'api_tokens', OLD.`id`, 'accounts', OLD.`account_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('id', CAST(OLD.`id` AS CHAR), NULL),
    JSON_ARRAY('account_id', CAST(OLD.`account_id` AS CHAR), NULL),
    JSON_ARRAY('name', CAST(OLD.`name` AS CHAR), NULL),
    JSON_ARRAY('role', CAST(OLD.`role` AS CHAR), NULL),
    JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), NULL),
    JSON_ARRAY('revoked', CAST(OLD.`revoked` AS CHAR), NULL)), ']')
FROM DUAL;

INSERT IGNORE INTO schema_migrations (version, name, applied_at) VALUES (7, 'change_history', UTC_TIMESTAMP(6));
