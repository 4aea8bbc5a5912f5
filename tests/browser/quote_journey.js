// An enquiry becomes a quote: staff start it from the enquiry (the server
// numbers it and fills its addresses from the enquiry), add a discounted
// line (product picked by search), a "POA" line and a plain line, change
// the discount, delete a line, and check that the totals on the page are
// the ones the PDF prints. The PDF opens, the details page knows about the
// file, the enquiry lists its quote, and a new revision copies the lines.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { runJourney, expect, expectVisible, pdfText, sleep } = require('./harness');

const ENQUIRY = 'Flow meters for Loxton plant upgrade';

async function addLine(page, line) {
  const form = page.locator('#sale-line-form');
  if (line.product) {
    await form.getByLabel('Product').fill(line.product);
    await page.getByRole('option', { name: new RegExp(line.product, 'i') }).first().click();
  }
  await form.getByLabel('Title').fill(line.title);
  if (line.description) await form.getByLabel('Description').fill(line.description);
  await form.getByLabel('Quantity').fill(line.quantity);
  if (line.textPrice) {
    await form.getByLabel('Text price').fill(line.textPrice);
  } else {
    await form.getByLabel('Unit price ($)').fill(line.unit);
    if (line.discount) await form.getByLabel('Discount (%)').fill(line.discount);
  }
  const rowsBefore = await page.locator('#sale-lines-list tr[id^="sale-line-"]').count();
  await form.getByRole('button', { name: 'Add line item' }).click();
  await page.locator('#sale-lines-list tr[id^="sale-line-"]').nth(rowsBefore).waitFor();
  return page.locator('#sale-lines-list tr', { hasText: line.title });
}

async function screenTotals(page) {
  const cell = async (name) => (await page.locator(`#sale-totals [data-total="${name}"]`).innerText()).trim();
  return { subtotal: await cell('subtotal'), gst: await cell('gst'), total: await cell('total') };
}

// The totals refresh a moment after a line changes: waits until `want`
// (one of the figures) reads as expected, then returns all three.
async function settledTotals(page, name, want) {
  const cell = page.locator(`#sale-totals [data-total="${name}"]`);
  for (let i = 0; i < 100 && (await cell.innerText()).trim() !== want; i++) await sleep(100);
  return screenTotals(page);
}

runJourney('quote', async ({ page, context, shot, server, outDir }) => {
  page.on('dialog', (dialog) => dialog.accept());

  await page.goto('/');
  await shot('dashboard');
  await page.getByRole('navigation', { name: 'main navigation' }).getByRole('link', { name: 'Enquiries' }).click();
  await page.getByRole('link', { name: ENQUIRY }).click();
  await page.getByRole('heading', { name: ENQUIRY }).waitFor();
  await expectVisible(page.locator('#enquiry-documents').getByText('No documents yet'), 'a new enquiry has no documents');

  // New quote: who creates it is picked by name; the server numbers it and
  // takes the enquiry's addresses.
  await page.getByLabel('Created by').selectOption({ label: 'Jane Morris' });
  await shot('new-quote');
  await page.getByRole('button', { name: 'New quote' }).click();
  await page.waitForURL(/\/documents\/view\/\d+$/);
  const quoteURL = page.url();
  const heading = page.getByRole('heading', { name: /^Quote Q-\d+/ });
  await heading.waitFor();
  const number = (await heading.innerText()).match(/Q-\d+/)[0];
  await expectVisible(page.locator('#sale-panel').getByRole('link', { name: ENQUIRY }), 'the quote names its enquiry');
  const addresses = await page.locator('main').innerText();
  expect(addresses.includes('12 Murray Street'), 'bill-to filled from the enquiry');
  expect(addresses.includes('Loxton treatment plant'), 'ship-to filled from the enquiry');

  // Three lines: discounted with a product, a text price, a plain one.
  const form = page.locator('#sale-line-form');
  const meter = await addLine(page, { product: 'flow meter', title: 'Electromagnetic flow meter DN100', quantity: '4', unit: '3850', discount: '5' });
  expect((await meter.locator('[data-line-total]').innerText()).trim() === '$14630.00', 'the discounted total is stored and shown');
  const buffers = await addLine(page, { title: 'Buffer solutions', quantity: '1 lot', textPrice: 'POA' });
  expect((await buffers.locator('[data-line-total]').innerText()).includes('POA'), 'a text price shows as typed');
  const commissioning = await addLine(page, { title: 'Commissioning', description: 'On-site, one day.', quantity: '1', unit: '1200' });
  expect((await commissioning.locator('td').nth(0).innerText()).trim() === '3', 'item numbers follow on, as typed');
  let totals = await settledTotals(page, 'subtotal', '$15830.00');
  expect(totals.subtotal === '$15830.00', `subtotal of three lines, got ${totals.subtotal}`);
  await shot('three-lines');

  // Edit the discounted line in place: 10 % instead of 5 %.
  await meter.getByRole('button', { name: /^Edit/ }).click();
  // The form of the stored line replaces the empty one.
  await form.getByRole('button', { name: 'Save changes' }).waitFor();
  await form.getByLabel('Discount (%)').fill('10');
  await form.getByRole('button', { name: 'Save changes' }).click();
  await page.locator('#sale-lines-list tr', { hasText: '$13860.00' }).waitFor();
  // Delete the plain line, after the confirmation.
  await commissioning.getByRole('button', { name: /^Delete/ }).click();
  await commissioning.waitFor({ state: 'detached' });
  await page.locator('#sale-totals [data-total="subtotal"]', { hasText: '$13860.00' }).waitFor();
  totals = await settledTotals(page, 'total', '$15246.00');
  expect(totals.gst === '$1386.00' && totals.total === '$15246.00', `totals after the changes: ${JSON.stringify(totals)}`);
  await shot('quote-edited');
  await page.setViewportSize({ width: 390, height: 844 });
  await shot('quote-phone');
  await page.setViewportSize({ width: 1280, height: 900 });

  // Generate the PDF: a message, a link and a preview of the file just written.
  await page.getByRole('link', { name: 'Generate PDF' }).click();
  await page.getByText('The PDF was generated').waitFor();
  const fileName = (await page.locator('#pdf-file strong').first().innerText()).trim();
  expect(fileName.includes(number), `the PDF is named after the quote's number: ${fileName}`);
  expect(await page.locator('iframe.pdf-preview').count() === 1, 'the PDF is previewed');
  await shot('pdf-generated');
  const text = pdfText(path.join(server.pdfDir, fileName));
  fs.writeFileSync(path.join(outDir, 'quote-pdf.txt'), text);
  spawnSync('pdftoppm', ['-r', '60', '-png', path.join(server.pdfDir, fileName), path.join(outDir, 'quote-pdf')]);
  const amountAfter = (label) => (text.match(new RegExp(`${label}\\s+(\\$[-0-9.]+)`)) || [])[1];
  expect(amountAfter('SUBTOTAL:') === totals.subtotal, `PDF subtotal ${amountAfter('SUBTOTAL:')} = screen ${totals.subtotal}`);
  expect(amountAfter('GST \\(10%\\):') === totals.gst, `PDF GST ${amountAfter('GST \\(10%\\):')} = screen ${totals.gst}`);
  expect(amountAfter('TOTAL DUE:') === totals.total, `PDF total ${amountAfter('TOTAL DUE:')} = screen ${totals.total}`);
  expect(/Electromagnetic flow meter DN100\s+\$3850\.00\s+\$13860\.00/.test(text), 'the PDF line shows the unit price and the discounted total');

  // Open the PDF as a user would: the link opens it in a new tab.
  const [popup] = await Promise.all([context.waitForEvent('page'), page.getByRole('link', { name: 'Open PDF' }).click()]);
  await popup.waitForLoadState();
  expect(decodeURIComponent(popup.url()).includes(`/pdf/${fileName}`), `the PDF opened: ${popup.url()}`);
  await popup.close();

  // The details page says the file exists and links to it.
  await page.getByRole('link', { name: 'Details' }).click();
  await page.locator('#pdf-file').getByText(fileName).waitFor();
  await expectVisible(page.getByRole('link', { name: 'Open PDF' }), 'the details page links to the PDF');
  await shot('details');

  // The enquiry lists its quote.
  await page.goto('/enquiries');
  await page.getByRole('link', { name: ENQUIRY }).click();
  await page.locator('#enquiry-documents').getByRole('link', { name: number }).waitFor();
  await shot('enquiry-with-quote');

  // A new revision copies the lines; the browser remembers who is working.
  await page.goto(quoteURL);
  await page.getByRole('button', { name: 'New revision…' }).click();
  const revise = page.locator('#revise-form');
  await revise.getByLabel('Created by').locator('option', { hasText: 'Jane Morris' }).waitFor({ state: 'attached' });
  expect((await revise.getByLabel('Created by').inputValue()) !== '', 'the remembered user is chosen');
  await revise.getByRole('button', { name: 'Create revision' }).click();
  await page.waitForURL((url) => url.href !== quoteURL && /\/documents\/view\/\d+$/.test(url.pathname));
  await page.getByText('Rev. 1').first().waitFor();
  await page.locator('#sale-lines-list tr', { hasText: '$13860.00' }).waitFor();
  totals = await settledTotals(page, 'total', '$15246.00');
  expect(totals.total === '$15246.00', 'the revision has the same totals');
  await shot('revision');

  // The documents page can start any kind of document.
  await page.getByRole('navigation', { name: 'main navigation' }).getByRole('link', { name: 'Documents' }).click();
  await page.getByRole('button', { name: 'New document' }).click();
  const docForm = page.locator('#new-document-form');
  await docForm.waitFor();
  expect((await docForm.getByLabel('Reference', { exact: true }).inputValue()) === '', 'a blank document starts with no reference');
  await docForm.getByLabel('Kind').selectOption({ label: 'Order acknowledgement' });
  await docForm.getByRole('searchbox', { name: /For an enquiry/ }).fill('Bench meters');
  await docForm.getByRole('option', { name: /Bench meters for new laboratory wing/ }).click();
  await page.waitForFunction(() => document.querySelector('#nd-bill-to').value.includes('88 Boundary Street'));
  expect((await docForm.getByLabel('Reference', { exact: true }).inputValue()) === '', 'the enquiry does not lend its title as reference');
  await shot('documents-new');
  await docForm.getByRole('button', { name: 'Create document' }).click();
  // Numbered from its series and tied to the enquiry by id.
  await page.getByRole('heading', { name: /^Order acknowledgement OA-\d+/ }).waitFor();
  await expectVisible(page.locator('#sale-panel').getByRole('link', { name: 'Bench meters for new laboratory wing' }),
    'the new document names its enquiry');
});
