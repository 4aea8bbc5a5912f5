// The browser's "Leave site?" question comes only when typed work would be
// lost. On the big office, staff search the enquiry list and open a result,
// switch to the archived view, filter and jump pages, and create a quote
// from an enquiry whose form they touched: none of it asks. A half-typed
// edit still asks, and answering "Stay" keeps it.
'use strict';
const { runJourney, expect, expectVisible, sleep } = require('./harness');

runJourney('leave-warning', async ({ page, shot }) => {
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.type()); d.dismiss(); });
  const asked = async () => { await sleep(300); return dialogs.includes('beforeunload'); };

  // A search, then a click on a result.
  await page.goto('/enquiries');
  await page.getByLabel('Search current enquiries').fill('wash-down');
  await page.waitForURL(/search=wash-down/);
  await expectVisible(page.locator('#enquiry-table tbody a', { hasText: 'wash-down' }), 'the search finds enquiries');
  await page.locator('#enquiry-table tbody a', { hasText: 'wash-down' }).first().click();
  await page.waitForURL(/\/enquiries\/\d+$/);
  expect(!(await asked()), 'opening a search result does not ask to leave');

  // The archived view, a filter, a page jump, then another page of the site.
  await page.goto('/enquiries');
  await page.getByLabel('Search current enquiries').fill('pump');
  await page.waitForURL(/search=pump/);
  await page.getByRole('link', { name: 'Archived' }).click();
  await page.waitForURL(/archived=true/);
  await page.getByLabel(/Go to page/).fill('2');
  await page.getByRole('button', { name: 'Go' }).click();
  await page.waitForURL(/page=2/);
  await page.getByLabel('Status', { exact: true }).selectOption({ label: 'Lost' });
  await page.waitForURL(/status=\d+/);
  await page.getByRole('navigation', { name: 'main navigation' }).getByRole('link', { name: 'Customers' }).click();
  await page.waitForURL(/\/customers$/);
  expect(!(await asked()), 'searching, filtering and paging do not ask to leave');

  // A quote made from an enquiry whose new-quote form was touched: no
  // question, and the browser lands on the new quote.
  await page.goto('/enquiries');
  await page.locator('#enquiry-table tbody a').first().click();
  await page.waitForURL(/\/enquiries\/\d+$/);
  const enquiryURL = page.url();
  const createdBy = page.locator('#new-quote-user');
  await createdBy.selectOption({ index: 1 });
  await page.getByRole('button', { name: 'New quote' }).click();
  await page.waitForURL((u) => u.href !== enquiryURL, { timeout: 20000 });
  expect(!(await asked()), 'creating a quote does not ask to leave');
  await shot('quote-created');

  // Typed work that is not saved still asks; staying keeps it.
  await page.goto(enquiryURL + '/edit');
  await page.getByLabel('Comments').fill('Half-typed note');
  await page.getByRole('navigation', { name: 'main navigation' }).getByRole('link', { name: 'Customers' }).click();
  for (let i = 0; i < 50 && !dialogs.includes('beforeunload'); i++) await sleep(100);
  expect(dialogs.includes('beforeunload'), 'leaving a half-typed edit asks first');
  expect(/\/edit$/.test(page.url()) && (await page.getByLabel('Comments').inputValue()) === 'Half-typed note',
    'staying keeps the typed text');
}, { bigOffice: true });
