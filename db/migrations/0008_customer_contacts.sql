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

INSERT IGNORE INTO schema_migrations (version, name, applied_at) VALUES (8, 'customer_contacts', UTC_TIMESTAMP(6));
