// On an office of 20,000 enquiries and 10,000 documents, staff narrow the
// enquiry list to one status and principle, sort it by customer (and back
// the other way), jump straight to a page by its number, and find that
// reload, Back and the CSV link all keep that view; then they search the
// documents list by number and see whether each document has a PDF, and
// open a result without being asked whether to leave. Desktop and phone.
'use strict';
const { runJourney, expect, expectVisible } = require('./harness');

async function summary(page) {
  const s = page.locator('[data-pager-summary]').first();
  await s.waitFor();
  return (await s.innerText()).trim();
}

// The summary once it says something else than `old` and no load is running.
async function summaryAfter(page, old) {
  await page.waitForFunction((o) => {
    const s = document.querySelector('[data-pager-summary]');
    return s && s.textContent.trim() !== o && !document.querySelector('.is-loading-list');
  }, old);
  return summary(page);
}

// The texts of one column of the enquiry table, top to bottom.
async function column(page, index) {
  return page.locator('#enquiry-table tbody tr').evaluateAll(
    (rows, i) => rows.map((r) => {
      const cell = r.cells[i];
      if (!cell) return '';
      const select = cell.querySelector('select');  // a status the row can change in place
      return (select ? select.selectedOptions[0].textContent : cell.innerText).trim();
    }), index);
}

function sortedLike(values, descending) {
  const cmp = new Intl.Collator('en', { sensitivity: 'base' });
  for (let i = 1; i < values.length; i++) {
    const c = cmp.compare(values[i - 1], values[i]);
    if (descending ? c < 0 : c > 0) return `"${values[i - 1]}" before "${values[i]}"`;
  }
  return '';
}

runJourney('list-views', async ({ page, shot }) => {
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message() || d.type()); d.dismiss(); });

  await page.goto('/enquiries');
  const all = await summary(page);
  expect(/1\d,\d\d\d enquiries/.test(all), `the big office's current enquiries are counted: ${all}`);

  // Narrow by status and principle: the count and the address follow.
  await page.getByLabel('Status', { exact: true }).selectOption({ label: 'Quoted' });
  await page.waitForURL(/status=\d+/);
  await page.getByLabel('Principle', { exact: true }).selectOption({ index: 1 });
  await page.waitForURL(/principle=\d+/);
  const narrowed = await summaryAfter(page, all);
  expect(narrowed !== all && /enquiries?$/.test(narrowed), `the filters narrow the list: ${narrowed}`);
  const statuses = await column(page, 5);
  expect(statuses.length > 0 && statuses.every((s) => s === 'Quoted'), `only quoted enquiries: ${statuses.slice(0, 5)}`);

  // Sort by customer, then the other way round.
  await page.getByRole('link', { name: 'Customer', exact: true }).click();
  await page.waitForURL(/sort=customer(?!.*dir=desc)/);
  await expectVisible(page.locator('th[aria-sort="ascending"]'), 'the heading says it sorts ascending');
  let customers = await column(page, 2);
  expect(!sortedLike(customers, false), `customers A to Z: ${sortedLike(customers, false)}`);
  await page.getByRole('link', { name: 'Customer', exact: true }).click();
  await page.waitForURL(/sort=customer.*dir=desc/);
  await expectVisible(page.locator('th[aria-sort="descending"]'), 'the heading says it sorts descending');
  customers = await column(page, 2);
  expect(!sortedLike(customers, true), `customers Z to A: ${sortedLike(customers, true)}`);
  await shot('enquiries-filtered-sorted');
  await page.setViewportSize({ width: 390, height: 844 });
  const filters = await page.locator('[data-list-filters]').boundingBox();
  expect(filters.x >= 0 && filters.x + filters.width <= 390, `the filters fit a phone: ${JSON.stringify(filters)}`);
  await shot('enquiries-filtered-sorted-phone');
  await page.setViewportSize({ width: 1280, height: 900 });

  // A whole list sorted by title, and a jump to a page far down.
  await page.getByRole('link', { name: 'Clear filters' }).click();
  await page.waitForURL((u) => !/status=|principle=/.test(u.search));
  await summaryAfter(page, narrowed);
  await page.getByRole('link', { name: 'Title', exact: true }).click();
  await page.waitForURL(/sort=title/);
  await expectVisible(page.locator('th[aria-sort="ascending"]'), 'the title heading says it sorts ascending');
  await page.getByLabel(/Go to page/).fill('120');
  await page.getByRole('button', { name: 'Go' }).click();
  await page.waitForURL(/page=120/);
  await page.waitForFunction(() => /^Page 120 of /.test(document.querySelector('[data-pager-summary]')?.textContent.trim()));
  const titles = await column(page, 1);
  expect(titles.length === 150 && !sortedLike(titles, false), `page 120 is sorted by title: ${sortedLike(titles, false)}`);

  // Reload, Back and the CSV link keep the view.
  await page.reload();
  expect((await summary(page)).startsWith('Page 120 of '), 'reload keeps the page');
  expect(JSON.stringify(await column(page, 1)) === JSON.stringify(titles), 'reload shows the same rows');
  const csv = await page.getByRole('link', { name: 'Download CSV' }).getAttribute('href');
  expect(/sort=title/.test(csv) && !/page=/.test(csv), `the CSV is of the sorted view, all pages: ${csv}`);
  await page.goBack();
  await page.waitForURL((u) => !/page=120/.test(u.search));
  await page.waitForFunction(() => /^Page 1 of /.test(document.querySelector('[data-pager-summary]')?.textContent.trim()));

  // Documents: a search by number, the PDF column, and a click on a result.
  await page.goto('/documents');
  await page.getByLabel('Search documents').fill('Q-1000');
  await page.waitForURL(/search=Q-1000/);
  await expectVisible(page.locator('#document-table td', { hasText: 'Q-1000' }), 'the document is found by its number');
  const pdfCells = await page.locator('#document-table tbody tr td:nth-child(8)').allInnerTexts();
  expect(pdfCells.length > 0 && pdfCells.every((t) => t === 'PDF' || t === '—'), `the PDF column says yes or no: ${pdfCells}`);
  // A PDF written for one of them shows in its row.
  // The search may load the table twice (typing, then the address): read the
  // settled first row and open its details by its own link.
  await page.waitForFunction(() => !document.querySelector('.is-loading-list'));
  const first = page.locator('#document-table tbody tr').first();
  const reference = (await first.locator('td').nth(2).locator('a').innerText()).trim();
  await page.goto(await first.getByRole('link', { name: 'Details' }).getAttribute('href'));
  await page.getByRole('link', { name: 'Generate PDF' }).click();
  await page.getByText('The PDF was generated').waitFor();
  await page.goto('/documents?search=' + encodeURIComponent(reference));
  const row = page.locator('#document-table tbody tr', { hasText: reference }).first();
  await expectVisible(row.getByText('PDF', { exact: true }), `the row of ${reference} says it has a PDF`);
  await shot('documents-search');
  await page.setViewportSize({ width: 390, height: 844 });
  await shot('documents-search-phone');
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.locator('#document-table tbody a').first().click();
  await page.waitForURL(/\/documents\/view\/\d+/);
  expect(dialogs.length === 0, `no leave warning after a search: ${dialogs}`);
}, { bigOffice: true });
