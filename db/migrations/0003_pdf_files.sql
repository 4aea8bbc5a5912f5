-- Which document owns each generated PDF file name. A document's file is
-- written only when the name is free or already its own, so one document's
-- PDF never replaces another's (two documents whose references print to the
-- same file name would otherwise overwrite each other's papers).
CREATE TABLE IF NOT EXISTS pdf_files (
  file_name VARCHAR(255) NOT NULL PRIMARY KEY,
  document_id INT NOT NULL,
  created DATETIME(6) NOT NULL,
  KEY pdf_files_document (document_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

INSERT IGNORE INTO schema_migrations (version, name, applied_at) VALUES (3, 'pdf_files', UTC_TIMESTAMP(6));
