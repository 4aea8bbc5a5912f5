// Every page of the site fits the screen on a desktop (1280 px) and a phone
// (390 px) on the big office: the dashboard, each list, each record page,
// each form, the settings, sign-in and the account pages. For each page the
// journey measures the document's width against the window and looks for
// buttons, links and fields that lie beyond the screen's edge (a control
// inside a box that scrolls sideways can still be reached, so it passes). On
// a document's line items the total and the Edit and Delete buttons must be
// on screen without a sideways swipe, and a message after saving a line must
// leave the line items uncovered. Screenshots of every page at both sizes.
'use strict';
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { runJourney, expect } = require('./harness');

const sizes = [{ name: 'desktop', width: 1280, height: 900 }, { name: 'phone', width: 390, height: 844 }];

// Ids of the big office's rows (bench/dataset.sql): customers, enquiries,
// documents, products and purchase orders start at 101; document 101 is a
// quote of six lines in its first revision.
const pages = [
  ['dashboard', '/'],
  ['enquiries', '/enquiries'],
  ['enquiries-archived', '/enquiries?archived=true'],
  ['enquiries-filtered', '/enquiries?status=2&sort=customer'],
  ['customers', '/customers'],
  ['documents', '/documents'],
  ['products', '/products'],
  ['purchase-orders', '/purchase-orders'],
  ['principles', '/principles'],
  ['attachments', '/attachments'],
  ['countries', '/countries'],
  ['statuses', '/statuses'],
  ['enquiry', '/enquiries/101'],
  ['customer', '/customers/101'],
  ['product', '/products/101'],
  ['purchase-order', '/purchase-orders/101'],
  ['principle', '/principles/1'],
  ['document-details', '/documents/101'],
  ['quote-revision', '/documents/view/101'],
  ['invoice', '/documents/view/105'],
  ['purchase-order-document', '/documents/view/107'],
  ['order-acknowledgement', '/documents/view/108'],
  ['packing-list', '/documents/view/110'],
  ['enquiry-new', '/enquiries/new'],
  ['enquiry-edit', '/enquiries/101/edit'],
  ['customer-new', '/customers/new'],
  ['customer-edit', '/customers/101/edit'],
  ['address-new', '/customers/101/addresses/new'],
  ['product-new', '/products/new'],
  ['product-edit', '/products/101/edit'],
  ['purchase-order-new', '/purchase-orders/new'],
  ['purchase-order-edit', '/purchase-orders/101/edit'],
  ['country-new', '/countries/add'],
  ['status-new', '/statuses/add'],
  ['send-document', '/sales/document/101/send'],
  ['settings', '/settings'],
];

// Waits until htmx has nothing in flight and the page stopped changing.
async function settle(page) {
  await page.waitForLoadState('networkidle');
  await page.waitForFunction(() => !document.querySelector('.htmx-request, .is-loading-list'));
}

// The page's width and the controls that lie beyond the window's edges.
async function measure(page) {
  return page.evaluate(() => {
    const vw = document.documentElement.clientWidth;
    const width = Math.max(document.documentElement.scrollWidth, document.body.scrollWidth);
    const scrollsSideways = (el) => {
      for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
        const o = getComputedStyle(p).overflowX;
        if ((o === 'auto' || o === 'scroll') && p.scrollWidth > p.clientWidth) return true;
      }
      return false;
    };
    const off = [];
    for (const el of document.querySelectorAll('a[href], button, input:not([type=hidden]), select, textarea')) {
      if (el.closest('.skip-link, [hidden], .is-sr-only')) continue;
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0 || getComputedStyle(el).visibility === 'hidden') continue;
      if ((r.right > vw + 1 || r.left < -1) && !scrollsSideways(el)) {
        off.push(`${el.tagName.toLowerCase()} "${(el.innerText || el.value || el.name || '').trim().slice(0, 30)}" at ${Math.round(r.left)}..${Math.round(r.right)}`);
      }
    }
    return { vw, width, off: off.slice(0, 5) };
  });
}

function kezAdmin(server, args, input) {
  const admin = path.join(path.dirname(process.env.KEZ_SERVER_BINARY ||
    path.join(__dirname, '..', '..', 'build-test', 'kez-server')), 'kez-admin');
  return execFileSync(admin, args, { input, env: { ...process.env, ...server.dbEnv }, encoding: 'utf8' });
}

runJourney('page-widths', async ({ page, shot, server, allowProblem }) => {
  // The older pages (the attachment list) name no icon, so the browser asks for one.
  allowProblem(/favicon\.ico/);
  const faults = [];
  async function check(label, size) {
    await settle(page);
    const m = await measure(page);
    if (m.width > m.vw) faults.push(`${label} at ${size.width} px is ${m.width} px wide`);
    if (m.off.length) faults.push(`${label} at ${size.width} px has controls off screen: ${m.off.join('; ')}`);
    await shot(`${label}-${size.name}`);
  }

  for (const size of sizes) {
    await page.setViewportSize({ width: size.width, height: size.height });
    for (const [label, url] of pages) {
      await page.goto(url);
      await check(label, size);
    }

    // A line item being edited: its form fits too.
    await page.goto('/documents/view/101');
    await settle(page);
    const lines = page.locator('#sale-lines-list tbody tr');
    // On the quote's line items the total and the actions are on screen.
    const cut = await lines.evaluateAll((rows) => {
      const vw = document.documentElement.clientWidth;
      const out = [];
      for (const row of rows) {
        for (const el of row.querySelectorAll('[data-line-total], button, a')) {
          const r = el.getBoundingClientRect();
          if (r.width === 0) continue;
          if (r.right > vw + 1) out.push(`${(el.innerText || '').trim()} ends at ${Math.round(r.right)} of ${vw}`);
        }
      }
      return out;
    });
    if (cut.length) faults.push(`line items at ${size.width} px need a sideways swipe: ${cut.slice(0, 4).join('; ')}`);
    const edit = page.locator('#sale-lines-list').getByRole('button', { name: /Edit/ }).first();
    if (await edit.count()) {
      await edit.click();
      await settle(page);
      await check('line-edit', size);
      // Saving the line brings a message; it must leave the lines uncovered.
      const save = page.getByRole('button', { name: /^Save/ }).first();
      if (await save.count()) {
        await save.click();
        await settle(page);
        const covered = await page.evaluate(() => {
          const table = document.querySelector('#sale-lines-list');
          const out = [];
          for (const n of document.querySelectorAll('#flash .notification, .flash-area .notification')) {
            const a = n.getBoundingClientRect();
            for (const row of table ? table.querySelectorAll('tr') : []) {
              const b = row.getBoundingClientRect();
              if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
                out.push(`"${n.innerText.trim().slice(0, 40)}" covers a line`);
                break;
              }
            }
          }
          return out;
        });
        if (covered.length) faults.push(`at ${size.width} px: ${covered.join('; ')}`);
        await shot(`line-saved-${size.name}`);
      }
    }
  }

  // Sign-in and the account pages exist once someone has an account.
  kezAdmin(server, ['create-user', 'admin', '--role', 'administrator'], 'page-widths-password\n');
  for (const size of sizes) {
    await page.setViewportSize({ width: size.width, height: size.height });
    await page.context().clearCookies();
    await page.goto('/sign-in');
    await check('sign-in', size);
    await page.getByLabel('Name').fill('admin');
    await page.getByLabel('Password').fill('page-widths-password');
    await page.getByRole('button', { name: 'Sign in' }).click();
    await page.waitForURL((u) => !u.pathname.startsWith('/sign-in'));
    for (const [label, url] of [['account', '/account'], ['accounts', '/accounts'], ['settings-admin', '/settings']]) {
      await page.goto(url);
      await check(label, size);
    }
  }

  expect(faults.length === 0, `pages that do not fit:\n  ${faults.join('\n  ')}`);
}, { bigOffice: true });
