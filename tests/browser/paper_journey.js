// A quote's paper as staff reach it from the document's page: "PDF" opens
// the print route in a new tab, answered as a PDF named after the quote's
// number and revision, whose text carries the line and the totals that the
// page shows; "Preview" shows the same paper in the page.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { runJourney, expect, pdfText } = require('./harness');

runJourney('paper', async ({ page, shot }) => {
  await page.goto('/enquiries/2');
  await page.getByLabel('Created by').selectOption({ label: 'David Chen' });
  await page.getByRole('button', { name: 'New quote' }).click();
  await page.waitForURL(/\/documents\/view\/\d+$/);
  const id = page.url().match(/(\d+)$/)[1];
  const form = page.locator('#sale-line-form');
  await form.waitFor();
  await form.getByLabel('Title').fill('Buffer solution pH 7');
  await form.getByLabel('Quantity').fill('25');
  await form.getByLabel('Unit price ($)').fill('12.35');
  await form.getByLabel('Discount (%)').fill('10');
  await form.getByRole('button', { name: 'Add line item' }).click();
  await page.locator('#sale-lines-list tbody tr', { hasText: 'Buffer solution pH 7' }).waitFor();

  // "PDF" opens a tab of its own on the print route.
  const pdfLink = page.getByRole('link', { name: 'PDF', exact: true });
  expect(await pdfLink.getAttribute('target') === '_blank', 'the PDF opens in a new tab');
  expect(await pdfLink.getAttribute('href') === `/documents/${id}/print`, 'the PDF link is the print route');
  const reply = await page.request.get(await pdfLink.getAttribute('href'));
  expect(reply.status() === 200 && reply.headers()['content-type'] === 'application/pdf', 'the print route answers a PDF');
  const number = (await page.locator('h1.title').innerText()).match(/Quote (\S+)/)[1];
  expect(reply.headers()['content-disposition'].startsWith(`inline; filename="${number}-r0.pdf"`),
    `the file is named after the number: ${reply.headers()['content-disposition']}`);
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'kez-paper-')), 'paper.pdf');
  fs.writeFileSync(file, await reply.body());
  const text = pdfText(file);
  for (const shown of ['Quote', number, 'Buffer solution pH 7', '$277.88', 'Subtotal', '$27.79', '$305.67']) {
    expect(text.includes(shown), `the paper shows ${shown}:\n${text}`);
  }

  // "Preview" shows the same paper inside the page, loaded when opened.
  const frame = page.locator('#paper-preview iframe');
  expect(await frame.getAttribute('src') === null, 'the preview waits until it is opened');
  const loaded = page.waitForResponse((r) => r.url().endsWith(`/documents/${id}/print`));
  await page.getByRole('button', { name: 'Preview' }).click();
  expect((await loaded).headers()['content-type'] === 'application/pdf', 'the preview loads the paper');
  expect(await page.locator('#paper-preview').isVisible(), 'the preview is shown');
  await shot('preview');
});
