// From an open first start to accounts: the warning while nobody needs to
// sign in; the first administrator (made by kez-admin, as scripts/run does)
// signs in and makes a staff and a read-only account; the staff member signs
// in and changes a customer; the read-only account sees the pages and is
// told, in words, that it cannot change them.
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
  await page.getByLabel('Name').fill(name);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in' }).click();
}

async function signOut(page) {
  await page.getByRole('button', { name: 'Sign out' }).click();
  await page.getByRole('heading', { name: 'Sign in' }).waitFor();
}

runJourney('sign-in', async ({ page, shot, server, allowProblem }) => {
  // Open: every page, with the warning.
  await page.goto('/customers');
  await expectVisible(page.getByText('No sign-in is set up: anyone who can reach this server can change data'),
    'the open server warns on every page');
  await shot('open-warning');

  kezAdmin(server, ['create-user', 'admin', '--role', 'administrator'], 'first-admin-password\n');
  await page.waitForTimeout(1200);

  // The administrator signs in and lands where they were going.
  await page.goto('/customers');
  await page.getByRole('heading', { name: 'Sign in' }).waitFor();
  await shot('sign-in');
  allowProblem(/status of 401 .*\/sign-in\]/);
  await signIn(page, 'admin', 'wrong-password-1');
  await expectVisible(page.getByText('The name or password is wrong.'), 'a wrong password is refused');
  await signIn(page, 'admin', 'first-admin-password');
  await page.waitForURL(/\/customers$/);
  await expectVisible(page.getByText('admin (administrator)'), 'the bar shows who is signed in');
  expect(await page.getByText('No sign-in is set up').count() === 0, 'no warning once sign-in is set up');

  // Two accounts on the accounts page.
  await page.getByRole('link', { name: 'Accounts', exact: true }).click();
  await page.getByRole('heading', { name: 'Accounts' }).waitFor();
  for (const [name, role] of [['sam', 'staff'], ['rita', 'read-only']]) {
    await page.getByLabel('Name to sign in with').fill(name);
    await page.getByLabel('First name').fill(name === 'sam' ? 'Sam' : 'Rita');
    await page.getByLabel('Last name').fill(name === 'sam' ? 'Staff' : 'Reader');
    await page.getByLabel('Role', { exact: true }).selectOption(role);
    await page.getByLabel('Password (at least 10 characters)').fill(`${name}-password-1`);
    await page.getByRole('button', { name: 'Create account' }).click();
    await expectVisible(page.getByText('The account is made.'), `${name} is made`);
  }
  await expectVisible(page.locator('tr', { hasText: 'Sam Staff' }), 'sam is listed');
  await shot('accounts');
  await page.setViewportSize({ width: 390, height: 844 });
  await shot('accounts-narrow');
  await page.setViewportSize({ width: 1280, height: 900 });
  await signOut(page);

  // The staff member changes a customer.
  await signIn(page, 'sam', 'sam-password-1');
  await page.waitForURL(/\/$/);
  await page.goto('/customers');
  await page.getByRole('link', { name: 'Goldfields Mining Services Pty Ltd' }).click();
  await page.getByRole('link', { name: 'Edit', exact: true }).click();
  await page.getByLabel('Trading name').fill('Goldfields Mining WA');
  await page.getByRole('button', { name: 'Save' }).click();
  await page.waitForURL(/\/customers\/3$/);
  await expectVisible(page.getByText('Goldfields Mining WA').first(), 'the change is saved');
  await signOut(page);

  // The read-only account sees everything and changes nothing.
  await signIn(page, 'rita', 'rita-password-1');
  await page.goto('/customers/3');
  await expectVisible(page.getByText('Goldfields Mining WA').first(), 'read-only sees the customer');
  await expectVisible(page.getByText('rita (read-only)'), 'the bar says read-only');
  allowProblem(/status of 403/);
  await page.getByRole('link', { name: 'Edit', exact: true }).click();
  await page.getByLabel('Trading name').fill('Changed by a reader');
  await page.getByRole('button', { name: 'Save' }).click();
  await expectVisible(page.getByText('This account is read-only: it can look at everything but change nothing.'),
    'the refusal says why');
  await shot('read-only-refused');
  await page.setViewportSize({ width: 390, height: 844 });
  await shot('read-only-refused-narrow');
  await page.goto('/customers/3');
  expect(await page.getByText('Changed by a reader').count() === 0, 'nothing changed');
});
