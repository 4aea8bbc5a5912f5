// Office staff keep a customer's records and a principle's files in the
// browser: add, change and delete an address of a customer; upload a file
// to a principle and download the very same bytes; edit an enquiry without
// touching its submitted time and find that time unchanged; open a
// purchase order that has not arrived and save it untouched.
'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { runJourney, expect, expectVisible } = require('./harness');

// The text of the row of `table` that holds `text`.
async function rowText(page, table, text) {
  return (await page.locator(`${table} tr`, { hasText: text }).first().innerText()).replace(/\s+/g, ' ');
}

runJourney('records', async ({ page, shot, outDir }) => {
  page.on('dialog', (d) => d.accept());

  // A customer's addresses: add one, change it, delete it.
  await page.goto('/customers');
  await page.getByRole('link', { name: 'Goldfields Mining Services Pty Ltd' }).click();
  await page.locator('#addresses table').waitFor();
  await page.getByRole('button', { name: 'Add address' }).click();
  await page.getByLabel('Name', { exact: true }).fill('Kalgoorlie depot');
  await page.getByLabel('Street address').fill('14 Hannan Street');
  await page.getByLabel('City or town').fill('Kalgoorlie');
  await page.getByLabel('State').selectOption({ label: 'Western Australia' });
  await page.getByLabel('Postcode').fill('6430');
  await page.getByLabel('Use').selectOption({ label: 'Shipping' });
  await shot('address-form');
  await page.getByRole('button', { name: 'Save address' }).click();
  await page.locator('#addresses tr', { hasText: 'Kalgoorlie depot' }).waitFor();
  let row = await rowText(page, '#addresses', 'Kalgoorlie depot');
  expect(/14 Hannan Street Kalgoorlie WA 6430 Australia/.test(row), `the new address reads as entered: ${row}`);
  expect(/Shipping/.test(row), 'the new address is for shipping');

  await page.getByRole('button', { name: 'Edit address Kalgoorlie depot' }).click();
  await page.getByRole('heading', { name: 'Edit address “Kalgoorlie depot”' }).waitFor();
  await page.getByLabel('City or town').fill('Boulder');
  await page.getByLabel('Postcode').fill('6432');
  await page.getByRole('button', { name: 'Save address' }).click();
  await page.locator('#addresses tr', { hasText: 'Boulder' }).waitFor();
  row = await rowText(page, '#addresses', 'Kalgoorlie depot');
  expect(/Boulder WA 6432/.test(row) && /Shipping/.test(row), `the change is kept, the rest stays: ${row}`);
  await shot('customer-addresses');
  await page.getByRole('button', { name: 'Delete address Kalgoorlie depot' }).click();
  await page.locator('#addresses tr', { hasText: 'Kalgoorlie depot' }).waitFor({ state: 'detached' });
  expect(await page.locator('#addresses tr', { hasText: 'Site store' }).count() === 1, 'the other addresses stay');
  await page.locator('#enquiries-title').waitFor();
  await expectVisible(page.getByRole('link', { name: 'Dosing pumps, process water' }),
    "the customer's enquiry is listed");

  // A principle's attachment: upload with a progress bar, then download.
  const bytes = crypto.randomBytes(2 * 1024 * 1024 + 123);
  const file = path.join(outDir, 'Prüfbericht 2025.pdf');
  fs.writeFileSync(file, bytes);
  await page.getByRole('link', { name: 'Principles' }).click();
  await page.getByRole('link', { name: 'Hartmann Messtechnik GmbH' }).click();
  await page.getByLabel('File').setInputFiles(file);
  await page.getByLabel('Description').fill('Test report');
  // A slow line, so that the progress of the upload can be seen.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions',
    { offline: false, latency: 10, downloadThroughput: -1, uploadThroughput: 512 * 1024 });
  await page.getByRole('button', { name: 'Upload' }).click();
  await page.getByText(/MB of 2\.0 MB \(\d+%\)/).waitFor();
  const progress = Number(await page.getByRole('progressbar', { name: 'Upload progress' }).getAttribute('value'));
  expect(progress >= 0 && progress < 100, `the progress bar shows the upload under way: ${progress}`);
  await shot('upload-progress');
  await page.locator('#attachments tr', { hasText: 'Prüfbericht 2025.pdf' }).waitFor({ timeout: 30000 });
  await cdp.send('Network.emulateNetworkConditions',
    { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  row = await rowText(page, '#attachments', 'Prüfbericht 2025.pdf');
  expect(/2\.0 MB/.test(row), `the size is shown: ${row}`);
  await shot('principle-attachments');
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('link', { name: 'Download Prüfbericht 2025.pdf' }).click(),
  ]);
  expect(download.suggestedFilename() === 'Prüfbericht 2025.pdf', `download name: ${download.suggestedFilename()}`);
  expect(fs.readFileSync(await download.path()).equals(bytes), 'the downloaded file holds the uploaded bytes');
  fs.rmSync(file);

  // An enquiry edited without touching Submitted keeps its stored time.
  const before = await (await page.request.get('/api/v1/enquiries/1')).json();
  await page.goto('/enquiries/1');
  await page.getByRole('link', { name: 'Edit' }).click();
  await page.locator('#contact_user_id option[data-name]').first().waitFor({ state: 'attached' });
  await page.getByLabel('Comments').fill('Four meters DN100; customer confirmed the shutdown date.');
  await shot('enquiry-form');
  await Promise.all([page.waitForURL(/\/enquiries\/1$/), page.getByRole('button', { name: 'Save' }).click()]);
  const after = await (await page.request.get('/api/v1/enquiries/1')).json();
  expect(after.comments.includes('shutdown date'), 'the change was saved');
  for (const key of ['submitted', 'customer_id', 'contact_id', 'contact_user_id', 'user_id', 'principle_id',
    'status_id', 'state_id', 'country_id', 'billing_address_id', 'shipping_address_id', 'gst', 'posted']) {
    expect(JSON.stringify(after[key]) === JSON.stringify(before[key]),
      `${key} is unchanged: ${JSON.stringify(before[key])} -> ${JSON.stringify(after[key])}`);
  }

  // A purchase order that has not arrived shows no date, and stays so.
  await page.goto('/purchase-orders/2');
  expect(!(await page.locator('body').innerText()).includes('0001-01-01'), 'no 0001-01-01 on the page');
  await page.getByRole('link', { name: 'Edit' }).click();
  expect(await page.getByLabel('Arrived').inputValue() === '', 'the arrived date is empty in the form');
  await page.locator('#principle_id option', { hasText: 'Valtelli' }).waitFor({ state: 'attached' });
  const poBefore = await (await page.request.get('/api/v1/purchase-orders/2')).json();
  await Promise.all([page.waitForURL(/\/purchase-orders\/2$/), page.getByRole('button', { name: 'Save' }).click()]);
  const poAfter = await (await page.request.get('/api/v1/purchase-orders/2')).json();
  expect(JSON.stringify(poAfter) === JSON.stringify(poBefore), 'saving untouched changes nothing');
  await shot('purchase-order');
});
