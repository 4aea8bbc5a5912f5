-- Reference data every installation needs: states, countries, enquiry
-- statuses and the customer and product categories. Loaded once into a new
-- database after the migrations:  mariadb kez < db/reference.sql
-- Ids are given because demo data and imports refer to them.

SET NAMES utf8mb4;

INSERT INTO states (id, name, shortform, enqform) VALUES
  (1, 'New South Wales', 'NSW', 'NSW'),
  (2, 'Victoria', 'VIC', 'VIC'),
  (3, 'Queensland', 'QLD', 'QLD'),
  (4, 'South Australia', 'SA', 'SA'),
  (5, 'Western Australia', 'WA', 'WA'),
  (6, 'Tasmania', 'TAS', 'TAS'),
  (7, 'Northern Territory', 'NT', 'NT'),
  (8, 'Australian Capital Territory', 'ACT', 'ACT'),
  (9, 'Overseas', NULL, 'OS');

INSERT INTO countries (id, name) VALUES
  (1, 'Australia'), (2, 'New Zealand'), (3, 'Papua New Guinea'), (4, 'Fiji'),
  (5, 'Indonesia'), (6, 'Malaysia'), (7, 'Singapore'), (8, 'Thailand'),
  (9, 'Vietnam'), (10, 'Philippines'), (11, 'China'), (12, 'Hong Kong'),
  (13, 'Taiwan'), (14, 'Japan'), (15, 'South Korea'), (16, 'India'),
  (17, 'Sri Lanka'), (18, 'United Arab Emirates'), (19, 'Saudi Arabia'), (20, 'Israel'),
  (21, 'Turkey'), (22, 'Germany'), (23, 'Austria'), (24, 'Switzerland'),
  (25, 'France'), (26, 'Italy'), (27, 'Spain'), (28, 'Netherlands'),
  (29, 'Belgium'), (30, 'Denmark'), (31, 'Sweden'), (32, 'Norway'),
  (33, 'Finland'), (34, 'Poland'), (35, 'Czech Republic'), (36, 'United Kingdom'),
  (37, 'Ireland'), (38, 'United States'), (39, 'Canada'), (40, 'Mexico'),
  (41, 'Brazil'), (42, 'Chile'), (43, 'Argentina'), (44, 'South Africa'),
  (45, 'New Caledonia');

INSERT INTO statuses (id, name, color) VALUES
  (1, 'New', '#1f77b4'),
  (2, 'Quoted', '#ff7f0e'),
  (3, 'Awaiting customer', '#bcbd22'),
  (4, 'Ordered', '#2ca02c'),
  (5, 'Lost', '#d62728'),
  (6, 'On hold', NULL);

INSERT INTO customer_categories (id, name) VALUES
  (1, 'Utilities and industry'), (2, 'Laboratories and food'), (3, 'Mining and resources');

INSERT INTO product_categories (id, name) VALUES
  (1, 'Flow and level measurement'), (2, 'Pumps and dosing'), (3, 'Analytical instruments'),
  (4, 'Pressure and temperature');
