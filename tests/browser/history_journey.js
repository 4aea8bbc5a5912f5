// Who changed what, and putting it back: the administrator makes a staff
// account; the staff member changes a customer's address and a line item's
// price; each record's History panel shows the change with the old and new
// value and who made it; the address change is put back from the panel and
// the putting back shows as a change of its own; a read-only account sees the
// history and is offered nothing to change.
'use strict';
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { runJourney, expect, expectVisible } = require('./harness');

function kezAdmin(server, args, input) {
  const admin = path.join(path.dirname(process.env.KEZ_SERVER_BINARY ||
    path.join(__dirname, '..', '..', 'build-test', 'kez-server')), 'kez-admin');
  return execFileSync(admin, args, { input, env: { ...process.env, ...server.dbEnv }, encoding: 'utf8' });
}

async function signIn(page, name, password) {
  await page.goto('/sign-in');
  await page.getByLabel('Name').fill(name);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in' }).click();
  await page.waitForURL((url) => !url.pathname.startsWith('/sign-in'));
}

async function signOut(page) {
  await page.getByRole('button', { name: 'Sign out' }).click();
  await page.getByRole('heading', { name: 'Sign in' }).waitFor();
}

const history = (page) => page.locator('#history-panel');
const entry = (page, text) => history(page).locator('.history-entry', { hasText: text }).first();

async function shots(page, shot, name) {
  await history(page).scrollIntoViewIfNeeded();
  await shot(name);
  await page.setViewportSize({ width: 390, height: 844 });
  await history(page).scrollIntoViewIfNeeded();
  await shot(`${name}-narrow`);
  await page.setViewportSize({ width: 1280, height: 900 });
}

runJourney('history', async ({ page, shot, server }) => {
  page.on('dialog', (dialog) => dialog.accept());
  kezAdmin(server, ['create-user', 'admin', '--role', 'administrator'], 'first-admin-password\n');
  await page.waitForTimeout(1200);

  // The administrator makes a staff and a read-only account.
  await signIn(page, 'admin', 'first-admin-password');
  await page.goto('/accounts');
  for (const [name, first, last, role] of [['sam', 'Sam', 'Staff', 'staff'], ['rita', 'Rita', 'Reader', 'read-only']]) {
    await page.getByLabel('Name to sign in with').fill(name);
    await page.getByLabel('First name').fill(first);
    await page.getByLabel('Last name').fill(last);
    await page.getByLabel('Role', { exact: true }).selectOption(role);
    await page.getByLabel('Password (at least 10 characters)').fill(`${name}-password-1`);
    await page.getByRole('button', { name: 'Create account' }).click();
    await expectVisible(page.getByText('The account is made.'), `${name} is made`);
  }
  await signOut(page);

  // The staff member moves a customer's site store.
  await signIn(page, 'sam', 'sam-password-1');
  await page.goto('/customers');
  await page.getByRole('link', { name: 'Goldfields Mining Services Pty Ltd' }).click();
  const customerUrl = page.url();
  await page.getByRole('button', { name: 'Edit address Site store' }).click();
  await page.getByLabel('City or town').fill('Kambalda East');
  await page.getByRole('button', { name: 'Save address' }).click();
  await page.locator('#addresses tr', { hasText: 'Kambalda East' }).waitFor();
  const moved = entry(page, 'Kambalda East');
  await expectVisible(moved, 'the customer\'s history shows the address change');
  const movedText = await moved.innerText();
  expect(/Address 5/.test(movedText) && /sam/.test(movedText) && /Kambalda\s*→\s*Kambalda East/.test(movedText),
    `who and old → new: ${movedText}`);

  // ...and changes a line item's price on a new quote.
  await page.goto('/enquiries/2');
  // Signed in, the quote is the staff member's own.
  const who = page.getByLabel('Created by');
  const sam = who.locator('option', { hasText: 'Sam' }).first();
  await sam.waitFor({ state: 'attached' });
  await who.selectOption(await sam.getAttribute('value'));
  await page.getByRole('button', { name: 'New quote' }).click();
  await page.waitForURL(/\/documents\/view\/\d+$/);
  const line = page.locator('#sale-line-form');
  await line.getByLabel('Title').fill('Buffer solution pH 7');
  await line.getByLabel('Quantity').fill('25');
  await line.getByLabel('Unit price ($)').fill('12.35');
  await line.getByRole('button', { name: 'Add line item' }).click();
  const row = page.locator('#sale-lines-list tbody tr', { hasText: 'Buffer solution pH 7' });
  await row.waitFor();
  await row.getByRole('button', { name: /^Edit/ }).click();
  await line.getByRole('button', { name: 'Save changes' }).waitFor();
  await line.getByLabel('Unit price ($)').fill('14.50');
  await line.getByRole('button', { name: 'Save changes' }).click();
  const repriced = entry(page, '14.50');
  await expectVisible(repriced, 'the document\'s history shows the line\'s new price');
  const repricedText = await repriced.innerText();
  expect(/Line item \d+/.test(repricedText) && /12\.35\s*→\s*14\.50/.test(repricedText) && /sam/.test(repricedText),
    `the line's price, old → new: ${repricedText}`);
  await shots(page, shot, 'line-history');

  // The address change is put back from the customer's panel.
  await page.goto(customerUrl);
  await entry(page, 'Kambalda East').getByRole('button', { name: 'Put back' }).click();
  // The address list reloads once the change is back.
  await page.locator('#addresses tr', { hasText: 'Site store' }).filter({ hasNotText: 'Kambalda East' }).waitFor();
  const store = await page.locator('#addresses tr', { hasText: 'Site store' }).innerText();
  expect(/Kambalda/.test(store) && !/Kambalda East/.test(store), `the address is as it was: ${store}`);
  const restored = entry(page, 'restored');
  await expectVisible(restored, 'the putting back is in the history');
  const restoredText = await restored.innerText();
  expect(/Kambalda East\s*→\s*Kambalda/.test(restoredText) && /sam/.test(restoredText),
    `restored, by whom, old → new: ${restoredText}`);
  await shots(page, shot, 'address-restored');
  await signOut(page);

  // The read-only account reads it all and is offered nothing to change.
  await signIn(page, 'rita', 'rita-password-1');
  await page.goto(customerUrl);
  await expectVisible(entry(page, 'restored'), 'a read-only account sees the history');
  expect(await history(page).getByRole('button', { name: 'Put back' }).count() === 0,
    'no Put back buttons for a read-only account');
  await shots(page, shot, 'read-only-history');
});
