// Office staff are told what happened after each thing they do, on a slow
// line too: a save says so, a double click on Save makes one record, a
// refused save names the field and its limit, a form with unsaved changes
// warns before the page is left, an enquiry's status changes in place on
// its page and in the list, and an archived enquiry comes back with Undo.
// At phone width the menu folds behind a burger and the pages do not run
// off the screen.
'use strict';
const { runJourney, expect, expectVisible, sleep } = require('./harness');

// The message in the page's message area (or in a form's own box) that
// says `text`.
function message(page, text) {
  return page.locator('.notification', { hasText: text });
}

async function slowLine(page, latency) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions',
    { offline: false, latency, downloadThroughput: -1, uploadThroughput: -1 });
  return cdp;
}

async function countByAPI(page, url, pick) {
  const rows = await (await page.request.get(url)).json();
  return (rows || []).filter(pick).length;
}

runJourney('feedback', async ({ page, shot, allowProblem }) => {
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.type()); d.type() === 'beforeunload' ? d.dismiss() : d.accept(); });

  // A new product, Save clicked twice on a slow line: one product, and the
  // page says it was created.
  const cdp = await slowLine(page, 400);
  await page.goto('/products/new');
  await page.locator('#principle_id option', { hasText: 'Hartmann' }).waitFor({ state: 'attached' });
  await page.getByLabel('Title').fill('Ultrasonic level sensor ULS-40');
  await page.getByLabel('Principle').selectOption({ label: 'Hartmann Messtechnik GmbH' });
  await page.locator('#product_category_id option', { hasText: 'Flow and level' }).waitFor({ state: 'attached' });
  await page.getByLabel('Category').selectOption({ label: 'Flow and level measurement' });
  await page.getByRole('button', { name: 'Save' }).dblclick();
  await page.waitForURL(/\/products\/\d+$/);
  await expectVisible(message(page, 'Product created.'), 'the product page says the product was created');
  await shot('product-created');
  expect(await countByAPI(page, '/api/v1/products/search?q=ULS-40', (p) => p.title === 'Ultrasonic level sensor ULS-40') === 1,
    'a double click on Save made exactly one product');
  await message(page, 'Product created.').locator('.delete').click();
  expect(await message(page, 'Product created.').count() === 0, 'the message can be dismissed');

  // A customer: an ABN of the wrong length, then a trading name longer than
  // the database keeps. Each refusal names the field next to it, and nothing
  // is stored; corrected, a double click saves one customer.
  await page.goto('/customers/new');
  await page.getByLabel('Name', { exact: true }).fill('Murray Bridge Abattoirs');
  // An ABN of the wrong length is refused by the page itself, with the count.
  await page.getByLabel('ABN').fill('1'.repeat(70));
  await page.locator('#country_id option', { hasText: 'Australia' }).waitFor({ state: 'attached' });
  await page.getByRole('button', { name: 'Save' }).click();
  await expectVisible(page.getByText('An ABN has 11 digits; this one has 70.'), 'a too-long ABN is explained next to its field');
  await page.getByLabel('ABN').fill('51 824 753 556');
  // A text longer than its column: the server refuses it naming the field;
  // the browser logs the refused reply.
  allowProblem(/(server error (400|500): POST|status of (400|500) \([^)]*\) \[)[^\]]*\/customers\b/);
  await page.getByLabel('Trading name').fill('t'.repeat(300));
  await page.getByRole('button', { name: 'Save' }).click();
  const tooLong = page.locator('.field-error', { hasText: 'Trading name is too long' });
  await expectVisible(tooLong, 'a too-long trading name is explained next to its field');
  expect(await page.getByLabel('Trading name').getAttribute('aria-invalid') === 'true', 'the field is marked invalid');
  expect(!(await page.locator('main').innerText()).includes('Data too long'), 'no raw database text in view');
  await shot('customer-refused');
  expect(/\/customers\/new$/.test(page.url()), 'a refused save stays on the form');
  await page.getByLabel('Trading name').fill('Murray Bridge');
  expect(await tooLong.count() === 0, 'the message goes once the field is changed');
  await page.getByRole('button', { name: 'Save' }).dblclick();
  await page.waitForURL(/\/customers\/\d+$/);
  await expectVisible(message(page, 'Customer created.'), 'the customer page says the customer was created');
  expect(await countByAPI(page, '/api/v1/customers/search?q=Murray%20Bridge', (c) => c.name === 'Murray Bridge Abattoirs') === 1,
    'a double click on Save made exactly one customer');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });

  // A new enquiry starts as "New"; a title that is too long says so with the
  // limit before anything is sent; Enter in a field saves.
  await page.goto('/enquiries/new');
  const status = page.getByLabel('Status');
  expect(await status.locator('option:checked').innerText() === 'New', 'a new enquiry starts with the status New');
  await page.getByLabel('Title').fill('x'.repeat(300));
  await page.getByLabel('Customer').fill('Harbour');
  await page.getByRole('option', { name: /Harbour Foods/ }).first().click();
  await page.locator('#contact_user_id option[data-name]').first().waitFor({ state: 'attached' });
  await page.getByLabel('Contact').selectOption({ label: 'Kenji Tanaka' });
  await page.getByLabel('Principle').selectOption({ label: 'Hartmann Messtechnik GmbH' });
  await page.getByLabel('Assigned to').selectOption({ label: 'Priya Kaur' });
  await page.getByLabel('State').selectOption({ label: 'Victoria' });
  await page.getByLabel('Country').selectOption({ label: 'Australia' });
  await page.getByLabel('Title').press('Enter');
  await expectVisible(page.locator('.field-error', { hasText: 'Title is too long: it can hold at most 255 characters (it has 300)' }),
    'a too-long title names the field and its limit');
  await page.getByLabel('Title').fill('Level sensors for brine tanks');
  await Promise.all([page.waitForURL(/\/enquiries\/\d+$/), page.getByLabel('Title').press('Enter')]);
  await expectVisible(message(page, 'Enquiry created.'), 'the new enquiry says it was created');
  const body = await page.locator('main').innerText();
  expect(body.includes('Harbour Foods') && body.includes('Kenji Tanaka'), 'the enquiry shows its customer and contact by name');
  expect(await page.getByLabel('Status').locator('option:checked').innerText() === 'New', 'the enquiry was stored as New');

  // Its status changes in place, and stays changed.
  await page.locator('#enquiry-status option', { hasText: 'Quoted' }).waitFor({ state: 'attached' });
  await page.getByLabel('Status').selectOption({ label: 'Quoted' });
  await expectVisible(message(page, 'Status changed to “Quoted”.'), 'the status change is confirmed');
  await shot('status-changed');
  const enquiryURL = page.url();
  await page.reload();
  expect(await page.getByLabel('Status').locator('option:checked').innerText() === 'Quoted', 'the new status is stored');

  // An edit left unsaved warns before the page is left; staying keeps it.
  await page.getByRole('link', { name: 'Edit' }).click();
  await page.getByLabel('Comments').fill('Two tanks, 4 m deep.');
  await page.getByRole('navigation', { name: 'main navigation' }).getByRole('link', { name: 'Customers' }).click();
  for (let i = 0; i < 50 && !dialogs.includes('beforeunload'); i++) await sleep(100);
  expect(dialogs.includes('beforeunload'), 'leaving a changed form asks first');
  expect(/\/edit$/.test(page.url()) && (await page.getByLabel('Comments').inputValue()) === 'Two tanks, 4 m deep.',
    'choosing to stay keeps the typed text');
  dialogs.length = 0;
  await Promise.all([page.waitForURL(enquiryURL), page.getByRole('button', { name: 'Save' }).click()]);
  await expectVisible(message(page, 'Enquiry saved.'), 'the edit says it was saved');
  expect(!dialogs.includes('beforeunload'), 'a saved form leaves without asking');

  // Archive, then Undo from the list it lands on.
  await page.getByRole('button', { name: 'Archive' }).click();
  await page.waitForURL(/\/enquiries$/);
  const archived = message(page, 'Enquiry “Level sensors for brine tanks” archived.');
  await expectVisible(archived, 'the list says the enquiry was archived');
  await shot('archived-with-undo');
  expect(await page.getByRole('link', { name: 'Level sensors for brine tanks' }).count() === 0, 'the archived enquiry left the list');
  await Promise.all([page.waitForURL(enquiryURL), archived.getByRole('button', { name: 'Undo' }).click()]);
  await expectVisible(message(page, 'Enquiry restored.'), 'undo restores the enquiry');
  expect(await page.locator('.tag', { hasText: 'Archived' }).count() === 0, 'the enquiry is no longer archived');

  // The status of a row of the list changes in place too.
  await page.goto('/enquiries');
  const rowStatus = page.getByLabel('Status of Pressure gauges for CIP skid');
  await page.locator('#enquiry-table select option', { hasText: 'On hold' }).first().waitFor({ state: 'attached' });
  await rowStatus.selectOption({ label: 'On hold' });
  await expectVisible(message(page, 'Status of “Pressure gauges for CIP skid” changed to “On hold”.'), 'the row change is confirmed');
  const stored = await (await page.request.get('/api/v1/enquiries/4')).json();
  expect(stored.status_name.String === 'On hold', `the row's status is stored: ${JSON.stringify(stored.status_name)}`);

  // "/" goes to the search box.
  await page.locator('body').click({ position: { x: 5, y: 300 } });
  await page.keyboard.press('/');
  expect(await page.evaluate(() => document.activeElement && document.activeElement.type === 'search'),
    '"/" focuses the search box');

  // A quote made from an enquiry with a double click on a slow line: one
  // quote, and its page says it was made.
  await slowLine(page, 400);
  await page.goto('/enquiries/2');
  await expectVisible(page.locator('#enquiry-documents').getByText('No documents yet'), 'the enquiry has no quote yet');
  await page.getByLabel('Created by').selectOption({ label: 'David Chen' });
  await page.getByRole('button', { name: 'New quote' }).dblclick();
  await page.waitForURL(/\/documents\/view\/\d+$/);
  await expectVisible(message(page, 'Quote created.'), 'the new quote says it was created');
  await page.goto('/enquiries/2');
  await page.locator('#enquiry-documents table').waitFor();
  expect(await page.locator('#enquiry-documents tbody tr').count() === 1, 'a double click made one quote');

  // A line item added with a double click is added once.
  await page.goto('/documents/view/1');
  const form = page.locator('#sale-line-form');
  await form.getByLabel('Title').fill('Commissioning on site');
  await form.getByLabel('Unit price ($)').fill('950');
  const rows = page.locator('#sale-lines-list tr[id^="sale-line-"]');
  const before = await rows.count();
  await form.getByRole('button', { name: 'Add line item' }).dblclick();
  await expectVisible(form.locator('.notification', { hasText: /Line [\d.]+ “Commissioning on site” added\./ }), 'the line says it was added');
  await page.locator('#sale-lines-list tr', { hasText: 'Commissioning on site' }).first().waitFor();
  expect(await form.getByLabel('Title').inputValue() === '', 'the form is empty again for the next line');
  expect(await page.locator('#sale-lines-list tr', { hasText: 'Commissioning on site' }).count() === 1 &&
    await rows.count() === before + 1, 'a double click added one line');

  // Phone width: the menu folds behind the burger and opens on a tap.
  await shot('desktop-document');
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto('/enquiries/1');
  const burger = page.getByRole('button', { name: 'Menu' });
  const menuLink = page.getByRole('navigation', { name: 'main navigation' }).getByRole('link', { name: 'Customers' });
  expect(await burger.isVisible(), 'the burger shows at phone width');
  expect(!(await menuLink.isVisible()), 'the menu is folded at phone width');
  expect(await burger.getAttribute('aria-expanded') === 'false', 'the burger says the menu is closed');
  await shot('phone-enquiry');
  await burger.click();
  expect(await menuLink.isVisible(), 'a tap on the burger opens the menu');
  expect(await burger.getAttribute('aria-expanded') === 'true', 'the burger says the menu is open');
  await shot('phone-menu-open');
  for (const url of ['/enquiries', '/enquiries/1', '/customers/1', '/documents/view/1', '/products/1', '/principles/1']) {
    await page.goto(url);
    await page.waitForLoadState('networkidle');
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    expect(wide <= 390, `${url} fits the phone's width (${wide} px)`);
  }
  await page.goto('/documents/view/1');
  await page.waitForLoadState('networkidle');
  await shot('phone-document');
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto('/enquiries/1');
  await shot('desktop-enquiry');
});
