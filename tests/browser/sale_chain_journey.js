// A sale from enquiry to purchase order. Two customers ask for the same
// thing under the same title: each enquiry gets its own numbered quote and
// lists only that one, and each quote's PDF is a file of its own. One quote's
// details are edited while it is a draft, then it is issued and frozen; it
// becomes an order acknowledgement (a second one only when asked for
// "anyway"), which becomes an invoice, a packing list without prices and a
// purchase order to the principle. The enquiry and the customer page list
// the whole chain and the enquiry's counters follow it.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { runJourney, expect, expectVisible, pdfText } = require('./harness');

const TITLE = 'Flow meters for Loxton plant upgrade';

// The enquiry's "Quotes / invoices / jobs / e-mails" counters as numbers.
async function counters(page) {
  const row = page.locator('tr', { has: page.locator('th', { hasText: 'Quotes / invoices / jobs / e-mails' }) });
  const [quotes, invoices, jobs, emails] = (await row.locator('td').innerText()).split('/').map((s) => Number(s.trim()));
  return { quotes, invoices, jobs, emails };
}

// Makes a quote from the enquiry page as `who` and returns its number and address.
async function newQuote(page, who) {
  await page.getByLabel('Created by').selectOption({ label: who });
  await page.getByRole('button', { name: 'New quote' }).click();
  await page.waitForURL(/\/documents\/view\/\d+$/);
  const heading = await page.getByRole('heading', { level: 1 }).innerText();
  const number = (heading.match(/Quote (Q-\d+)/) || [])[1];
  expect(number, `the quote has a number: ${heading}`);
  return { number, url: page.url() };
}

// Clicks a convert button of the sale box and returns the new document's number.
async function convert(page, button, kind) {
  const from = page.url();
  await page.locator('#sale-convert-form').getByRole('button', { name: button, exact: true }).click();
  await page.waitForURL((url) => url.href !== from && /\/documents\/view\/\d+$/.test(url.pathname));
  const heading = await page.getByRole('heading', { level: 1 }).innerText();
  const number = (heading.match(new RegExp(`^${kind} (\\S+)`)) || [])[1];
  expect(number, `a ${kind} was made: ${heading}`);
  return number;
}

function saleBox(page) { return page.locator('#sale-panel'); }

runJourney('sale-chain', async ({ page, shot, server, outDir }) => {
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.type()); dialog.accept(); });

  // A second customer's enquiry with the same title as Riverland's.
  await page.goto('/enquiries/new');
  await page.getByLabel('Title').fill(TITLE);
  await page.getByLabel('Customer').fill('Harbour');
  await page.getByRole('option', { name: /Harbour Foods/ }).first().click();
  await page.locator('#contact_user_id option[data-name]').first().waitFor({ state: 'attached' });
  await page.getByLabel('Contact').selectOption({ label: 'Kenji Tanaka' });
  await page.getByLabel('Principle').selectOption({ label: 'Hartmann Messtechnik GmbH' });
  await page.getByLabel('Assigned to').selectOption({ label: 'Priya Kaur' });
  await page.getByLabel('State').selectOption({ label: 'Victoria' });
  await page.getByLabel('Country').selectOption({ label: 'Australia' });
  await Promise.all([page.waitForURL(/\/enquiries\/\d+$/), page.getByRole('button', { name: 'Save' }).click()]);
  const harbourEnquiry = page.url();
  await expectVisible(page.locator('#enquiry-documents').getByText('No documents yet'), 'the new enquiry has no documents');
  const harbour = await newQuote(page, 'Priya Kaur');
  await expectVisible(saleBox(page).getByRole('link', { name: 'Harbour Foods Ltd' }), 'the quote belongs to Harbour Foods');

  await page.goto('/enquiries/1');
  await page.getByRole('heading', { name: TITLE }).waitFor();
  const before = await counters(page);
  const riverland = await newQuote(page, 'Jane Morris');
  expect(riverland.number !== harbour.number, `two quotes, two numbers: ${riverland.number} and ${harbour.number}`);
  await expectVisible(saleBox(page).getByRole('link', { name: 'Riverland Water Corporation' }), 'the quote belongs to Riverland');
  await expectVisible(saleBox(page).getByRole('link', { name: TITLE }), 'the sale box links the enquiry');
  await shot('quote-draft');

  // Each enquiry lists its own quote only, although the titles are the same.
  for (const [url, mine, theirs] of [['/enquiries/1', riverland, harbour], [harbourEnquiry, harbour, riverland]]) {
    await page.goto(url);
    const list = page.locator('#enquiry-documents');
    await list.getByRole('link', { name: mine.number }).waitFor();
    expect(await list.getByRole('link', { name: theirs.number }).count() === 0, `${url} does not list ${theirs.number}`);
  }
  await shot('enquiry-lists-its-own-quote');

  // Each quote's PDF is its own file, with its own number and not the other's.
  const files = [];
  for (const [quote, other] of [[riverland, harbour], [harbour, riverland]]) {
    await page.goto(quote.url);
    await page.getByRole('link', { name: 'Generate PDF' }).click();
    await page.getByText('The PDF was generated').waitFor();
    const file = (await page.locator('#pdf-file strong').first().innerText()).trim();
    expect(file.includes(quote.number), `the PDF of ${quote.number} is named after it: ${file}`);
    const text = pdfText(path.join(server.pdfDir, file));
    fs.writeFileSync(path.join(outDir, `${quote.number}-pdf.txt`), text);
    expect(text.includes(quote.number) && !text.includes(other.number), `${file} is ${quote.number} only`);
    files.push(file);
  }
  expect(files[0] !== files[1], `two files: ${files.join(', ')}`);

  // The draft's details change; what the page shows follows.
  await page.goto(riverland.url);
  await saleBox(page).getByRole('button', { name: 'Edit details' }).click();
  const details = page.locator('#sale-header-form');
  await details.getByLabel('Contact').fill('John Smith');
  await details.getByLabel('Shipping details').fill('Road freight, tail-lift required');
  await details.getByLabel('Commercial comments').fill('Valid for 30 days.');
  await details.getByRole('button', { name: 'Save details' }).click();
  await expectVisible(page.getByText('Details saved.'), 'the details say they were saved');
  expect(!dialogs.includes('beforeunload'), 'saved details leave the page without asking about unsaved changes');
  await expectVisible(page.getByText('Road freight, tail-lift required'), 'the page shows the new shipping details');
  await saleBox(page).getByRole('button', { name: 'Edit details' }).click();
  expect(await details.getByLabel('Contact').inputValue() === 'John Smith', 'the contact is stored');

  // A line with a product of a principle, so that a purchase order can follow.
  const form = page.locator('#sale-line-form');
  await form.getByLabel('Product').fill('flow meter');
  await page.getByRole('option', { name: /Electromagnetic flow meter DN100/ }).click();
  expect(await form.getByLabel('Title').inputValue() === 'Electromagnetic flow meter DN100', 'the product fills the title');
  await form.getByLabel('Quantity').fill('2');
  await form.getByLabel('Unit price ($)').fill('3850');
  await form.getByRole('button', { name: 'Add line item' }).click();
  await page.locator('#sale-lines-list tr', { hasText: '$7700.00' }).waitFor();

  // Issued: frozen, and the box says how to change it.
  await saleBox(page).getByRole('button', { name: 'Issue' }).click();
  await page.waitForLoadState('load');
  await expectVisible(saleBox(page).locator('[data-sale-state]', { hasText: /Issued on \d{4}-\d{2}-\d{2}/ }), 'the box says when it was issued');
  await expectVisible(saleBox(page).getByText('Issued documents are frozen: make a new revision to change it.'), 'the box asks for a revision');
  await page.locator('#sale-lines-list tr', { hasText: '$7700.00' }).waitFor();
  expect(await saleBox(page).getByRole('button', { name: 'Edit details' }).count() === 0, 'no details form for an issued quote');
  expect(await page.locator('#sale-line-form').count() === 0, 'no line form for an issued quote');
  expect(await page.locator('#sale-lines-list').getByRole('button').count() === 0, 'the lines are read-only');
  await shot('quote-issued');

  // Quote → order acknowledgement; a second one only "anyway".
  const ack = await convert(page, 'Order acknowledgement', 'Order acknowledgement');
  await expectVisible(saleBox(page).getByRole('link', { name: new RegExp(`Quote ${riverland.number}`) }), 'the acknowledgement says where it came from');
  await page.goto(riverland.url);
  await saleBox(page).getByLabel('Created by').selectOption({ label: 'Jane Morris' });
  await saleBox(page).getByRole('button', { name: 'Order acknowledgement', exact: true }).click();
  const again = page.locator('#sale-convert-result');
  await expectVisible(again.getByText(/already has an? order acknowledgement/i), 'a second acknowledgement is refused');
  await expectVisible(again.getByRole('link', { name: `Open ${ack}` }), 'the refusal offers the first one');
  await shot('convert-refused');
  const ackURLBefore = page.url();
  await again.getByRole('button', { name: 'Make another anyway' }).click();
  await page.waitForURL((url) => url.href !== ackURLBefore);
  const ack2 = (await page.getByRole('heading', { level: 1 }).innerText()).match(/Order acknowledgement (\S+)/)[1];
  expect(ack2 !== ack, `another acknowledgement: ${ack2}`);
  const ackURL = page.url();

  // Acknowledgement → invoice, packing list and purchase order.
  await saleBox(page).getByLabel('Created by').selectOption({ label: 'Jane Morris' });
  const invoice = await convert(page, 'Invoice', 'Invoice');
  await page.goto(ackURL);
  await saleBox(page).getByLabel('Created by').selectOption({ label: 'Jane Morris' });
  const packing = await convert(page, 'Packing list', 'Packing list');
  await page.locator('#sale-lines-list tr', { hasText: 'Electromagnetic flow meter DN100' }).waitFor();
  const packingHead = await page.locator('#sale-lines-list thead').innerText();
  expect(!/price|total/i.test(packingHead) && !(await page.locator('#sale-lines-list').innerText()).includes('$'),
    `the packing list shows no prices: ${packingHead}`);
  await shot('packing-list');
  await page.goto(ackURL);
  await saleBox(page).getByLabel('Created by').selectOption({ label: 'Jane Morris' });
  const order = await convert(page, 'Purchase orders', 'Purchase order');
  await shot('purchase-order');

  // The enquiry lists the whole chain; its counters moved with it.
  await page.goto('/enquiries/1');
  const chain = [riverland.number, ack, ack2, invoice, packing, order];
  for (const number of chain) {
    await page.locator('#enquiry-documents').getByRole('link', { name: new RegExp(` ${number}$`) }).waitFor();
  }
  expect(await page.locator('#enquiry-documents').getByRole('link', { name: harbour.number }).count() === 0,
    'the other customer\'s quote is not listed');
  const after = await counters(page);
  expect(after.quotes === before.quotes + 1 && after.invoices === before.invoices + 1 && after.jobs === before.jobs + 2,
    `counters moved: ${JSON.stringify(before)} → ${JSON.stringify(after)}`);
  await shot('enquiry-chain');

  // So does the customer's page, without the other customer's quote.
  await page.getByRole('link', { name: 'Riverland Water Corporation' }).first().click();
  await page.waitForURL(/\/customers\/\d+$/);
  const panel = page.locator('section', { has: page.getByRole('heading', { name: 'Documents' }) });
  for (const number of chain) await panel.getByRole('link', { name: new RegExp(` ${number}$`) }).waitFor();
  expect(await panel.getByRole('link', { name: harbour.number }).count() === 0, 'the customer page lists its own documents');
  await shot('customer-chain');
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto(riverland.url);
  await page.waitForLoadState('networkidle');
  await shot('quote-issued-phone');
  await page.goto('/enquiries/1');
  await page.waitForLoadState('networkidle');
  await shot('enquiry-phone');
});
