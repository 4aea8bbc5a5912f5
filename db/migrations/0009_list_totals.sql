-- The number of rows of the big lists, kept as they change, so that a list's
-- pager learns its total from one row instead of counting a million index
-- entries: current and archived enquiries (part '0' and '1', the archived
-- flag) and documents of each type (part = the type; '' for a document
-- without one, which no type is). Triggers keep the
-- totals in the same transaction as the rows they count, so a reader sees a
-- total that agrees with the rows it can see. Nothing else reads or writes
-- this table; it can be rebuilt at any time from the last statements below.
CREATE TABLE IF NOT EXISTS list_totals (
  list VARCHAR(16) NOT NULL,
  part VARCHAR(32) NOT NULL,
  total INT NOT NULL,
  PRIMARY KEY (list, part)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

DROP TRIGGER IF EXISTS enquiries_total_insert;
CREATE TRIGGER enquiries_total_insert AFTER INSERT ON enquiries FOR EACH ROW
  INSERT INTO list_totals (list, part, total) VALUES ('enquiries', NEW.archived, 1)
  ON DUPLICATE KEY UPDATE total = total + 1;

DROP TRIGGER IF EXISTS enquiries_total_delete;
CREATE TRIGGER enquiries_total_delete AFTER DELETE ON enquiries FOR EACH ROW
  INSERT INTO list_totals (list, part, total) VALUES ('enquiries', OLD.archived, -1)
  ON DUPLICATE KEY UPDATE total = total - 1;

DROP TRIGGER IF EXISTS enquiries_total_update;
CREATE TRIGGER enquiries_total_update AFTER UPDATE ON enquiries FOR EACH ROW
  INSERT INTO list_totals (list, part, total)
  SELECT 'enquiries', moved.part, moved.delta
  FROM (SELECT NEW.archived AS part, 1 AS delta UNION ALL SELECT OLD.archived, -1) moved
  WHERE NOT (NEW.archived <=> OLD.archived)
  ON DUPLICATE KEY UPDATE total = total + VALUES(total);

DROP TRIGGER IF EXISTS documents_total_insert;
CREATE TRIGGER documents_total_insert AFTER INSERT ON documents FOR EACH ROW
  INSERT INTO list_totals (list, part, total) VALUES ('documents', IFNULL(NEW.type, ''), 1)
  ON DUPLICATE KEY UPDATE total = total + 1;

DROP TRIGGER IF EXISTS documents_total_delete;
CREATE TRIGGER documents_total_delete AFTER DELETE ON documents FOR EACH ROW
  INSERT INTO list_totals (list, part, total) VALUES ('documents', IFNULL(OLD.type, ''), -1)
  ON DUPLICATE KEY UPDATE total = total - 1;

DROP TRIGGER IF EXISTS documents_total_update;
CREATE TRIGGER documents_total_update AFTER UPDATE ON documents FOR EACH ROW
  INSERT INTO list_totals (list, part, total)
  SELECT 'documents', moved.part, moved.delta
  FROM (SELECT IFNULL(NEW.type, '') AS part, 1 AS delta UNION ALL SELECT IFNULL(OLD.type, ''), -1) moved
  WHERE NOT (NEW.type <=> OLD.type)
  ON DUPLICATE KEY UPDATE total = total + VALUES(total);

-- The totals of the rows already there (the triggers count from here on).
DELETE FROM list_totals WHERE list IN ('enquiries', 'documents');
INSERT INTO list_totals (list, part, total)
SELECT 'enquiries', archived, COUNT(*) FROM enquiries GROUP BY archived;
INSERT INTO list_totals (list, part, total)
SELECT 'documents', IFNULL(type, ''), COUNT(*) FROM documents GROUP BY IFNULL(type, '');

INSERT IGNORE INTO schema_migrations (version, name, applied_at) VALUES (9, 'list_totals', UTC_TIMESTAMP(6));
