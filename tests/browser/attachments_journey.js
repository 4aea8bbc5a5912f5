// Staff keep a principle's files: an upload's success message does not stay
// beside a later upload's failure, an archived file is listed under
// Archived and brought back with Restore. At a desk and on a phone.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { runJourney, expect, expectVisible } = require('./harness');

async function pageWidth(page) {
  return page.evaluate(() => document.documentElement.scrollWidth);
}

runJourney('attachments', async ({ page, shot, outDir, allowProblem }) => {
  page.on('dialog', (d) => d.accept());
  const first = path.join(outDir, 'Preisliste 2026.pdf');
  const second = path.join(outDir, 'Datenblatt.pdf');
  fs.writeFileSync(first, '%PDF-1.4 price list');
  fs.writeFileSync(second, '%PDF-1.4 data sheet');

  await page.goto('/principles');
  await page.getByRole('link', { name: 'Hartmann Messtechnik GmbH' }).click();
  await page.getByLabel('File').setInputFiles(first);
  await page.getByRole('button', { name: 'Upload' }).click();
  const uploaded = page.locator('#attachment-notice', { hasText: 'Uploaded “Preisliste 2026.pdf”.' });
  await expectVisible(uploaded, 'the upload says it succeeded');
  await page.locator('#attachments tr', { hasText: 'Preisliste 2026.pdf' }).waitFor();

  // The next upload fails: only its failure shows.
  await page.getByLabel('File').setInputFiles(second);
  allowProblem(/request failed: POST .*\/attachments\/add|ERR_INTERNET_DISCONNECTED.*\/attachments\/add/);
  await page.context().setOffline(true);
  await page.getByRole('button', { name: 'Upload' }).click();
  await expectVisible(page.getByText('Upload failed: the connection was lost.'), 'the failed upload says why');
  await page.context().setOffline(false);
  expect(await uploaded.count() === 0, "the earlier upload's success message is gone");
  await shot('upload-failed');

  // Archived, listed apart, restored.
  await page.getByRole('button', { name: 'Archive Preisliste 2026.pdf' }).click();
  await expectVisible(page.getByText('Attachment archived.'), 'the archive is confirmed');
  await page.locator('#attachments tr', { hasText: 'Preisliste 2026.pdf' }).waitFor({ state: 'detached' });
  expect(await page.getByText('Upload failed: the connection was lost.').count() === 0,
    "the earlier upload's failure is gone once something else is done");
  await page.getByRole('link', { name: 'Archived' }).click();
  const archivedRow = page.locator('#attachments tr', { hasText: 'Preisliste 2026.pdf' });
  await archivedRow.waitFor();
  await expectVisible(page.getByRole('button', { name: 'Restore Preisliste 2026.pdf' }), 'an archived file can be restored');
  await shot('archived-view');
  await page.setViewportSize({ width: 390, height: 844 });
  expect(await pageWidth(page) <= 390, `the archived view fits a phone: ${await pageWidth(page)} px`);
  await shot('archived-view-phone');
  await page.getByRole('button', { name: 'Restore Preisliste 2026.pdf' }).click();
  await expectVisible(page.getByText('Attachment “Preisliste 2026.pdf” restored: it is listed under Current again.'),
    'the restore is confirmed');
  await page.locator('#attachments tr', { hasText: 'Preisliste 2026.pdf' }).waitFor();
  expect(await page.locator('.attachment-views li.is-active').innerText() === 'Current', 'the current files are shown again');
  await shot('restored-phone');
  await page.setViewportSize({ width: 1280, height: 900 });
  await shot('restored');
  fs.rmSync(first);
  fs.rmSync(second);
});
