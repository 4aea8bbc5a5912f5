-- A customer's contact people. A contact person stays a row of users (type
-- 'contact'), because that is what an enquiry's contact_user_id names and
-- what the enquiry lists show; this table says whose contact the person is
-- and in what role. A person may be the contact of more than one customer.
CREATE TABLE IF NOT EXISTS customer_contacts (
  customer_id INT NOT NULL,
  user_id INT NOT NULL,
  role VARCHAR(255) NOT NULL DEFAULT '',
  created DATETIME(6) NOT NULL,
  PRIMARY KEY (customer_id, user_id),
  KEY customer_contacts_user (user_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Whether a new enquiry or document for a customer of the country starts
-- with GST ticked. A country without a row here starts with GST when it is
-- Australia, so a fresh office needs no set-up and the reference data may be
-- loaded after this file.
CREATE TABLE IF NOT EXISTS country_gst (
  country_id INT NOT NULL PRIMARY KEY,
  gst TINYINT NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Existing contacts: every contact person that an enquiry names together with
-- its customer becomes that customer's contact. Rows whose customer or person
-- is gone, or whose person is staff, are left as they are.
INSERT IGNORE INTO customer_contacts (customer_id, user_id, role, created)
SELECT DISTINCT e.customer_id, e.contact_user_id, '', UTC_TIMESTAMP(6)
FROM enquiries e
JOIN customers c ON c.id = e.customer_id
JOIN users u ON u.id = e.contact_user_id AND u.type = 'contact';

-- Their changes go into the history like every recorded table's
-- (made by scripts/history-triggers customer_contacts country_gst).
CREATE OR REPLACE TRIGGER customer_contacts_history_insert AFTER INSERT ON customer_contacts
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'customer_contacts', NEW.`user_id`, 'customers', NEW.`customer_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('customer_id', NULL, CAST(NEW.`customer_id` AS CHAR)),
    JSON_ARRAY('user_id', NULL, CAST(NEW.`user_id` AS CHAR)),
    JSON_ARRAY('role', NULL, CAST(NEW.`role` AS CHAR)),
    JSON_ARRAY('created', NULL, CAST(NEW.`created` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER customer_contacts_history_update AFTER UPDATE ON customer_contacts
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'customer_contacts', NEW.`user_id`, 'customers', NEW.`customer_id`, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`customer_id` <=> BINARY NEW.`customer_id`, NULL, JSON_ARRAY('customer_id', CAST(OLD.`customer_id` AS CHAR), CAST(NEW.`customer_id` AS CHAR))),
    IF(BINARY OLD.`user_id` <=> BINARY NEW.`user_id`, NULL, JSON_ARRAY('user_id', CAST(OLD.`user_id` AS CHAR), CAST(NEW.`user_id` AS CHAR))),
    IF(BINARY OLD.`role` <=> BINARY NEW.`role`, NULL, JSON_ARRAY('role', CAST(OLD.`role` AS CHAR), CAST(NEW.`role` AS CHAR))),
    IF(BINARY OLD.`created` <=> BINARY NEW.`created`, NULL, JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), CAST(NEW.`created` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`customer_id` <=> BINARY NEW.`customer_id`)
   OR NOT (BINARY OLD.`user_id` <=> BINARY NEW.`user_id`)
   OR NOT (BINARY OLD.`role` <=> BINARY NEW.`role`)
   OR NOT (BINARY OLD.`created` <=> BINARY NEW.`created`);

CREATE OR REPLACE TRIGGER customer_contacts_history_delete AFTER DELETE ON customer_contacts
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'customer_contacts', OLD.`user_id`, 'customers', OLD.`customer_id`, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('customer_id', CAST(OLD.`customer_id` AS CHAR), NULL),
    JSON_ARRAY('user_id', CAST(OLD.`user_id` AS CHAR), NULL),
    JSON_ARRAY('role', CAST(OLD.`role` AS CHAR), NULL),
    JSON_ARRAY('created', CAST(OLD.`created` AS CHAR), NULL)), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER country_gst_history_insert AFTER INSERT ON country_gst
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'created'),
  'country_gst', NEW.`country_id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('country_id', NULL, CAST(NEW.`country_id` AS CHAR)),
    JSON_ARRAY('gst', NULL, CAST(NEW.`gst` AS CHAR))), ']')
FROM DUAL;

CREATE OR REPLACE TRIGGER country_gst_history_update AFTER UPDATE ON country_gst
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'changed'),
  'country_gst', NEW.`country_id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    IF(BINARY OLD.`country_id` <=> BINARY NEW.`country_id`, NULL, JSON_ARRAY('country_id', CAST(OLD.`country_id` AS CHAR), CAST(NEW.`country_id` AS CHAR))),
    IF(BINARY OLD.`gst` <=> BINARY NEW.`gst`, NULL, JSON_ARRAY('gst', CAST(OLD.`gst` AS CHAR), CAST(NEW.`gst` AS CHAR)))), ']')
FROM DUAL
WHERE NOT (BINARY OLD.`country_id` <=> BINARY NEW.`country_id`)
   OR NOT (BINARY OLD.`gst` <=> BINARY NEW.`gst`);

CREATE OR REPLACE TRIGGER country_gst_history_delete AFTER DELETE ON country_gst
FOR EACH ROW INSERT INTO change_history
  (changed_at, account_id, kind, table_name, record_id, owner_table, owner_id, changes)
SELECT UTC_TIMESTAMP(6), @kez_actor, IF(@kez_change_kind = 'restored', 'restored', 'deleted'),
  'country_gst', OLD.`country_id`, NULL, NULL, CONCAT('[', CONCAT_WS(',',
    JSON_ARRAY('country_id', CAST(OLD.`country_id` AS CHAR), NULL),
    JSON_ARRAY('gst', CAST(OLD.`gst` AS CHAR), NULL)), ']')
FROM DUAL;

INSERT IGNORE INTO schema_migrations (version, name, applied_at) VALUES (8, 'customer_contacts', UTC_TIMESTAMP(6));
