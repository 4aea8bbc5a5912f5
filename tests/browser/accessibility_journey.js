// Someone who uses a screen reader or the keyboard goes through the main
// pages, at desktop and at phone width: axe-core finds no serious or
// critical fault on any of them (names of fields and buttons, contrast,
// landmarks), and Tab reaches the menu and the page's controls with a
// visible focus ring.
'use strict';
const { runJourney, expect } = require('./harness');

const PAGES = [
  ['dashboard', '/'],
  ['enquiries', '/enquiries'],
  ['enquiry', '/enquiries/1'],
  ['enquiry-form', '/enquiries/1/edit'],
  ['customers', '/customers'],
  ['customer', '/customers/1'],
  ['quote', '/documents/view/1'],
  ['documents', '/documents'],
  ['products', '/products'],
  ['purchase-orders', '/purchase-orders'],
  ['principles', '/principles'],
  ['principle', '/principles/1'],
  ['settings', '/settings'],
];

async function audit(page) {
  await page.addScriptTag({ path: require.resolve('axe-core') });
  const result = await page.evaluate(() => window.axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
  }));
  return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
}

function describe(violations) {
  return violations.map((v) => `${v.id} (${v.impact}): ${v.help}\n      ` +
    v.nodes.slice(0, 4).map((n) => n.target.join(' ')).join('\n      ')).join('\n    ');
}

runJourney('accessibility', async ({ page, shot }) => {
  const faults = [];
  for (const width of [1280, 390]) {
    await page.setViewportSize({ width, height: width > 400 ? 900 : 844 });
    for (const [name, url] of PAGES) {
      await page.goto(url);
      await page.waitForLoadState('networkidle');
      const found = await audit(page);
      if (found.length) faults.push(`${url} at ${width} px:\n    ${describe(found)}`);
    }
  }

  // The messages the pages show after an action, and a field marked as
  // refused, pass too.
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto('/enquiries/2');
  await page.locator('#enquiry-status option', { hasText: 'On hold' }).waitFor({ state: 'attached' });
  await page.getByLabel('Status').selectOption({ label: 'On hold' });
  await page.locator('.notification', { hasText: 'Status changed' }).waitFor();
  let found = await audit(page);
  if (found.length) faults.push(`a status-change message:\n    ${describe(found)}`);
  await page.goto('/products/new');
  await page.getByLabel('Title').fill('y'.repeat(256));
  await page.locator('#product_category_id option', { hasText: 'Pumps' }).waitFor({ state: 'attached' });
  await page.getByLabel('Principle').selectOption({ index: 1 });
  await page.getByLabel('Category').selectOption({ label: 'Pumps and dosing' });
  await page.getByLabel('Title').press('Enter');
  await page.locator('.field-error').waitFor();
  found = await audit(page);
  if (found.length) faults.push(`a refused field:\n    ${describe(found)}`);
  await shot('refused-field');
  expect(faults.length === 0, 'axe-core found serious or critical faults:\n  ' + faults.join('\n  '));

  // The keyboard: the first Tab offers a way past the menu, the next ones
  // reach the menu, and a focused control shows it.
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto('/enquiries');
  await page.keyboard.press('Tab');
  expect(await page.evaluate(() => document.activeElement.textContent.trim()) === 'Skip to the content',
    'the first Tab offers to skip the menu');
  await shot('skip-link');
  const reached = [];
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press('Tab');
    reached.push(await page.evaluate(() => {
      const el = document.activeElement;
      const style = getComputedStyle(el);
      return { text: (el.textContent || el.getAttribute('aria-label') || '').trim(),
        ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0 || style.boxShadow !== 'none' };
    }));
  }
  for (const name of ['Enquiries', 'Customers', 'Principles', 'New enquiry']) {
    const hit = reached.find((r) => r.text === name);
    expect(hit, `Tab reaches "${name}": ${reached.map((r) => r.text).join(' | ')}`);
    expect(hit.ring, `"${name}" shows a focus ring`);
  }
  await shot('keyboard-focus');
});
