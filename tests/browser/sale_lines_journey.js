// The line items of a quote as staff type them, priced by the server: a
// discounted line, an option and a "POA" line that show but stay outside
// the totals, a refusal shown beside the field it concerns with what was
// typed kept, an edit and a delete, and a quote without GST. Whatever the
// page shows as totals is what the JSON API answers for the document.
'use strict';
const { runJourney, expect, expectVisible, sleep } = require('./harness');

const form = (page) => page.locator('#sale-line-form');
const row = (page, text) => page.locator('#sale-lines-list tbody tr', { hasText: text });

async function addLine(page, line) {
  const f = form(page);
  await f.getByLabel('Title').fill(line.title);
  await f.getByLabel('Quantity').fill(line.quantity);
  if (line.unit) await f.getByLabel('Unit price ($)').fill(line.unit);
  if (line.percent) await f.getByLabel('Discount (%)').fill(line.percent);
  if (line.textPrice) await f.getByLabel('Text price').fill(line.textPrice);
  if (line.option) await f.getByRole('checkbox', { name: 'Option' }).check();
  await f.getByRole('button', { name: 'Add line item' }).click();
}

// The totals box once it has refreshed to show `subtotal`.
async function pageTotals(page, subtotal) {
  const cell = (name) => page.locator(`#sale-totals [data-total="${name}"]`);
  for (let i = 0; i < 100 && (await cell('subtotal').innerText()).trim() !== subtotal; i++) await sleep(100);
  const read = async (name) => (await cell(name).innerText()).trim();
  return { subtotal: await read('subtotal'), gst: await read('gst'), total: await read('total') };
}

// The same figures as the JSON API gives them, written as the page writes them.
async function apiTotals(page, id) {
  const t = await (await page.request.get(`/api/v1/documents/${id}/totals`)).json();
  return { subtotal: `$${t.subtotal}`, gst: t.gst ? `$${t.gst_amount}` : 'No GST', total: `$${t.total}` };
}

runJourney('sale-lines', async ({ page, shot }) => {
  page.on('dialog', (dialog) => dialog.accept());
  await page.goto('/enquiries/2');
  await page.getByLabel('Created by').selectOption({ label: 'David Chen' });
  await page.getByRole('button', { name: 'New quote' }).click();
  await page.waitForURL(/\/documents\/view\/\d+$/);
  const id = page.url().match(/(\d+)$/)[1];
  await form(page).waitFor();

  // 25 × $12.35 less 10 %.
  await addLine(page, { title: 'Buffer solution pH 7', quantity: '25', unit: '12.35', percent: '10' });
  const buffer = row(page, 'Buffer solution pH 7');
  await buffer.waitFor();
  expect((await buffer.locator('[data-line-total]').innerText()).trim() === '$277.88', 'the discounted line comes to $277.88');
  expect((await buffer.innerText()).includes('10%'), 'the discount is shown');
  expect((await form(page).getByLabel('Title').inputValue()) === '', 'the form is empty again for the next line');

  // Item numbers read as typed: 1, not "1.00"; a typed 6.1 stays 6.1.
  const firstCell = async (r) => (await r.locator('td').first().innerText()).trim();
  expect(await firstCell(buffer) === '1', `the first line is numbered 1: ${await firstCell(buffer)}`);
  await form(page).getByLabel('Item no.').fill('6.1');
  await addLine(page, { title: 'Electrode holder', quantity: '1', unit: '35' });
  const holder = row(page, 'Electrode holder');
  await holder.waitFor();
  expect(await firstCell(holder) === '6.1', `a typed item number shows as typed: ${await firstCell(holder)}`);
  await holder.getByRole('button', { name: 'Delete line 6.1' }).click();
  await holder.waitFor({ state: 'detached' });

  // An option and a POA line show, outside the totals.
  await addLine(page, { title: 'Spare electrode', quantity: '1', unit: '480', option: true });
  const spare = row(page, 'Spare electrode');
  await spare.waitFor();
  expect((await spare.innerText()).includes('Option') && (await spare.innerText()).includes('not in the totals'),
    'the option is marked and said to be outside the totals');
  await addLine(page, { title: 'Calibration on site', quantity: '1 day', textPrice: 'POA' });
  const calibration = row(page, 'Calibration on site');
  await calibration.waitFor();
  expect((await calibration.locator('[data-line-total]').innerText()).includes('POA'), 'the text price shows as typed');

  // A quantity without a number is refused beside the field; nothing typed is lost.
  await addLine(page, { title: 'Cable, shielded', quantity: 'some', unit: '4.20' });
  const quantityError = form(page).locator('#sl-quantity-error');
  await expectVisible(quantityError, 'the refusal is shown under the quantity');
  expect(await form(page).getByLabel('Quantity').getAttribute('aria-invalid') === 'true', 'the quantity is marked as refused');
  expect(await form(page).getByLabel('Title').inputValue() === 'Cable, shielded' &&
    await form(page).getByLabel('Unit price ($)').inputValue() === '4.20', 'what was typed is kept');
  expect(await row(page, 'Cable, shielded').count() === 0, 'nothing was added');
  await shot('refused-quantity');
  await form(page).getByLabel('Quantity').fill('120 m');
  await form(page).getByRole('button', { name: 'Add line item' }).click();
  await row(page, 'Cable, shielded').waitFor();
  expect((await row(page, 'Cable, shielded').locator('[data-line-total]').innerText()).trim() === '$504.00', '120 m × $4.20 is $504.00');

  let totals = await pageTotals(page, '$781.88');
  expect(totals.subtotal === '$781.88', `options and POA stay out of the subtotal: ${JSON.stringify(totals)}`);
  let api = await apiTotals(page, id);
  expect(JSON.stringify(totals) === JSON.stringify(api), `page ${JSON.stringify(totals)} = API ${JSON.stringify(api)}`);
  await shot('four-lines');

  // Edit: the discount becomes an amount off the line.
  await buffer.getByRole('button', { name: /^Edit/ }).click();
  await form(page).getByRole('button', { name: 'Save changes' }).waitFor();
  expect(await form(page).getByLabel('Quantity').inputValue() === '25' &&
    await form(page).getByLabel('Discount (%)').inputValue() === '10', 'the form holds the line as it was typed');
  await form(page).getByLabel('Discount (%)').fill('');
  await form(page).getByLabel('or discount ($)').fill('8.75');
  await form(page).getByRole('button', { name: 'Save changes' }).click();
  await buffer.locator('[data-line-total]', { hasText: '$300.00' }).waitFor();

  // Delete the cable.
  await row(page, 'Cable, shielded').getByRole('button', { name: /^Delete/ }).click();
  await row(page, 'Cable, shielded').waitFor({ state: 'detached' });
  totals = await pageTotals(page, '$300.00');
  api = await apiTotals(page, id);
  expect(totals.subtotal === '$300.00' && totals.gst === '$30.00' && totals.total === '$330.00',
    `totals after the edit and the delete: ${JSON.stringify(totals)}`);
  expect(JSON.stringify(totals) === JSON.stringify(api), `page ${JSON.stringify(totals)} = API ${JSON.stringify(api)}`);

  // Without GST the box says so, and the API agrees.
  await page.locator('#sale-panel').getByRole('button', { name: 'Edit details' }).click();
  await page.locator('#sale-header-form').getByLabel('No GST').check();
  await page.locator('#sale-header-form').getByRole('button', { name: 'Save details' }).click();
  await page.waitForLoadState('load');
  await page.locator('#sale-totals [data-total="gst"]', { hasText: 'No GST' }).waitFor();
  totals = await pageTotals(page, '$300.00');
  api = await apiTotals(page, id);
  expect(totals.total === '$300.00' && JSON.stringify(totals) === JSON.stringify(api),
    `no GST: page ${JSON.stringify(totals)} = API ${JSON.stringify(api)}`);
  await shot('no-gst');
  await page.setViewportSize({ width: 390, height: 844 });
  await shot('lines-phone');
  const wide = await page.evaluate(() => document.documentElement.scrollWidth);
  expect(wide <= 390, `the quote fits the phone's width (${wide} px)`);
});
