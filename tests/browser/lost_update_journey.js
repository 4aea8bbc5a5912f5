// Two people edit one customer at once, each in a tab of their own. The one
// who saves second is not allowed to wipe out the first one's change
// unseen: the save is refused, the page shows their version beside the
// user's own, keeps what the user typed, and a second Save stores it on
// purpose.
'use strict';
const { runJourney, expect, expectVisible } = require('./harness');

runJourney('lost-update', async ({ page, context, shot, allowProblem }) => {
  // The refused save answers 409, which the browser reports on the console.
  allowProblem(/409/);
  await page.goto('/customers');
  await page.getByRole('link', { name: 'Riverland Water Corporation' }).click();
  await page.getByRole('link', { name: 'Edit' }).first().click();
  await page.getByRole('heading', { name: 'Edit customer' }).waitFor();
  const editUrl = page.url();

  // A colleague opens the same customer and saves a new trading name first.
  const other = await context.newPage();
  await other.goto(editUrl);
  await other.getByLabel('Trading name').fill('Riverland Water (SA)');
  await other.getByRole('button', { name: 'Save' }).click();
  await other.waitForURL(/\/customers\/\d+$/);
  await expectVisible(other.getByText('Riverland Water (SA)').first(), 'the colleague\'s save is stored');
  await shot('colleague-saved', other);

  // Meanwhile this tab, still showing the old customer, changes the notes.
  await page.getByLabel('Notes').fill('Deliveries to the Berri depot only.');
  await page.getByRole('button', { name: 'Save' }).click();
  const refusal = page.locator('.form-result .stale-save');
  await refusal.waitFor();
  const said = await refusal.innerText();
  expect(/Someone else changed this customer after you opened it\. Their version is below; yours is kept in the form\./.test(said),
    `the refusal says what happened: ${said}`);
  const trading = await refusal.locator('tr', { hasText: 'Trading name' }).innerText();
  expect(/Riverland Water \(SA\)/.test(trading) && /Riverland Water\b(?! \(SA\))/.test(trading),
    `their trading name is shown beside this tab's: ${trading}`);
  const notes = await refusal.locator('tr', { hasText: 'Notes' }).innerText();
  expect(/Deliveries to the Berri depot only\./.test(notes), `this tab's notes are shown as its own: ${notes}`);
  expect(page.url() === editUrl, 'the page stays on the form');
  expect(await page.getByLabel('Notes').inputValue() === 'Deliveries to the Berri depot only.', 'the input is kept');
  await shot('second-save-refused');

  // Nothing of this tab was stored: the colleague's customer is as they left it.
  await other.reload();
  expect(await other.getByText('Deliveries to the Berri depot only.').count() === 0, 'the refused notes are not stored');
  await expectVisible(other.getByText('Riverland Water (SA)').first(), 'their trading name is still there');

  // Having seen both, the user saves again on purpose: now theirs is replaced.
  await page.getByRole('button', { name: 'Save' }).click();
  await page.waitForURL(/\/customers\/\d+$/);
  await expectVisible(page.getByText('Deliveries to the Berri depot only.').first(), 'the second save is stored');
  await shot('saved-on-purpose');
});
