-- The sale chain: which enquiry and customer each document belongs to (by id,
-- never by matching text), where it was made from, its revision chain, its
-- state and the header fields that only documents of the chain have. A
-- document without a row here is "unlinked": made before the chain existed
-- and not safely attributable.
CREATE TABLE IF NOT EXISTS document_sales (
  document_id INT NOT NULL PRIMARY KEY,
  enquiry_id INT NULL,
  customer_id INT NULL,
  source_document_id INT NULL,
  -- The first document of the revision chain; revisions share it.
  chain_id INT NOT NULL,
  revision INT NOT NULL DEFAULT 0,
  -- 'draft' (editable) or 'issued' (frozen: a change needs a new revision).
  state VARCHAR(16) NOT NULL DEFAULT 'draft',
  gst TINYINT NOT NULL DEFAULT 1,
  contact VARCHAR(255) NOT NULL DEFAULT '',
  comments TEXT NOT NULL,
  commercial_comments TEXT NOT NULL,
  issued_at DATETIME(6) NULL,
  UNIQUE KEY document_sales_chain_revision (chain_id, revision),
  KEY document_sales_enquiry (enquiry_id),
  KEY document_sales_customer (customer_id),
  KEY document_sales_source (source_document_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One numbering series per kind of document. The row is locked and moved on
-- in the transaction that creates the document, so numbers are unique, and a
-- number is spent only when its document is stored (no gaps).
CREATE TABLE IF NOT EXISTS document_series (
  type VARCHAR(32) NOT NULL PRIMARY KEY,
  prefix VARCHAR(32) NOT NULL,
  next_number INT NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

INSERT IGNORE INTO document_series (type, prefix, next_number) VALUES
  ('quote', 'Q-', 10001),
  ('orderAck', 'OA-', 10001),
  ('invoice', 'INV-', 10001),
  ('packingList', 'PL-', 10001),
  ('purchaseOrder', 'PO-', 10001);

-- Quotes made before the chain are linked to an enquiry only where their
-- reference is exactly the title of one enquiry and of no other; the rest
-- stay unlinked rather than be guessed. Each keeps a chain of its own.
INSERT IGNORE INTO document_sales
  (document_id, enquiry_id, customer_id, source_document_id, chain_id, revision, state, gst,
   contact, comments, commercial_comments, issued_at)
SELECT d.id, e.id, e.customer_id, NULL, d.id, d.revision, 'draft', e.gst, '', '', '', NULL
FROM documents d
JOIN enquiries e ON e.title = d.kez_reference AND BINARY e.title = BINARY d.kez_reference
WHERE d.type = 'quote' AND d.kez_reference <> ''
  AND (SELECT COUNT(*) FROM enquiries e2
       WHERE e2.title = d.kez_reference AND BINARY e2.title = BINARY d.kez_reference) = 1;

INSERT IGNORE INTO schema_migrations (version, name, applied_at) VALUES (2, 'sale_links', UTC_TIMESTAMP(6));
