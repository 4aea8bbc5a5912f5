// On the big office (5,000 customers, 200 products, 1,000 purchase orders)
// staff narrow the customer list to one country, sort it by the date they
// became customers (newest first), jump to a page by its number and find
// that reload, Back and the CSV link keep that view; they find a product by
// its model number within one principle and sort by model; and they list the
// open purchase orders of a year sorted by principle. Desktop and phone.
'use strict';
const { runJourney, expect, expectVisible, sleep } = require('./harness');

async function summary(page) {
  const s = page.locator('[data-pager-summary]').first();
  await s.waitFor();
  return (await s.innerText()).trim();
}

// The summary once it says something else than `old` and no load is running.
async function summaryAfter(page, old) {
  await page.waitForFunction((o) => {
    const s = document.querySelector('[data-pager-summary]');
    return s && s.textContent.trim() !== o && !document.querySelector('.is-loading-list');
  }, old, { timeout: 45000 });  // a sanitized server on a busy machine takes its time
  return summary(page);
}

async function column(page, table, index) {
  return page.locator(`${table} tbody tr`).evaluateAll(
    (rows, i) => rows.map((r) => (r.cells[i] ? r.cells[i].innerText.trim() : '')), index);
}

function sortedLike(values, descending) {
  const cmp = new Intl.Collator('en', { sensitivity: 'base', numeric: false });
  for (let i = 1; i < values.length; i++) {
    const c = cmp.compare(values[i - 1], values[i]);
    if (descending ? c < 0 : c > 0) return `"${values[i - 1]}" before "${values[i]}"`;
  }
  return '';
}

// "30/06/2026" or "2026-06-30" as a sortable "20260630".
function dayKey(text) {
  const dmy = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/.exec(text);
  if (dmy) return dmy[3] + dmy[2].padStart(2, '0') + dmy[1].padStart(2, '0');
  return text.replace(/\D/g, '');
}

runJourney('record-lists', async ({ page, shot }) => {
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message() || d.type()); d.dismiss(); });

  // Customers: one country, newest first, a page far down.
  await page.goto('/customers');
  const all = await summary(page);
  expect(/5,0\d\d customers/.test(all), `the big office's customers are counted: ${all}`);
  await page.getByLabel('Country', { exact: true }).selectOption({ label: 'Australia' });
  await page.waitForURL(/country=1\b/);
  const narrowed = await summaryAfter(page, all);
  const countries = await column(page, '#customer-table', 3);
  expect(countries.length > 0 && countries.every((c) => c === 'Australia'), `only Australian customers: ${countries.slice(0, 5)}`);
  await page.getByRole('link', { name: 'Since', exact: true }).click();
  await page.waitForURL(/sort=created(?!.*dir=desc)/);
  await page.getByRole('link', { name: 'Since', exact: true }).click();
  await page.waitForURL(/sort=created.*dir=desc/);
  await expectVisible(page.locator('#customer-table th[aria-sort="descending"]'), 'the heading says it sorts newest first');
  let since = (await column(page, '#customer-table', 5)).map(dayKey);
  expect(!sortedLike(since, true), `newest customers first: ${sortedLike(since, true)}`);
  const pages = Number(/of (\d+)/.exec(narrowed)[1]);
  const target = Math.max(2, Math.floor(pages / 2));
  await page.getByLabel(/Go to page/).fill(String(target));
  await page.getByRole('button', { name: 'Go' }).click();
  await page.waitForURL(new RegExp(`page=${target}\\b`));
  await page.waitForFunction((t) => document.querySelector('[data-pager-summary]')?.textContent.trim().startsWith(`Page ${t} of `), target);
  const names = await column(page, '#customer-table', 0);
  await shot('customers-filtered-sorted');

  // Reload, Back and the CSV link keep the view.
  await page.reload();
  expect((await summary(page)).startsWith(`Page ${target} of `), 'reload keeps the page');
  await page.waitForFunction((first) => document.querySelector('#customer-table tbody tr td')?.innerText.trim() === first, names[0]);
  expect(JSON.stringify(await column(page, '#customer-table', 0)) === JSON.stringify(names), 'reload shows the same rows');
  expect(await page.getByLabel('Country', { exact: true }).inputValue() === '1', 'the country filter shows the view after reload');
  const csv = await page.getByRole('link', { name: 'Download CSV' }).getAttribute('href');
  expect(/country=1/.test(csv) && /sort=created/.test(csv) && /dir=desc/.test(csv) && !/page=/.test(csv),
    `the CSV is of the filtered, sorted view, all pages: ${csv}`);
  const download = await page.request.get(csv);
  const lines = (await download.text()).trim().split('\n');
  expect(lines[0].includes('Country') && lines.slice(1).every((l) => l.includes('Australia')),
    `the file holds the view's customers: ${lines.slice(0, 2)}`);
  await page.goBack();
  await page.waitForURL((u) => !new RegExp(`page=${target}\\b`).test(u.search));
  await page.waitForFunction(() => /^Page 1 of /.test(document.querySelector('[data-pager-summary]')?.textContent.trim()));
  since = (await column(page, '#customer-table', 5)).map(dayKey);
  expect(!sortedLike(since, true), 'Back shows page one of the same view');
  await page.setViewportSize({ width: 390, height: 844 });
  await shot('customers-phone');
  await page.setViewportSize({ width: 1280, height: 900 });

  // Products: a model number within one principle, sorted by model.
  await page.goto('/products');
  const products = await summary(page);
  await page.getByLabel('Principle', { exact: true }).selectOption({ index: 1 });
  await page.waitForURL(/principle=\d+/);
  await summaryAfter(page, products);
  await page.getByRole('link', { name: 'Model number', exact: true }).click();
  await page.waitForURL(/sort=model/);
  // The sorted rows replace the filtered ones a moment after the address changes.
  let models = await column(page, '#product-table', 3);
  for (let tries = 0; tries < 50 && sortedLike(models, false); tries++) {
    await sleep(200);
    models = await column(page, '#product-table', 3);
  }
  expect(models.length > 0 && !sortedLike(models, false), `products by model number: ${sortedLike(models, false)}`);
  const model = models[0];
  const before = await summary(page);
  await page.getByLabel('Search products').fill(model);
  await page.waitForURL(new RegExp(`search=${model}`));
  await summaryAfter(page, before);
  const found = await column(page, '#product-table', 3);
  expect(found.length >= 1 && found.every((m) => m.includes(model)), `the product is found by its model number: ${found}`);
  expect(/principle=\d+/.test(page.url()) && /sort=model/.test(page.url()), `the search keeps the filter and sort: ${page.url()}`);
  await shot('products-search');

  // Purchase orders: the open ones of a year, by principle.
  await page.goto('/purchase-orders');
  const orders = await summary(page);
  await page.getByLabel('Status', { exact: true }).selectOption({ label: 'Open' });
  await page.waitForURL(/status=open/);
  await page.getByLabel('Issued from').fill('2025-01-01');
  await page.getByLabel('to', { exact: true }).fill('2025-12-31');
  await page.getByLabel('to', { exact: true }).dispatchEvent('change');
  await page.waitForURL(/to=2025-12-31/);
  await summaryAfter(page, orders);
  await page.getByRole('link', { name: 'Principle', exact: true }).click();
  await page.waitForURL(/sort=principle/);
  await page.waitForFunction(() => !document.querySelector('.is-loading-list'));
  const statuses = await column(page, '#purchase-order-table', 5);
  expect(statuses.length > 0 && statuses.every((s) => s === 'Open'), `only open orders: ${statuses.slice(0, 5)}`);
  const issued = (await column(page, '#purchase-order-table', 4)).map(dayKey);
  expect(issued.every((d) => d >= '20250101' && d <= '20251231'), `only orders of 2025: ${issued.slice(0, 3)}`);
  const principles = await column(page, '#purchase-order-table', 1);
  expect(!sortedLike(principles, false), `orders by principle: ${sortedLike(principles, false)}`);
  await shot('purchase-orders-filtered');
  await page.setViewportSize({ width: 390, height: 844 });
  await shot('purchase-orders-phone');
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.locator('#purchase-order-table tbody a').first().click();
  await page.waitForURL(/\/purchase-orders\/\d+$/);
  expect(dialogs.length === 0, `no leave warning after filtering: ${dialogs}`);
}, { bigOffice: true });
