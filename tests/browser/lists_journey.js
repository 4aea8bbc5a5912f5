// Office staff page through long lists and take them to a spreadsheet: the
// enquiry list says which page of how many it shows, jumps to the last page,
// and that page survives a reload, Back and a shared link; the archived view
// shows that it is the one selected and that the search box looks through
// current enquiries only; a search is downloaded as a CSV file holding every
// row it found (all pages), with a formula-looking title made harmless;
// products page like the other lists. Desktop and phone screenshots.
'use strict';
const fs = require('node:fs');
const { runJourney, expect, expectVisible } = require('./harness');

// Parses CSV text (quoted fields, doubled quotes, CR LF records).
function parseCSV(text) {
  const rows = [];
  let row = [], field = '', quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i++; }
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') { row.push(field); field = ''; }
    else if (c === '\r' && text[i + 1] === '\n') { row.push(field); rows.push(row); row = []; field = ''; i++; }
    else field += c;
  }
  if (field !== '' || row.length) { row.push(field); rows.push(row); }
  return rows;
}

async function summary(page) {
  const s = page.locator('[data-pager-summary]');
  await s.first().waitFor();
  return (await s.first().innerText()).trim();
}

runJourney('lists', async ({ page, context, shot }) => {
  // A long register: 160 enquiries about boreholes, one of them with a title
  // that a spreadsheet would take for a formula, and 40 more products.
  const api = context.request;
  const enquiry = (title) => ({
    title, user_id: 2, customer_id: 1, contact_id: 10, contact_user_id: 10, state_id: 4, country_id: 1,
    principle_id: 1, status_id: 1, comments: 'Seeded for paging', principle_code: 101, gst: true,
    billing_address_id: { Int32: 0, Valid: false }, shipping_address_id: { Int32: 0, Valid: false }, posted: false,
  });
  for (let i = 1; i <= 159; i++) {
    const r = await api.post('/api/v1/enquiries', { data: enquiry(`Borehole pump ${String(i).padStart(3, '0')}`) });
    expect(r.status() === 201, `seeding enquiry ${i}: ${r.status()}`);
  }
  const formula = '=HYPERLINK("http://example.invalid","Borehole pump")';
  expect((await api.post('/api/v1/enquiries', { data: enquiry(formula) })).status() === 201, 'seeding the formula title');
  for (let i = 1; i <= 40; i++) {
    const r = await api.post('/api/v1/products', {
      data: { principle_id: 1, product_category_id: 1, title: `Submersible pump model ${String(i).padStart(2, '0')}`,
        description: '', item_code: `SP-${i}`, item_description: '', stock: false },
    });
    expect(r.status() === 201, `seeding product ${i}: ${r.status()}`);
  }

  // The enquiry list: page 1 of 2, then straight to the last page.
  await page.goto('/enquiries');
  let text = await summary(page);
  expect(/^Page 1 of 2 · 1\d\d enquiries$/.test(text), `the pager says where we are: ${text}`);
  const current = page.getByRole('link', { name: 'Current', exact: true });
  expect(await current.getAttribute('aria-current') === 'page', 'the current view is marked as selected');
  await shot('enquiries-page-1');
  await page.getByRole('link', { name: /^Last page/ }).click();
  await page.waitForURL(/\/enquiries\?page=2$/);
  await expectVisible(page.locator('[data-pager-summary]', { hasText: 'Page 2 of 2' }), 'page 2 of 2 after Last');
  const firstOnPage2 = await page.locator('#enquiry-table tbody tr').first().innerText();

  await page.reload();
  expect(/Page 2 of 2/.test(await summary(page)), 'a reload stays on page 2');
  expect(await page.locator('#enquiry-table tbody tr').first().innerText() === firstOnPage2,
    'the reloaded page shows the same rows');
  await page.goBack();
  await page.waitForURL(/\/enquiries$/);
  await expectVisible(page.locator('[data-pager-summary]', { hasText: 'Page 1 of 2' }), 'Back returns to page 1');
  await page.goForward();
  await expectVisible(page.locator('[data-pager-summary]', { hasText: 'Page 2 of 2' }), 'Forward goes to page 2 again');

  // A shared link opens on its page in a fresh tab.
  const other = await context.newPage();
  await other.goto('/enquiries?page=2');
  expect(/Page 2 of 2/.test(await summary(other)), 'a shared page-2 link opens on page 2');
  await other.close();

  // The archived view says it is selected, and that the search looks elsewhere.
  await page.getByRole('link', { name: 'Archived', exact: true }).click();
  await page.waitForURL(/archived=true/);
  const archived = page.getByRole('link', { name: 'Archived', exact: true });
  await expectVisible(page.locator('.tabs li.is-active', { hasText: 'Archived' }), 'the archived tab looks selected');
  expect(await archived.getAttribute('aria-current') === 'page', 'the archived view is marked as selected');
  await expectVisible(page.getByText('archived enquiries are never searched'), 'the archived view warns about search');
  await shot('enquiries-archived');

  // Search, then download what the search found: every page of it.
  await page.getByLabel('Search current enquiries').fill('Borehole');
  await page.waitForURL(/\/enquiries\?search=Borehole$/);
  await expectVisible(page.locator('[data-pager-summary]', { hasText: 'Page 1 of 2 · 160 enquiries' }),
    'the search counts its rows');
  expect(await current.getAttribute('aria-current') === 'page', 'search results are current enquiries');
  await page.reload();
  await expectVisible(page.locator('[data-pager-summary]', { hasText: '160 enquiries' }), 'a reload keeps the search');
  expect(await page.getByLabel('Search current enquiries').inputValue() === 'Borehole', 'the search box keeps its text');
  await page.waitForFunction(() => document.querySelector('#enquiry-table tbody tr td a')?.textContent.includes('Borehole'));
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('link', { name: 'Download CSV' }).click(),
  ]);
  expect(download.suggestedFilename() === 'enquiries-search.csv', `file name: ${download.suggestedFilename()}`);
  const bytes = fs.readFileSync(await download.path());
  expect(bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf, 'the file starts with the UTF-8 byte-order mark');
  const rows = parseCSV(bytes.toString('utf8').slice(1));
  const header = rows[0];
  const title = header.indexOf('Title');
  expect(title >= 0 && header[0] === 'ID', `header: ${header.join('|')}`);
  const data = rows.slice(1);
  expect(data.length === 160, `the file holds all 160 rows the search found, not one page: ${data.length}`);
  expect(data.every((r) => r[title].includes('Borehole')), 'every row is one the search found');
  const risky = data.find((r) => r[title].includes('HYPERLINK'));
  expect(risky && risky[title] === "'" + formula, `the formula-looking title is neutralised: ${risky && risky[title]}`);
  expect(data.every((r) => !/^[=+\-@]/.test(r[title])), 'no title starts like a formula');
  await shot('enquiries-search');

  // Products page like the other lists, and the page is in the address.
  await page.goto('/products');
  text = await summary(page);
  expect(/^Page 1 of 2 · 4\d products$/.test(text), `products pager: ${text}`);
  await page.getByRole('link', { name: 'Next', exact: true }).click();
  await page.waitForURL(/\/products\?page=2$/);
  await expectVisible(page.locator('[data-pager-summary]', { hasText: 'Page 2 of 2' }), 'products page 2');
  const productRow = await page.locator('#product-table tbody tr').first().innerText();
  await page.reload();
  await expectVisible(page.locator('[data-pager-summary]', { hasText: 'Page 2 of 2' }), 'products page 2 after reload');
  await page.waitForFunction((t) => document.querySelector('#product-table tbody tr')?.innerText === t, productRow);
  await shot('products-page-2');

  // "/" jumps to the search box.
  await page.locator('h1').click();
  await page.keyboard.press('/');
  expect(await page.evaluate(() => document.activeElement?.id) === 'products-search', '"/" focuses the search box');

  // Phone width: wide tables scroll inside their own box.
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto('/enquiries?page=2');
  await summary(page);
  const box = await page.evaluate(() => {
    const c = document.querySelector('#enquiry-table .table-container');
    return { style: getComputedStyle(c).overflowX, client: c.clientWidth, scroll: c.scrollWidth };
  });
  expect(box.style === 'auto' && box.client <= 390 && box.scroll > box.client,
    `the enquiry table scrolls inside its box: ${JSON.stringify(box)}`);
  await shot('enquiries-phone');
  await page.goto('/products');
  await summary(page);
  await shot('products-phone');
});
