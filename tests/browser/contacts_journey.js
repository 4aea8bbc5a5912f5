// On an office of 5,000 customers, staff record a new customer with a
// checked ABN, its address and a contact person, then start an enquiry for
// it: the Contact field offers only that customer's people by name, a second
// person is added on the spot without leaving the form, and the addresses
// and GST start as the customer's own. Done at a desk and on a phone.
'use strict';
const { runJourney, expect, expectVisible } = require('./harness');

async function pageWidth(page) {
  return page.evaluate(() => document.documentElement.scrollWidth);
}

runJourney('contacts', async ({ page, shot, allowProblem }) => {
  // A new customer: a mistyped ABN is refused before anything is sent.
  await page.goto('/customers/new');
  await page.getByLabel('Name', { exact: true }).fill('Zephyr Pumps Pty Ltd');
  const abn = page.getByLabel('ABN');
  await abn.fill('51 824 753 557');
  await abn.press('Tab');
  await expectVisible(page.getByText('This is not a valid ABN: its check digits do not match.'),
    'a wrong check digit is pointed out under the field');
  await page.getByRole('button', { name: 'Save' }).click();
  await page.waitForTimeout(500);
  expect(/\/customers\/new$/.test(page.url()), `the customer is not saved with a wrong ABN: ${page.url()}`);
  await shot('abn-refused');
  await abn.fill('51 824 753 556');
  await Promise.all([page.waitForURL(/\/customers\/\d+$/), page.getByRole('button', { name: 'Save' }).click()]);
  await expectVisible(page.locator('td', { hasText: '51 824 753 556' }), 'the ABN is kept as typed, spaces and all');
  const customerUrl = page.url();

  // Its one address, for billing and shipping.
  await page.getByRole('button', { name: 'Add address' }).click();
  await page.getByLabel('Name', { exact: true }).fill('Works');
  await page.getByLabel('Street address').fill('3 Foundry Lane');
  await page.getByLabel('City or town').fill('Wollongong');
  await page.getByLabel('State').selectOption({ label: 'New South Wales' });
  await page.getByLabel('Postcode').fill('2500');
  await page.getByRole('button', { name: 'Save address' }).click();
  await page.locator('#addresses tr', { hasText: 'Works' }).waitFor();

  // A contact person, then a change of role.
  await page.getByRole('button', { name: 'Add contact' }).click();
  await page.getByLabel('First name').fill('Mia');
  await page.getByLabel('Last name').fill('Hartley');
  await page.getByLabel('Role').fill('Purchasing');
  await page.getByLabel('E-mail').fill('mia.hartley@zephyr.example');
  await page.getByLabel('Mobile').fill('0412 345 678');
  await page.getByRole('button', { name: 'Add contact' }).last().click();
  await page.locator('#contacts tr', { hasText: 'Mia Hartley' }).waitFor();
  await expectVisible(page.getByText('Contact added.'), 'the page says the contact was added');
  await page.getByRole('button', { name: 'Edit contact Mia Hartley' }).click();
  await page.getByLabel('Role').fill('Purchasing manager');
  await page.getByRole('button', { name: 'Save contact' }).click();
  await page.locator('#contacts tr', { hasText: 'Purchasing manager' }).waitFor();
  const row = (await page.locator('#contacts tr', { hasText: 'Mia Hartley' }).innerText()).replace(/\s+/g, ' ');
  expect(/mia\.hartley@zephyr\.example/.test(row) && /Mobile 0412 345 678/.test(row), `the contact reads as entered: ${row}`);
  await shot('customer-contacts');

  // A new enquiry for it: only its contacts, by name.
  await page.goto('/enquiries/new');
  const contact = page.getByLabel('Contact', { exact: true });
  expect(await contact.locator('option').count() === 1, 'no contacts are offered before a customer is chosen');
  await page.getByLabel('Customer').fill('Zephyr Pumps');
  await page.getByRole('option', { name: /Zephyr Pumps Pty Ltd/ }).first().click();
  await page.locator('#contact_user_id option[data-name]').first().waitFor({ state: 'attached' });
  const offered = await contact.locator('option').allInnerTexts();
  expect(JSON.stringify(offered) === JSON.stringify(['Choose the contact person…', 'Mia Hartley · Purchasing manager']),
    `only the customer's contact is offered: ${offered}`);
  await page.waitForFunction(() => /Works/.test(document.querySelector('#billing_address_id option:checked')?.textContent || ''))
    .catch(() => { throw new Error("the customer's one billing address is chosen"); });
  expect(/Works/.test(await page.locator('#shipping_address_id option:checked').innerText()),
    "the customer's one shipping address is chosen");
  expect(await page.getByLabel('GST applies').isChecked(), 'GST applies to a customer in Australia');

  // A second person, added on the spot, comes back chosen.
  await page.getByRole('button', { name: 'Add contact' }).click();
  const spot = page.getByRole('dialog', { name: 'New contact' });
  await expectVisible(spot.getByText('New contact of Zephyr Pumps Pty Ltd'), 'the dialog names the customer');
  await spot.getByLabel('First name').fill('Noah');
  await spot.getByLabel('E-mail').fill('noah at zephyr');
  await spot.getByLabel('Last name').fill('Reid');
  await page.evaluate(() => document.querySelector('#contact-spot form').noValidate = true);
  allowProblem(/status of 422 .*\/customers\/\d+\/contacts\]/);
  await spot.getByRole('button', { name: 'Add contact' }).click();
  await expectVisible(spot.getByText('this is not an e-mail address'), 'a wrong e-mail address is refused in the dialog');
  await spot.getByLabel('E-mail').fill('noah.reid@zephyr.example');
  await spot.getByRole('button', { name: 'Add contact' }).click();
  await spot.waitFor({ state: 'hidden' });
  expect(await contact.locator('option:checked').innerText() === 'Noah Reid', 'the new person is chosen');
  await expectVisible(page.getByText('Contact Noah Reid added and chosen.'), 'the form says so under the field');
  await shot('enquiry-contact-added');

  await page.getByLabel('Title').fill('Slurry pumps for the foundry');
  await page.getByLabel('Principle').selectOption({ label: 'Hartmann Messtechnik GmbH' });
  await page.getByLabel('Assigned to').selectOption({ label: 'Priya Kaur' });
  await page.getByLabel('State').selectOption({ label: 'New South Wales' });
  await page.getByLabel('Country').selectOption({ label: 'Australia' });
  await Promise.all([page.waitForURL(/\/enquiries\/\d+$/), page.getByRole('button', { name: 'Save' }).click()]);
  const body = await page.locator('body').innerText();
  expect(body.includes('Noah Reid') && body.includes('Zephyr Pumps Pty Ltd'), 'the enquiry shows its customer and new contact');

  // The same on a phone: nothing wider than the screen, the dialog fits.
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto(customerUrl);
  await page.locator('#contacts tr', { hasText: 'Noah Reid' }).waitFor();
  expect(await pageWidth(page) <= 390, `the customer page fits a phone: ${await pageWidth(page)} px`);
  await shot('customer-contacts-phone');
  await page.goto('/enquiries/new');
  await page.getByLabel('Customer').fill('Zephyr Pumps');
  await page.getByRole('option', { name: /Zephyr Pumps Pty Ltd/ }).first().click();
  await page.locator('#contact_user_id option[data-name]').first().waitFor({ state: 'attached' });
  await page.getByRole('button', { name: 'Add contact' }).click();
  await spot.getByLabel('First name').waitFor();
  const box = await spot.boundingBox();
  expect(box && box.x >= 0 && box.x + box.width <= 390, `the dialog fits a phone: ${JSON.stringify(box)}`);
  expect(await pageWidth(page) <= 390, `the enquiry form fits a phone: ${await pageWidth(page)} px`);
  await shot('enquiry-contact-dialog-phone', page);
  await spot.getByRole('button', { name: 'Cancel' }).click();
  await spot.waitFor({ state: 'hidden' });
  await page.setViewportSize({ width: 1280, height: 900 });
  await shot('enquiry-form-desk');
}, { bigOffice: true });
