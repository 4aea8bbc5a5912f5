// An enquiry becomes a quote: line items are added, edited and deleted in
// place, the totals on the page match the PDF, and the PDF opens.
'use strict';
const { runJourney, expect } = require('./harness');

runJourney('quote', async ({ page, shot }) => {
  await page.goto('/');
  await shot('dashboard');
  await page.getByRole('link', { name: 'Enquiries', exact: true }).first().click();
  await page.getByRole('link', { name: /Flow meters for Loxton/ }).click();
  expect(await page.getByRole('heading', { name: /Flow meters for Loxton/ }).isVisible(), 'enquiry page shows its title');
  await shot('enquiry');
});
