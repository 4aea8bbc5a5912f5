-- The sale links of the benchmarks' office: run after bench/dataset.sql in
-- the same session (it reads that file's @customers, @documents, @now and
-- @document_seconds). Kept apart because the schemas of earlier releases,
-- which the upgrade tests fill with bench/dataset.sql, have no document_sales.
-- Each document belongs to an enquiry (every second one, newest documents to
-- the newest enquiries) and that enquiry's customer.
INSERT INTO document_sales (document_id, enquiry_id, customer_id, source_document_id, chain_id, revision,
                            state, gst, contact, comments, commercial_comments, issued_at)
SELECT 100 + seq, 100 + seq * 2, 101 + seq * 2 * 7 % @customers, NULL, 100 + seq, seq % 3,
       IF(seq % 4 = 0, 'draft', 'issued'), IF(seq * 2 % 20 = 0, 0, 1), '', '', '',
       IF(seq % 4 = 0, NULL, @now - INTERVAL ROUND((100 + @documents - seq) * @document_seconds) SECOND)
FROM seq_1_to_10000000 WHERE seq <= @documents;
