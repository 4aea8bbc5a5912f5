// A page of another site tries to change data through a visitor's browser:
// form posts that create a customer and a country and delete a line item, a
// no-cors fetch that adds a line item, and an image whose address writes a
// document's PDF. None of it may change anything. The server's own pages,
// doing the same things, still work, and so does a link from another site
// that opens the PDF as a page.
//
//   node tests/browser/cross_site_test.js <kez-server binary>
//
// Needs the database of scripts/test (KEZ_TEST_DB_* variables), Chromium at
// /usr/bin/chromium and the npm packages (playwright-core).
'use strict';

const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '../..');
const serverBinary = process.argv[2] && path.resolve(process.argv[2]);

function env(name) {
  const value = process.env[name];
  if (value === undefined) throw new Error(`${name} is not set: run through scripts/test`);
  return value;
}

const db = {
  host: env('KEZ_TEST_DB_HOST'),
  port: env('KEZ_TEST_DB_PORT'),
  user: env('KEZ_TEST_DB_USER'),
  password: env('KEZ_TEST_DB_PASSWORD'),
  name: `kez_browser_${process.pid}_${Date.now()}`,
};

function sql(statements, database) {
  const args = ['--protocol=TCP', '-h', db.host, '-P', db.port, '-u', db.user, `-p${db.password}`, '-N', '-B'];
  if (database) args.push(database);
  return execFileSync('mariadb', args, { input: statements, encoding: 'utf8' });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
    s.on('error', reject);
  });
}

async function waitForHealth(base, server, log) {
  for (let i = 0; i < 300; i++) {
    if (server.exitCode !== null) throw new Error(`server ended:\n${log()}`);
    try {
      const r = await fetch(`${base}/api/v1/health`);
      if (r.ok) return;
    } catch {}
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`server did not answer:\n${log()}`);
}

// What the attacks would change, read through the API from outside a browser.
async function snapshot(base, pdfDir) {
  const read = async (target) => (await fetch(base + target)).text();
  return {
    customers: await read('/api/v1/customers?limit=1000'),
    countries: await read('/api/v1/countries?limit=1000'),
    lineItems: await read('/api/v1/line-items?limit=1000'),
    pdfs: fs.readdirSync(pdfDir).sort(),
  };
}

// The other site's page: each attack waits for its request to be answered
// (or refused) before the next; the title says when all are done.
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
  await new Promise((resolve) => {
    const img = new Image();
    img.onload = img.onerror = resolve;
    img.src = '${target}/documents/pdf/3';
  });
  document.title = 'done';
}
attack();
</script></body></html>`;
}

async function main() {
  assert.ok(serverBinary, 'usage: cross_site_test.js <kez-server binary>');
  sql(`CREATE DATABASE \`${db.name}\``);
  sql(fs.readFileSync(path.join(root, 'db/schema.sql'), 'utf8'), db.name);
  sql(fs.readFileSync(path.join(root, 'db/seed.sql'), 'utf8'), db.name);

  const workdir = fs.mkdtempSync(path.join(os.tmpdir(), 'kez-browser-'));
  for (const shared of ['templates', 'static']) {
    fs.symlinkSync(path.join(root, shared), path.join(workdir, shared));
  }
  const pdfDir = path.join(workdir, 'pdf-out');
  fs.mkdirSync(pdfDir);

  const port = await freePort();
  let serverLog = '';
  const server = spawn(serverBinary, [], {
    cwd: workdir,
    env: {
      ...process.env,
      PORT: String(port),
      DB_HOST: db.host,
      DB_PORT: db.port,
      DB_USER: db.user,
      DB_PASSWORD: db.password,
      DB_NAME: db.name,
      PDF_OUTPUT_DIR: pdfDir,
    },
    stdio: ['ignore', 'inherit', 'pipe'],
  });
  server.stderr.on('data', (d) => (serverLog += d));

  // The other site: "localhost" is another site than "127.0.0.1".
  const target = `http://127.0.0.1:${port}`;
  const lineItems = [];
  const evil = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(attackPage(target, lineItems[0]));
  });
  await new Promise((r) => evil.listen(0, 'localhost', r));
  const evilURL = `http://localhost:${evil.address().port}/`;

  let browser;
  try {
    await waitForHealth(target, server, () => serverLog);
    const items = JSON.parse(await (await fetch(`${target}/api/v1/line-items?limit=1000`)).text());
    assert.ok(items.length > 0, 'the demo data has line items');
    lineItems.push(items[0].id);

    browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: ['--no-sandbox', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1'],
    });
    const context = await browser.newContext();

    // 1. The attacks change nothing.
    const before = await snapshot(target, pdfDir);
    const evilPage = await context.newPage();
    const answered = [];
    evilPage.on('response', (r) => {
      if (r.url().startsWith(target)) answered.push(`${r.request().method()} ${r.url().slice(target.length)} ${r.status()}`);
    });
    await evilPage.goto(evilURL);
    await evilPage.waitForFunction(() => document.title === 'done', null, { timeout: 30000 });
    const after = await snapshot(target, pdfDir);
    for (const key of Object.keys(before)) {
      assert.ok(JSON.stringify(after[key]) === JSON.stringify(before[key]),
                `another site changed ${key}; the server answered:\n${answered.join('\n')}`);
    }
    // The image's answer is hidden from the page (the browser blocks it as
    // no image); the PDF directory above shows that nothing was written.
    assert.deepEqual(answered.filter((a) => a.startsWith('POST')).sort(), [
      'POST /countries/add 403',
      'POST /customers 403',
      `POST /line_items/ajax_add 403`,
      `POST /line_items/ajax_delete/${lineItems[0]} 403`,
    ]);

    // 2. A link from the other site that the visitor follows opens the PDF.
    await Promise.all([evilPage.waitForURL(`${target}/documents/view/3`), evilPage.click('#open-pdf')]);
    assert.equal(fs.readdirSync(pdfDir).length, 1, 'following a link writes the PDF');

    // 3. The server's own pages do the same things and succeed.
    const page = await context.newPage();
    const problems = [];
    page.on('console', (m) => m.type() === 'error' && problems.push(`console: ${m.text()}`));
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('requestfailed', (r) => problems.push(`failed: ${r.url()}`));
    await page.goto(`${target}/documents/view/3`);
    const answers = await page.evaluate(async () => {
      const post = async (url, fields) =>
        (await fetch(url, { method: 'POST', body: new URLSearchParams(fields) })).status;
      return {
        add: await (await fetch('/line_items/ajax_add', {
          method: 'POST', body: new URLSearchParams({ document_id: '3', title: 'Own item' }),
        })).text(),
        country: await post('/countries/add', { name: 'Ownland' }),
        customer: await post('/customers', { name: 'Own Customer' }),
        pdf: (await fetch('/documents/pdf/3')).status,
      };
    });
    assert.deepEqual(answers, { add: 'SUCCESS', country: 201, customer: 201, pdf: 200 });
    const mine = await snapshot(target, pdfDir);
    assert.match(mine.lineItems, /Own item/);
    assert.match(mine.countries, /Ownland/);
    assert.match(mine.customers, /Own Customer/);
    assert.deepEqual(problems, [], 'the page ran without errors');
    console.log('cross-site requests refused; own pages and followed links work');
  } finally {
    if (browser) await browser.close();
    evil.close();
    server.kill('SIGTERM');
    await new Promise((r) => (server.exitCode !== null ? r() : server.on('exit', r)));
    fs.rmSync(workdir, { recursive: true, force: true });
    sql(`DROP DATABASE IF EXISTS \`${db.name}\``);
  }
  for (const marker of ['AddressSanitizer', 'LeakSanitizer', 'runtime error:']) {
    assert.ok(!serverLog.includes(marker), `sanitizer report in the server log:\n${serverLog}`);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
