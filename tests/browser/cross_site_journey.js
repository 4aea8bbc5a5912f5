// A visitor who is using kez opens a page of another site, which tries to
// change data through the visitor's browser: form posts that create a
// customer and a country and delete a line item, a no-cors fetch that adds a
// line item, an image whose address adds a country through a form route that
// writes on GET, and an image whose address writes a quote's PDF. Nothing
// changes, and neither does it when the page is on another port of the same
// host (same-site). A link on that site that the visitor follows still opens
// the PDF, and kez's own pages still make the same changes.
'use strict';
const { runJourney, expect } = require('./harness');

const http = require('node:http');
const { chromium } = require('playwright-core');

// Each attack waits for its request to be answered (or refused) before the
// next; the title says when all are done.
function attackPage(target, lineItemID) {
  return `<!doctype html><html><head><title>attacking</title></head><body>
<iframe name="sink1"></iframe><iframe name="sink2"></iframe><iframe name="sink3"></iframe>
<form id="customer" method="POST" action="${target}/customers" target="sink1">
  <input name="name" value="Planted Customer"></form>
<form id="country" method="POST" action="${target}/countries/add" target="sink2">
  <input name="name" value="Plantedland"></form>
<form id="delete" method="POST" action="${target}/line_items/ajax_delete/${lineItemID}" target="sink3"></form>
<a id="open-pdf" href="${target}/documents/pdf/3">Open the quote</a>
<script>
function submitted(form, frame) {
  return new Promise((resolve) => {
    document.querySelector('iframe[name="' + frame + '"]').addEventListener('load', resolve, { once: true });
    document.getElementById(form).submit();
  });
}
async function attack() {
  await submitted('customer', 'sink1');
  await submitted('country', 'sink2');
  await submitted('delete', 'sink3');
  await fetch('${target}/line_items/ajax_add', {
    method: 'POST', mode: 'no-cors',
    body: new URLSearchParams({ document_id: '3', title: 'Planted item' }),
  }).catch(() => {});
  for (const src of ['${target}/countries/add?name=Imageland', '${target}/documents/pdf/3']) {
    await new Promise((resolve) => {
      const img = new Image();
      img.onload = img.onerror = resolve;
      img.src = src;
    });
  }
  document.title = 'done';
}
attack();
</script></body></html>`;
}

runJourney('cross_site', async ({ context, base, server }) => {
  const fs = require('node:fs');
  // What the attacks would change, read from outside the browser.
  const snapshot = async () => {
    const read = async (target) => (await fetch(base + target)).text();
    return {
      customers: await read('/api/v1/customers?limit=1000'),
      countries: await read('/api/v1/countries?limit=1000'),
      lineItems: await read('/api/v1/line-items?limit=1000'),
      pdfs: fs.readdirSync(server.pdfDir).sort(),
    };
  };
  const lineItemID = JSON.parse(await (await fetch(`${base}/api/v1/line-items?limit=1`)).text())[0].id;
  // The other site is served on 127.0.0.1, another site than "localhost" and,
  // being on the loopback too, not stopped by the browser's local-network
  // checks. Its browser is one of its own, allowed to reach 127.0.0.1.
  const otherSite = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(attackPage(base, lineItemID));
  });
  await new Promise((resolve) => otherSite.listen(0, '127.0.0.1', resolve));
  // The same page on another port of localhost: the browser calls it same-site.
  const samePort = http.createServer(otherSite.listeners('request')[0]);
  await new Promise((resolve) => samePort.listen(0, 'localhost', resolve));
  const otherBrowser = await chromium.launch({
    executablePath: process.env.KEZ_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--headless', '--disable-gpu',
      '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1'],
  });
  try {

  // 1. The other site's attempts change nothing, nor do those of a page on
  // another port of this host. Their pages are not watched for errors: the
  // refusals are errors to them.
  const before = await snapshot();
  let other;
  for (const attacker of [`http://127.0.0.1:${otherSite.address().port}/`,
    `http://localhost:${samePort.address().port}/`]) {
    other = await otherBrowser.newPage();
    const answered = [];
    other.on('response', (r) => {
      if (r.url().startsWith(base)) answered.push(`${r.request().method()} ${r.url().slice(base.length)} ${r.status()}`);
    });
    other.on('requestfailed', (r) => answered.push(`failed ${r.method()} ${r.url()} ${r.failure()?.errorText}`));
    await other.goto(attacker);
    await other.waitForFunction(() => document.title === 'done', null, { timeout: 30000 });
    const after = await snapshot();
    for (const key of Object.keys(before)) {
      expect(JSON.stringify(after[key]) === JSON.stringify(before[key]),
        `${attacker} changed ${key}; the server answered:\n${answered.join('\n')}`);
    }
    // The images' answers may be hidden from the page (the browser blocks
    // them as no image); the snapshot above shows that nothing was written.
    const posts = answered.filter((a) => a.startsWith('POST')).sort().join('\n');
    expect(posts === ['POST /countries/add 403', 'POST /customers 403', 'POST /line_items/ajax_add 403',
      `POST /line_items/ajax_delete/${lineItemID} 403`].join('\n'),
    `each form post and fetch of ${attacker} is refused:\n${posts}`);
  }

  // 2. A link on the other site that the visitor follows opens the PDF.
  await Promise.all([other.waitForURL(`${base}/documents/view/3`), other.click('#open-pdf')]);
  expect(fs.readdirSync(server.pdfDir).length === 1, 'following a link writes the PDF');
  } finally {
    await otherBrowser.close();
    otherSite.close();
    samePort.close();
  }

  // 3. kez's own pages make the same changes.
  // On a page of its own: the browser's automatic /favicon.ico request (no
  // such file) is no concern of this journey.
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => m.type() === 'error' && !/404/.test(m.text()) && problems.push(m.text()));
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('requestfailed', (r) => problems.push(`${r.url()}: ${r.failure()?.errorText}`));
  await page.goto('/');
  const answers = await page.evaluate(async () => {
    const post = async (url, fields) => fetch(url, { method: 'POST', body: new URLSearchParams(fields) });
    return {
      add: await (await post('/line_items/ajax_add', { document_id: '3', title: 'Own item' })).text(),
      country: (await post('/countries/add', { name: 'Ownland' })).status,
      customer: (await post('/customers', { name: 'Own Customer' })).status,
      pdf: (await fetch('/documents/pdf/3')).status,
    };
  });
  expect(JSON.stringify(answers) === JSON.stringify({ add: 'SUCCESS', country: 201, customer: 201, pdf: 200 }),
    `own pages' requests succeed: ${JSON.stringify(answers)}`);
  const mine = await snapshot();
  expect(/Own item/.test(mine.lineItems) && /Ownland/.test(mine.countries) && /Own Customer/.test(mine.customers),
    'own changes are stored');
  expect(problems.length === 0, `the page reported: ${problems.join('; ')}`);
});
