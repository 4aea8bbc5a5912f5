-- Indexes for the lists as staff narrow and sort them on a large office:
-- each filter of the enquiry list with the archived flag it always goes
-- with, and the orders the lists offer, so that the first page of a view
-- is read from an index instead of sorting every enquiry or document.
CREATE INDEX IF NOT EXISTS enquiries_archived_created ON enquiries (archived, created);
CREATE INDEX IF NOT EXISTS enquiries_archived_title ON enquiries (archived, title);
CREATE INDEX IF NOT EXISTS enquiries_archived_status ON enquiries (archived, status_id, id);
CREATE INDEX IF NOT EXISTS enquiries_archived_principle ON enquiries (archived, principle_id, id);
CREATE INDEX IF NOT EXISTS enquiries_archived_user ON enquiries (archived, user_id, id);
CREATE INDEX IF NOT EXISTS enquiries_customer_archived ON enquiries (customer_id, archived, id);
CREATE INDEX IF NOT EXISTS documents_reference ON documents (kez_reference);

INSERT IGNORE INTO schema_migrations (version, name, applied_at) VALUES (6, 'list_indexes', UTC_TIMESTAMP(6));
