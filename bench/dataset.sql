-- A believable office at scale, for the benchmarks: loaded after the
-- migrations, reference.sql and demo.sql (whose demo rows keep ids below 100).
-- Its size is @enquiries (20,000 when unset; bench/dataset sets it), and the
-- rest follows in proportion: 15 staff, a customer for every 4 enquiries with
-- one or two addresses and a contact person each, 200 products, enquiries over
-- three years, a document for every 2 enquiries (each linked to its enquiry
-- and customer) with six line items each, and 1,000 purchase orders. At 20,000
-- enquiries that is 5,000 customers, 10,000 documents and 60,000 line items.
-- Everything is made by INSERT ... SELECT over a sequence table, so it loads
-- in seconds (a million enquiries in minutes); the same rows come out on every
-- load of a size (no randomness). Texts mix plain ASCII with the characters
-- real data holds (ampersands, quotes, accents, degree signs).

SET NAMES utf8mb4;
SET @now = TIMESTAMP('2026-06-30 17:00:00');
SET @enquiries = COALESCE(@enquiries, 20000);
SET @customers = @enquiries DIV 4;
SET @documents = @enquiries DIV 2;
-- Whatever the size, customers, enquiries and documents spread over the same
-- three years.
SET @customer_minutes = 360 * 5000 / @customers;
SET @enquiry_seconds = 4800 * 20000 / @enquiries;
SET @document_seconds = 9600 * 10000 / @documents;
SET unique_checks = 0, foreign_key_checks = 0;

INSERT INTO users (id, username, first_name, last_name, email, type, enabled, archived,
                   mobile, direct_phone, phone, phone_extension)
SELECT 20 + seq,
       CONCAT('staff', seq),
       ELT(1 + seq % 15, 'Alice', 'Ben', 'Chloe', 'Daniel', 'Erin', 'Farid', 'Grace', 'Hamish', 'Isla',
           'Jack', 'Kiri', 'Liam', 'Mei', 'Noah', 'Olivia'),
       ELT(1 + seq % 13, 'Anderson', 'Brown', 'Campbell', 'Dawson', 'Evans', 'Fraser', 'Gupta', 'Hughes',
           'Ivanova', 'Jones', 'Kowalski', 'Lee', 'Murphy'),
       CONCAT('staff', seq, '@kez.example'),
       IF(seq % 7 = 0, 'admin', 'user'), 1, 0,
       CONCAT('04', LPAD(seq * 7919 % 100000000, 8, '0')), NULL, '02 9555 0100', LPAD(100 + seq, 3, '0')
FROM seq_1_to_15;

-- Customers 101..100 + @customers: a place, a trade and a legal form, all distinct.
INSERT INTO customers (id, name, trading_name, abn, created, notes, discount_pricing_policies,
                       payment_terms, customer_category_id, url, country_id)
SELECT 100 + seq,
       CONCAT(ELT(1 + seq % 25, 'Murray', 'Hunter', 'Riverina', 'Gippsland', 'Pilbara', 'Darling', 'Barossa',
                  'Coral Coast', 'Illawarra', 'Mallee', 'Tamar', 'Goulburn', 'Fitzroy', 'Kimberley', 'Clarence',
                  'Wimmera', 'Limestone Coast', 'Whitsunday', 'Southern Cross', 'Eyre', 'Derwent', 'Hawkesbury',
                  'Burdekin', 'Otway', 'Yarra'), ' ',
              ELT(1 + (seq DIV 25) % 20, 'Water', 'Mining', 'Dairy', 'Foods', 'Paper', 'Chemicals',
                  'Brewing', 'Laboratories', 'Power', 'Minerals', 'Wine', 'Aquaculture', 'Council',
                  'Hospital', 'Refinery', 'Sugar', 'Steel', 'Plastics', 'Pharmaceuticals', 'Grain'), ' ',
              ELT(1 + (seq DIV 500) % 10, 'Pty Ltd', 'Ltd', 'Corporation', 'Services', 'Group',
                  'Co-operative', 'Industries', '& Sons', 'Holdings', 'Authority')),
       IF(seq % 3 = 0, '', ELT(1 + seq % 25, 'Murray', 'Hunter', 'Riverina', 'Gippsland', 'Pilbara',
                  'Darling', 'Barossa', 'Coral Coast', 'Illawarra', 'Mallee', 'Tamar', 'Goulburn', 'Fitzroy',
                  'Kimberley', 'Clarence', 'Wimmera', 'Limestone Coast', 'Whitsunday', 'Southern Cross', 'Eyre',
                  'Derwent', 'Hawkesbury', 'Burdekin', 'Otway', 'Yarra')),
       IF(seq % 4 = 0, NULL, CONCAT(LPAD(seq % 90 + 10, 2, '0'), ' ', LPAD(seq * 37 % 1000, 3, '0'), ' ',
                                   LPAD(seq * 91 % 1000, 3, '0'), ' ', LPAD(seq * 53 % 1000, 3, '0'))),
       @now - INTERVAL ROUND((100 + @customers - seq) * @customer_minutes) MINUTE,
       ELT(1 + seq % 6, '', 'Deliveries before 2 pm; forklift on site.',
           'Purchasing wants quotes "ex works" & in AUD.', 'Site induction needed — book two days ahead.',
           'Prefers email; accounts on 30 days.', ''),
       ELT(1 + seq % 4, 'Standard list', 'Standard list less 5%', 'Standard list less 10%', 'Project pricing on request'),
       ELT(1 + seq % 5, '30 days', '30 days EOM', '45 days', 'COD', '60 days'),
       1 + seq % 4,
       IF(seq % 2 = 0, CONCAT('https://customer', seq, '.example'), ''),
       IF(seq % 20 = 0, 2, 1)
FROM seq_1_to_10000000 WHERE seq <= @customers;

-- One contact person per customer: users 1001..1000 + @customers.
INSERT INTO users (id, username, first_name, last_name, email, type, enabled, archived,
                   mobile, direct_phone, phone, phone_extension)
SELECT 1000 + seq,
       CONCAT('contact', seq),
       ELT(1 + seq % 20, 'Aroha', 'Bruce', 'Catherine', 'Dimitri', 'Ellen', 'François', 'Georgia', 'Hiroshi',
           'Ines', 'James', 'Kate', 'Luca', 'Maria', 'Nikhil', 'Owen', 'Paula', 'Quentin', 'Rosa', 'Sam', 'Zoë'),
       ELT(1 + (seq DIV 20) % 16, 'O''Connor', 'Papadopoulos', 'Nguyen', 'Smith', 'Williams', 'Müller',
           'Taylor', 'Singh', 'Wong', 'Martin', 'Thompson', 'Rossi', 'White', 'Harris', 'Clarke', 'Young'),
       CONCAT('contact', seq, '@customer', seq, '.example'),
       'contact', 1, 0,
       IF(seq % 3 = 0, NULL, CONCAT('04', LPAD(seq * 7727 % 100000000, 8, '0'))),
       IF(seq % 2 = 0, CONCAT('0', 2 + seq % 7, ' 5555 ', LPAD(seq % 10000, 4, '0')), NULL),
       CONCAT('0', 2 + seq % 7, ' 5555 0000'),
       IF(seq % 5 = 0, LPAD(seq % 1000, 3, '0'), NULL)
FROM seq_1_to_10000000 WHERE seq <= @customers;

-- Addresses 101..: every customer has its main address; every second one a
-- separate delivery site.
INSERT INTO addresses (id, name, address, city, state_id, country_id, customer_id, type, postcode)
SELECT 100 + seq, IF(seq % 2 = 0, 'Head office', 'Office & warehouse'),
       CONCAT(seq % 400 + 1, ' ', ELT(1 + seq % 10, 'George', 'King', 'Victoria', 'Station', 'Church', 'Mill',
                                     'Railway', 'Bridge', 'Commercial', 'Industrial'),
              ' ', ELT(1 + seq % 3, 'Street', 'Road', 'Avenue')),
       ELT(1 + seq % 12, 'Sydney', 'Melbourne', 'Brisbane', 'Adelaide', 'Perth', 'Hobart', 'Darwin', 'Canberra',
           'Newcastle', 'Geelong', 'Townsville', 'Ballarat'),
       IF(seq % 20 = 0, 9, 1 + seq % 8), IF(seq % 20 = 0, 2, 1), 100 + seq, 'both',
       LPAD(seq * 13 % 9000 + 800, 4, '0')
FROM seq_1_to_10000000 WHERE seq <= @customers;
INSERT INTO addresses (id, name, address, city, state_id, country_id, customer_id, type, postcode)
SELECT 100 + @customers + seq, 'Plant', CONCAT('Lot ', seq % 90 + 1, ' ', ELT(1 + seq % 5, 'Quarry', 'Pipeline', 'Harbour',
                                                              'Treatment Works', 'Refinery'), ' Road'),
       ELT(1 + seq % 8, 'Kalgoorlie', 'Mildura', 'Gladstone', 'Whyalla', 'Port Hedland', 'Burnie', 'Dubbo', 'Mackay'),
       1 + seq % 8, 1, 100 + seq * 2, 'ship', LPAD(seq * 17 % 9000 + 800, 4, '0')
FROM seq_1_to_10000000 WHERE seq <= @customers DIV 2;

INSERT INTO products (id, principle_id, product_category_id, title, description, model_number,
                      model_number_format, notes, stock, item_code, item_description)
SELECT 100 + seq, 1 + seq % 5, 1 + seq % 4,
       CONCAT(ELT(1 + seq % 10, 'Electromagnetic flow meter', 'Ultrasonic level transmitter', 'Dosing pump',
                  'pH/ORP analyser', 'Turbidity analyser', 'Pressure transmitter', 'Centrifugal pump',
                  'Temperature probe', 'Conductivity cell', 'Sampling valve'), ' ', ELT(1 + (seq DIV 10) % 5,
                  'DN25', 'DN50', 'DN100', '0–16 bar', '−40…150 °C')),
       'Stainless wetted parts, 4–20 mA & HART output; IP67 housing.',
       CONCAT('MDL-', 1000 + seq), NULL, IF(seq % 3 = 0, 'Lead time 6–8 weeks.', NULL), seq % 2,
       CONCAT('IC', 1000 + seq), CONCAT('Item ', 1000 + seq)
FROM seq_1_to_200;

-- Enquiries 101..100 + @enquiries, oldest first, over three years.
INSERT INTO enquiries (id, created, submitted, title, user_id, customer_id, contact_id, contact_user_id, state_id,
                       country_id, principle_id, status_id, comments, principle_code, gst, billing_address_id,
                       shipping_address_id, posted, email_count, invoice_count, job_count, quote_count, archived)
SELECT 100 + seq,
       @now - INTERVAL ROUND((100 + @enquiries - seq) * @enquiry_seconds) SECOND,
       IF(seq % 3 = 0, NULL, @now - INTERVAL ROUND((100 + @enquiries - seq) * @enquiry_seconds) SECOND + INTERVAL 2 DAY),
       CONCAT(ELT(1 + seq % 12, 'Flow meters for', 'Level transmitters for', 'Dosing pumps for',
                  'Analysers for', 'Spare seals for', 'Pressure gauges for', 'Replacement pump for',
                  'Calibration of instruments at', 'Upgrade of', 'Service kit for', 'Trial unit for',
                  'Tender: instrumentation for'), ' ',
              ELT(1 + (seq DIV 12) % 10, 'the treatment plant', 'the new laboratory wing', 'CIP skid',
                  'boiler house', 'the "Stage 2" expansion', 'pump station 4', 'the wash-down area',
                  'process water & effluent', 'the cold store (−25 °C)', 'site B')),
       21 + seq % 15,
       101 + seq * 7 % @customers,
       1001 + seq * 7 % @customers,
       1001 + seq * 7 % @customers,
       1 + seq % 9, IF(seq % 20 = 0, 2, 1), 1 + seq % 5, 1 + seq % 6,
       ELT(1 + seq % 8, '', 'Customer wants delivery before the March shutdown.',
           'Quote in AUD incl. freight to site; <b>urgent</b> per phone call.',
           'Waiting for the site to confirm chemical compatibility.',
           'Competitor quoted 5% less — check discount with principal.',
           'Export order: no GST.', 'Repeat of last year''s order.',
           'Needs drawings & datasheets with the quote.'),
       100 + seq % 5 + 1, IF(seq % 20 = 0, 0, 1),
       101 + seq * 7 % @customers, 101 + seq * 7 % @customers,
       seq % 2, seq % 4, seq % 3, seq % 2, seq % 5,
       IF(seq % 20 = 7, 1, 0)
FROM seq_1_to_10000000 WHERE seq <= @enquiries;

-- Documents 101..100 + @documents of every type, with their bill-to and ship-to texts.
INSERT INTO documents (id, type, created, user_id, doc_page_count, kez_reference, pdf_filename, pdf_created_at,
                       pdf_created_by_user_id, shipping_details, revision, bill_to, ship_to, email_sent_at,
                       email_sent_by_user_id)
SELECT 100 + seq,
       ELT(1 + seq % 10, 'quote', 'quote', 'quote', 'quote', 'invoice', 'invoice', 'purchaseOrder',
           'orderAck', 'orderAck', 'packingList'),
       @now - INTERVAL ROUND((100 + @documents - seq) * @document_seconds) SECOND,
       21 + seq % 15, 1 + seq % 3,
       CONCAT(ELT(1 + seq % 10, 'Q', 'Q', 'Q', 'Q', 'INV', 'INV', 'PO', 'OA', 'OA', 'PL'), '-', 10000 + seq),
       '', '0000-00-00', 0,
       IF(seq % 3 = 0, 'Road freight, tail-lift required', NULL),
       seq % 3,
       CONCAT('Customer ', 101 + seq * 7 % @customers, '\n', seq % 400 + 1, ' George Street\nSydney NSW 2000'),
       IF(seq % 2 = 0, NULL, CONCAT('Plant\nLot ', seq % 90 + 1, ' Quarry Road\nKalgoorlie WA 6430')),
       '0000-00-00', 0
FROM seq_1_to_10000000 WHERE seq <= @documents;

-- Six line items per document, the odd one an option or priced "POA".
INSERT INTO line_items (id, item_number, `option`, quantity, title, description, document_id, product_id,
                        has_text_prices, has_price, unit_price_string, gross_price_string, costing_id,
                        gross_unit_price, net_unit_price, discount_percent, discount_amount_unit,
                        discount_amount_total, gross_price, net_price)
SELECT 100 + seq, 1 + (seq - 1) % 6, IF((seq - 1) % 6 = 5, 1, 0),
       ELT(1 + seq % 5, '1', '2', '4', '1 lot', '10'),
       CONCAT(ELT(1 + seq % 10, 'Electromagnetic flow meter', 'Ultrasonic level transmitter', 'Dosing pump',
                  'pH/ORP analyser', 'Turbidity analyser', 'Pressure transmitter', 'Centrifugal pump',
                  'Temperature probe', 'Commissioning', 'Freight & insurance')),
       ELT(1 + seq % 4, '', 'PTFE liner, 316 electrodes, remote display.',
           'On-site commissioning, one day; travel at cost.', 'Range −40…150 °C, 4–20 mA output.'),
       101 + (seq - 1) DIV 6,
       IF(seq % 4 = 0, NULL, 101 + seq % 200),
       IF(seq % 17 = 0, 1, 0), 1,
       IF(seq % 17 = 0, 'POA', NULL), IF(seq % 17 = 0, 'POA', NULL), NULL,
       IF(seq % 17 = 0, NULL, 100 + seq % 5000),
       IF(seq % 17 = 0, NULL, (100 + seq % 5000) * 0.95),
       IF(seq % 17 = 0, NULL, 5.00),
       IF(seq % 17 = 0, NULL, (100 + seq % 5000) * 0.05),
       IF(seq % 17 = 0, NULL, (100 + seq % 5000) * 0.05 * (1 + seq % 4)),
       IF(seq % 17 = 0, NULL, (100 + seq % 5000) * (1 + seq % 4)),
       IF(seq % 17 = 0, NULL, (100 + seq % 5000) * 0.95 * (1 + seq % 4))
FROM seq_1_to_10000000 WHERE seq <= @documents * 6;

INSERT INTO purchase_orders (id, issue_date, dispatch_date, date_arrived, title, principle_id, principle_reference,
                             document_id, currency_id, ordered_from, description, dispatch_by, deliver_to,
                             shipping_instructions, jobs_text, freight_forwarder_text, parent_purchase_order_id)
SELECT 100 + seq, DATE(@now) - INTERVAL (1000 - seq) DAY,
       IF(seq % 4 = 0, '0000-00-00', DATE(@now) - INTERVAL (1000 - seq) DAY + INTERVAL 14 DAY), '0000-00-00',
       CONCAT('Order ', seq, ' for stock'), 1 + seq % 5, CONCAT('REF-', 5000 + seq),
       IF(seq % 10 = 6, 100 + seq, 0), 1 + seq % 3,
       'Principal''s sales office', 'Instruments and spares as quoted.', ELT(1 + seq % 2, 'Air freight', 'Sea freight'),
       'Our warehouse, Sydney', '', CONCAT('Job ', 3000 + seq), '', 0
FROM seq_1_to_1000;
