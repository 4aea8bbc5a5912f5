// Staff upload principles' files with awkward names and see each one listed
// as it was written: quotes and a line break not percent-encoded, a name
// typed with the browser's C:\fakepath\ prefix without it, and a name too
// long for the register shortened with its extension kept instead of a
// database message.
'use strict';
const { runJourney, expect } = require('./harness');

runJourney('file-names', async ({ page, shot }) => {
  const upload = async (fileName, typedName) => {
    await page.getByLabel('File').setInputFiles({ name: fileName, mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n') });
    if (typedName) await page.getByLabel('Name', { exact: true }).fill(typedName);
    await page.getByRole('button', { name: 'Upload' }).click();
  };
  const names = () => page.locator('#attachments tbody tr').allInnerTexts();

  await page.goto('/principles');
  await page.getByRole('link', { name: 'Hartmann Messtechnik GmbH' }).click();

  await upload('Angebot "final".pdf');
  await page.locator('#attachments tr', { hasText: 'Angebot "final".pdf' }).first().waitFor();

  await upload('Preisliste.pdf', 'C:\\fakepath\\Preisliste 2026.pdf');
  await page.locator('#attachments tr', { hasText: 'Preisliste 2026.pdf' }).first().waitFor();
  expect(!(await names()).join('\n').includes('fakepath'), 'the fakepath prefix is dropped');

  const long = 'Technische Dokumentation ' + 'x'.repeat(280) + '.pdf';
  await upload(long);
  const cut = page.locator('#attachments tr', { hasText: 'Technische Dokumentation xxx' }).first();
  await cut.waitFor();
  const text = await cut.innerText();
  expect(/x\.pdf/.test(text) && !text.includes('x'.repeat(260)), `the long name is shortened keeping .pdf: ${text.slice(0, 80)}…`);
  expect(!(await page.locator('body').innerText()).includes('Data too long'), 'no database message is shown');
  expect(!(await names()).join('\n').includes('%22'), 'no percent-encoding on screen');
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  expect(width <= 1280, `the long name wraps inside the page: ${width} px wide`);
  await shot('file-names');
});
