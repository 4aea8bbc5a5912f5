-- A small demo office (principles, staff, customers, products, enquiries
-- and documents) for trying kez out; never loaded into a real installation.
-- Needs db/reference.sql first:  mariadb kez < db/demo.sql
-- Ids are given so that the rows below can refer to each other.

SET NAMES utf8mb4;

INSERT INTO principles (id, name, short_name, code) VALUES
  (1, 'Hartmann Messtechnik GmbH', 'HMT', 101),
  (2, 'Nordic Flow Systems AB', 'NFS', 102),
  (3, 'Orion Analytical Instruments Inc.', 'Orion', 103),
  (4, 'Takumi Precision Co., Ltd.', 'Takumi', 104),
  (5, 'Valtelli Pompe S.p.A.', 'Valtelli', 105);

-- Staff (type user/admin) and the customers' contact persons (type contact).
INSERT INTO users (id, username, first_name, last_name, email, type, enabled, archived,
                   mobile, direct_phone, phone, phone_extension) VALUES
  (1, 'admin', 'Office', 'Administrator', 'admin@kez.example', 'admin', 1, 0, NULL, NULL, '02 9555 0100', NULL),
  (2, 'jmorris', 'Jane', 'Morris', 'jane.morris@kez.example', 'user', 1, 0, '0412 555 201', '02 9555 0121', '02 9555 0100', '121'),
  (3, 'dchen', 'David', 'Chen', 'david.chen@kez.example', 'user', 1, 0, '0413 555 202', '02 9555 0122', '02 9555 0100', '122'),
  (4, 'pkaur', 'Priya', 'Kaur', 'priya.kaur@kez.example', 'user', 1, 0, '0414 555 203', NULL, '02 9555 0100', '123'),
  (5, 'rwalsh', 'Robert', 'Walsh', 'robert.walsh@kez.example', 'user', 0, 1, NULL, NULL, NULL, NULL),
  (10, 'c.smith', 'John', 'Smith', 'john.smith@riverlandwater.example', 'contact', 1, 0, '0421 555 310', '08 8555 0310', '08 8555 0300', NULL),
  (11, 'c.nguyen', 'Linh', 'Nguyen', 'linh.nguyen@pacificlabs.example', 'contact', 1, 0, '0422 555 311', NULL, '07 3555 0400', '15'),
  (12, 'c.obrien', 'Siobhan', 'O''Brien', 'sobrien@goldfieldsmining.example', 'contact', 1, 0, '0423 555 312', '08 9555 0512', '08 9555 0500', NULL),
  (13, 'c.tanaka', 'Kenji', 'Tanaka', 'k.tanaka@harbourfoods.example', 'contact', 1, 0, NULL, '03 9555 0613', '03 9555 0600', '613'),
  (14, 'c.wilson', 'Emma', 'Wilson', 'emma.wilson@tasmanpaper.example', 'contact', 1, 0, '0425 555 314', NULL, '03 6555 0700', NULL);

INSERT INTO customers (id, name, trading_name, abn, created, notes, discount_pricing_policies,
                       payment_terms, customer_category_id, url, country_id) VALUES
  (1, 'Riverland Water Corporation', 'Riverland Water', '41 123 456 789', NOW() - INTERVAL 400 DAY,
   'State water utility; tenders through their procurement portal.', 'Standard list less 5%', '30 days EOM', 1,
   'https://riverlandwater.example', 1),
  (2, 'Pacific Laboratories Pty Ltd', 'Pacific Labs', '52 234 567 890', NOW() - INTERVAL 300 DAY,
   'Contract testing laboratory.', 'Standard list', '30 days', 2, 'https://pacificlabs.example', 1),
  (3, 'Goldfields Mining Services Pty Ltd', 'Goldfields Mining', '63 345 678 901', NOW() - INTERVAL 200 DAY,
   'Site deliveries need an induction booked two days ahead.', 'Project pricing on request', '45 days', 3,
   'https://goldfieldsmining.example', 1),
  (4, 'Harbour Foods Ltd', 'Harbour Foods', NULL, NOW() - INTERVAL 120 DAY,
   '', 'Standard list', 'COD', 2, '', 1),
  (5, 'Tasman Paper Mills Ltd', 'Tasman Paper', NULL, NOW() - INTERVAL 60 DAY,
   'New Zealand customer; quote in AUD.', 'Standard list less 10%', '60 days', 1,
   'https://tasmanpaper.example', 2);

INSERT INTO addresses (id, name, address, city, state_id, country_id, customer_id, type, postcode) VALUES
  (1, 'Head office', '12 Murray Street', 'Berri', 4, 1, 1, 'both', '5343'),
  (2, 'Loxton treatment plant', 'Lot 4 Bookpurnong Road', 'Loxton', 4, 1, 1, 'ship', '5333'),
  (3, 'Laboratory', '88 Boundary Street', 'Brisbane', 3, 1, 2, 'both', '4000'),
  (4, 'Accounts', 'PO Box 77', 'Kalgoorlie', 5, 1, 3, 'bill', '6430'),
  (5, 'Site store', '3 Mine Access Road', 'Kambalda', 5, 1, 3, 'ship', '6442'),
  (6, 'Factory', '140 Footscray Road', 'Melbourne', 2, 1, 4, 'both', '3000'),
  (7, 'Mill', '2 Mill Road', 'Kawerau', 9, 2, 5, 'both', '3127');

INSERT INTO products (id, principle_id, product_category_id, title, description, model_number,
                      model_number_format, notes, stock, item_code, item_description) VALUES
  (1, 1, 1, 'Electromagnetic flow meter DN100', 'Full-bore magnetic flow meter, PTFE liner, 4-20 mA and pulse output.',
   'HMT-EMF-100', 'HMT-EMF-{DN}', NULL, 1, 'EMF100', 'Mag flow meter DN100'),
  (2, 1, 1, 'Ultrasonic level transmitter', 'Non-contact level measurement to 8 m, IP68.', 'HMT-ULT-8',
   NULL, 'Ships with mounting bracket.', 1, 'ULT8', 'Ultrasonic level 8 m'),
  (3, 2, 2, 'Peristaltic dosing pump', 'Chemical dosing pump, 0.1-30 L/h, 240 V.', 'NFS-PD30', NULL, NULL, 0,
   'PD30', 'Dosing pump 30 L/h'),
  (4, 3, 3, 'Benchtop pH/conductivity meter', 'Dual-channel benchtop meter with data logging.', 'OR-BT2',
   NULL, NULL, 1, 'BT2', 'pH/EC bench meter'),
  (5, 3, 3, 'Online turbidity analyser', 'Process turbidity analyser 0-1000 NTU with self-cleaning.', 'OR-TU1000',
   NULL, 'Lead time 6-8 weeks.', 0, 'TU1000', 'Turbidity analyser'),
  (6, 4, 4, 'Digital pressure gauge', 'Stainless digital gauge, 0-16 bar, battery powered.', 'TK-DPG16', NULL, NULL,
   1, 'DPG16', 'Digital gauge 16 bar'),
  (7, 5, 2, 'Centrifugal process pump', 'End-suction stainless pump, 15 kW.', 'VP-CS15', NULL, NULL, 0, 'CS15',
   'Process pump 15 kW'),
  (8, 5, 2, 'Mechanical seal kit', 'Spare seal kit for VP-CS series pumps.', NULL, NULL, NULL, 1, 'CS-SEAL',
   'Seal kit VP-CS');

INSERT INTO enquiries (id, created, submitted, title, user_id, customer_id, contact_id, contact_user_id, state_id,
                       country_id, principle_id, status_id, comments, principle_code, gst, billing_address_id,
                       shipping_address_id, posted, archived) VALUES
  (1, NOW() - INTERVAL 45 DAY, NOW() - INTERVAL 40 DAY, 'Flow meters for Loxton plant upgrade', 2, 1, 10, 10, 4, 1, 1,
   4, 'Four meters DN100, delivery before the March shutdown.', 101, 1, 1, 2, 1, 0),
  (2, NOW() - INTERVAL 30 DAY, NOW() - INTERVAL 28 DAY, 'Bench meters for new laboratory wing', 3, 2, 11, 11, 3, 1, 3,
   2, 'Six bench meters with calibration certificates.', 103, 1, 3, 3, 0, 0),
  (3, NOW() - INTERVAL 20 DAY, NULL, 'Dosing pumps, process water', 2, 3, 12, 12, 5, 1, 2, 3,
   'Waiting for the site to confirm chemical compatibility.', 102, 1, 4, 5, 0, 0),
  (4, NOW() - INTERVAL 12 DAY, NULL, 'Pressure gauges for CIP skid', 4, 4, 13, 13, 2, 1, 4, 1, '', 104, 1, 6, 6, 0, 0),
  (5, NOW() - INTERVAL 6 DAY, NULL, 'Replacement process pump and seals', 3, 5, 14, 14, 9, 2, 5, 1,
   'Export order: no GST.', 105, 0, 7, 7, 0, 0),
  (6, NOW() - INTERVAL 200 DAY, NOW() - INTERVAL 190 DAY, 'Turbidity analyser trial', 2, 1, 10, 10, 4, 1, 3, 5,
   'Lost on price to a local competitor.', 103, 1, 1, 1, 1, 1);

INSERT INTO documents (id, type, created, user_id, doc_page_count, kez_reference, pdf_filename, pdf_created_at,
                       pdf_created_by_user_id, shipping_details, revision, bill_to, ship_to, email_sent_at,
                       email_sent_by_user_id) VALUES
  (1, 'quote', NOW() - INTERVAL 41 DAY, 2, 1, 'Q-1001', '', '0000-00-00', 0, NULL, 0,
   'Riverland Water Corporation\n12 Murray Street\nBerri SA 5343',
   'Loxton treatment plant\nLot 4 Bookpurnong Road\nLoxton SA 5333', '0000-00-00', 0),
  (2, 'orderAck', NOW() - INTERVAL 35 DAY, 2, 1, 'OA-2001', '', '0000-00-00', 0, 'Road freight, tail-lift required', 0,
   'Riverland Water Corporation\n12 Murray Street\nBerri SA 5343',
   'Loxton treatment plant\nLot 4 Bookpurnong Road\nLoxton SA 5333', '0000-00-00', 0),
  (3, 'purchaseOrder', NOW() - INTERVAL 34 DAY, 2, 1, 'PO-3001', '', '0000-00-00', 0, NULL, 0, NULL, NULL,
   '0000-00-00', 0),
  (4, 'quote', NOW() - INTERVAL 27 DAY, 3, 1, 'Q-1002', '', '0000-00-00', 0, NULL, 1,
   'Pacific Laboratories Pty Ltd\n88 Boundary Street\nBrisbane QLD 4000', NULL, '0000-00-00', 0),
  (5, 'packingList', NOW() - INTERVAL 10 DAY, 2, 1, 'PL-4001', '', '0000-00-00', 0, '2 cartons, 38 kg', 0, NULL,
   'Loxton treatment plant\nLot 4 Bookpurnong Road\nLoxton SA 5333', '0000-00-00', 0),
  (6, 'invoice', NOW() - INTERVAL 9 DAY, 2, 1, 'INV-5001', '', '0000-00-00', 0, NULL, 0,
   'Riverland Water Corporation\n12 Murray Street\nBerri SA 5343', NULL, '0000-00-00', 0);

INSERT INTO line_items (id, item_number, `option`, quantity, title, description, document_id, product_id,
                        has_text_prices, has_price, unit_price_string, gross_price_string, costing_id,
                        gross_unit_price, net_unit_price, discount_percent, discount_amount_unit,
                        discount_amount_total, gross_price, net_price) VALUES
  (1, 1.00, 0, '4', 'Electromagnetic flow meter DN100', 'PTFE liner, 316 electrodes, remote display.', 1, 1,
   0, 1, NULL, NULL, NULL, 3850.00, 3657.50, 5.00, 192.50, 770.00, 15400.00, 14630.00),
  (2, 2.00, 0, '4', 'Commissioning', 'On-site commissioning, one day.', 1, NULL,
   0, 1, NULL, NULL, NULL, 1200.00, 1200.00, 0.00, 0.00, 0.00, 4800.00, 4800.00),
  (3, 3.00, 1, '1', 'Ultrasonic level transmitter', 'Optional: wet-well level monitoring.', 1, 2,
   0, 1, NULL, NULL, NULL, 1450.00, 1450.00, 0.00, 0.00, 0.00, 1450.00, 1450.00),
  (4, 1.00, 0, '4', 'Electromagnetic flow meter DN100', 'As quoted on Q-1001.', 2, 1,
   0, 1, NULL, NULL, NULL, 3850.00, 3657.50, 5.00, 192.50, 770.00, 15400.00, 14630.00),
  (5, 1.00, 0, '4', 'Electromagnetic flow meter DN100', 'For Riverland Water, Loxton.', 3, 1,
   0, 1, NULL, NULL, NULL, 2900.00, 2900.00, 0.00, 0.00, 0.00, 11600.00, 11600.00),
  (6, 1.00, 0, '6', 'Benchtop pH/conductivity meter', 'Including calibration certificates.', 4, 4,
   0, 1, NULL, NULL, NULL, 2150.00, 2042.50, 5.00, 107.50, 645.00, 12900.00, 12255.00),
  (7, 2.00, 0, '1 lot', 'Buffer solutions', 'pH 4, 7 and 10, 500 mL each.', 4, NULL,
   1, 1, 'POA', 'POA', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (8, 1.00, 0, '4', 'Electromagnetic flow meter DN100', '', 5, 1,
   0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (9, 1.00, 0, '4', 'Electromagnetic flow meter DN100', 'Delivered to Loxton.', 6, 1,
   0, 1, NULL, NULL, NULL, 3850.00, 3657.50, 5.00, 192.50, 770.00, 15400.00, 14630.00),
  (10, 2.00, 0, '4', 'Commissioning', '', 6, NULL,
   0, 1, NULL, NULL, NULL, 1200.00, 1200.00, 0.00, 0.00, 0.00, 4800.00, 4800.00);

INSERT INTO purchase_orders (id, issue_date, dispatch_date, date_arrived, title, principle_id, principle_reference,
                             document_id, currency_id, ordered_from, description, dispatch_by, deliver_to,
                             shipping_instructions, jobs_text, freight_forwarder_text, parent_purchase_order_id) VALUES
  (1, CURDATE() - INTERVAL 34 DAY, CURDATE() - INTERVAL 20 DAY, '0000-00-00', 'Flow meters for Riverland Water', 1,
   'HMT-AU-2291', 3, 2, 'Hartmann Messtechnik GmbH, Industriestrasse 5, 76131 Karlsruhe, Germany',
   'Four DN100 magnetic flow meters with remote displays.', 'Air freight', 'Our warehouse, Sydney',
   'Pack for air freight; mark with PO number.', 'Job 2291 Riverland Water', 'Global Freight Forwarders, Mascot', 0),
  (2, CURDATE() - INTERVAL 5 DAY, '0000-00-00', '0000-00-00', 'Seal kits for stock', 5, 'VP-7731', 0, 3,
   'Valtelli Pompe S.p.A., Via Roma 12, Milano, Italy', 'Ten seal kits for VP-CS pumps.', 'Sea freight',
   'Our warehouse, Sydney', '', 'Stock', '', 0);

-- Their files are in db/demo-files/, which scripts/run copies into
-- webroot/attachments_files.
INSERT INTO attachments (id, principle_id, created, modified, name, filename, file, type, size, description, archived) VALUES
  (1, 1, NOW() - INTERVAL 90 DAY, NOW() - INTERVAL 90 DAY, 'EMF price list 2025', 'hmt-pricelist-2025.pdf',
   'hmt-pricelist-2025.pdf', 'application/pdf', 765, 'Dealer price list, valid to December.', 0),
  (2, 3, NOW() - INTERVAL 60 DAY, NOW() - INTERVAL 15 DAY, 'Bench meter brochure', 'orion-bt2.pdf',
   'orion-bt2.pdf', 'application/pdf', 720, 'Customer-facing brochure.', 0),
  (3, 1, NOW() - INTERVAL 500 DAY, NOW() - INTERVAL 100 DAY, 'EMF price list 2024', 'hmt-pricelist-2024.pdf',
   'hmt-pricelist-2024.pdf', 'application/pdf', 729, 'Superseded.', 1);
