// On an office of 5,000 customers and 200 products, staff find what they
// type: a product by its model number, chosen with the keyboard, on a
// quote's line form; a customer by part of the name on the enquiry form,
// the names that start with what was typed listed first.
'use strict';
const { runJourney, expect, expectVisible } = require('./harness');

runJourney('pickers', async ({ page, shot }) => {
  // A product by model number, with the arrow keys and Enter.
  await page.goto('/enquiries/2');
  await page.getByLabel('Created by').selectOption({ index: 1 });
  await page.getByRole('button', { name: 'New quote' }).click();
  await page.waitForURL(/\/documents\/view\/\d+$/);
  const product = page.getByRole('combobox', { name: /Product/ });
  await product.fill('MDL-1005');
  const first = page.locator('.picker-menu:not([hidden])').getByRole('option').first();
  await expectVisible(first, 'the picker offers products for a model number');
  expect((await first.innerText()).includes('MDL-1005'), `the exact model number comes first: ${await first.innerText()}`);
  const title = (await first.locator('span').first().innerText()).trim();
  await product.press('ArrowDown');
  await product.press('ArrowUp');
  await product.press('Enter');
  expect(await product.inputValue() === title, `Enter chooses the highlighted product: ${await product.inputValue()}`);
  await shot('product-picked');

  // A customer by part of the name: those starting with it come first.
  await page.goto('/enquiries/new');
  const customer = page.getByRole('combobox', { name: 'Customer' });
  await customer.fill('Riverina Water');
  await expectVisible(page.locator('.picker-menu:not([hidden])').getByRole('option').first(), 'the picker offers customers');
  const names = await page.locator('.picker-menu:not([hidden])').getByRole('option').locator('span:first-child').allInnerTexts();
  expect(names.length > 1 && names[0].startsWith('Riverina Water'), `a name that starts with the words leads: ${names}`);
  const starts = names.map((n) => n.startsWith('Riverina Water'));
  expect(starts.indexOf(false) === -1 || starts.slice(starts.indexOf(false)).every((s) => !s),
    `prefix matches come before the others: ${names}`);
  await shot('customer-picker');
}, { bigOffice: true });
