// The browser-test harness: a journey gets its own database (a fresh one on
// the test database server of scripts/test, or a private MariaDB when run by
// hand), its own kez-server on a free port with its own PDF and attachment
// directories, and a headless Chromium that cannot reach the network. Any
// console error, uncaught page error or failed request fails the journey.
// Screenshots and the server log go to the journey's output directory.
'use strict';

const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '..', '..');

function log(...args) { console.log('[browser]', ...args); }

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => { const { port } = srv.address(); srv.close(() => resolve(port)); });
  });
}

function run(cmd, args, opts = {}) {
  const r = spawnSync(cmd, args, { encoding: 'utf8', ...opts });
  if (r.status !== 0) {
    throw new Error(`${cmd} ${args.join(' ')} failed (${r.status}): ${r.stderr || r.stdout}`);
  }
  return r.stdout;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A database with the schema and the demo data. On the server that
// scripts/test started (KEZ_TEST_DB_*) a fresh database is made and dropped;
// otherwise a private MariaDB is started in a temporary directory.
// bigOffice adds the benchmarks' office (bench/dataset.sql: 20,000
// enquiries, 5,000 customers, 10,000 documents) after the demo rows.
async function startDatabase(tmp, { bigOffice = false } = {}) {
  // Every migration in order (each records itself), as scripts/db load does.
  const migrations = path.join(root, 'db', 'migrations');
  const schema = fs.readdirSync(migrations).filter((f) => /^\d{4}_.*\.sql$/.test(f)).sort()
    .map((f) => fs.readFileSync(path.join(migrations, f), 'utf8')).join('\n');
  const seedFiles = ['db/reference.sql', 'db/demo.sql'].concat(bigOffice ? ['bench/dataset.sql'] : []);
  const seed = seedFiles.map((f) => fs.readFileSync(path.join(root, f), 'utf8')).join('\n');
  if (process.env.KEZ_TEST_DB_PORT) {
    const env = { ...process.env, MYSQL_PWD: process.env.KEZ_TEST_DB_PASSWORD || '' };
    const base = ['--no-defaults', '-h', process.env.KEZ_TEST_DB_HOST || '127.0.0.1',
      '-P', process.env.KEZ_TEST_DB_PORT, '-u', process.env.KEZ_TEST_DB_USER];
    const name = `kez_browser_${process.pid}_${Date.now() % 100000}`;
    run('mariadb', [...base, '-e', `CREATE DATABASE \`${name}\` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci`], { env });
    run('mariadb', [...base, name], { env, input: schema + '\n' + seed });
    return {
      env: { DB_HOST: process.env.KEZ_TEST_DB_HOST || '127.0.0.1', DB_PORT: process.env.KEZ_TEST_DB_PORT,
        DB_USER: process.env.KEZ_TEST_DB_USER, DB_PASSWORD: process.env.KEZ_TEST_DB_PASSWORD || '', DB_NAME: name },
      stop() { spawnSync('mariadb', [...base, '-e', `DROP DATABASE IF EXISTS \`${name}\``], { env }); },
    };
  }
  const dir = path.join(tmp, 'db');
  const port = await freePort();
  const db = path.join(root, 'scripts', 'db');
  run(db, ['start', dir, String(port)]);
  const password = 'browser' + Math.random().toString(36).slice(2);
  run(db, ['load', dir, 'kez', 'kez', password, 'demo']);
  if (bigOffice) run(db, ['sql', dir, 'kez'], { input: fs.readFileSync(path.join(root, 'bench', 'dataset.sql'), 'utf8') });
  return {
    env: { DB_HOST: '127.0.0.1', DB_PORT: String(port), DB_USER: 'kez', DB_PASSWORD: password, DB_NAME: 'kez' },
    stop() { spawnSync(db, ['stop', dir]); },
  };
}

function serverBinary() {
  const candidates = [process.env.KEZ_SERVER_BINARY, path.join(root, 'build-test', 'kez-server'),
    path.join(root, 'build', 'kez-server')].filter(Boolean);
  const found = candidates.find((p) => fs.existsSync(p));
  if (!found) throw new Error('no kez-server binary; build it with scripts/build test');
  return path.resolve(root, found);
}

// The server runs in a working directory of its own: the project's templates
// and static files linked in, empty PDF and attachment directories.
async function startServer(tmp, dbEnv, outDir) {
  const work = path.join(tmp, 'work');
  fs.mkdirSync(path.join(work, 'webroot', 'pdf'), { recursive: true });
  fs.mkdirSync(path.join(work, 'webroot', 'attachments_files'), { recursive: true });
  fs.symlinkSync(path.join(root, 'templates'), path.join(work, 'templates'));
  fs.symlinkSync(path.join(root, 'static'), path.join(work, 'static'));
  const port = await freePort();
  const logPath = path.join(outDir, 'server.log');
  const logFd = fs.openSync(logPath, 'w');
  const env = { PATH: process.env.PATH, ...dbEnv, PORT: String(port),
    ASAN_OPTIONS: process.env.ASAN_OPTIONS || 'detect_leaks=0' };
  const child = spawn(serverBinary(), [], { cwd: work, env, stdio: ['ignore', logFd, logFd] });
  let exited = null;
  child.on('exit', (code, sig) => { exited = code ?? sig; });
  child.on('error', (err) => { exited = err.message; });
  const base = `http://localhost:${port}`;
  // A sanitized server on a busy machine takes a while to load its templates.
  for (let i = 0; i < 600; i++) {
    if (exited !== null) throw new Error(`kez-server ended (${exited}); see ${logPath}`);
    try {
      const r = await fetch(`http://127.0.0.1:${port}/api/v1/health`);
      if (r.ok) break;
    } catch { /* not listening yet */ }
    await sleep(100);
    if (i === 599) throw new Error(`kez-server did not answer; see ${logPath}`);
  }
  return {
    base, work, dbEnv, pdfDir: path.join(work, 'webroot', 'pdf'), logPath,
    async stop() {
      if (exited === null) {
        child.kill('SIGTERM');
        for (let i = 0; i < 50 && exited === null; i++) await sleep(100);
        if (exited === null) child.kill('SIGKILL');
      }
      fs.closeSync(logFd);
    },
  };
}

// Runs one journey: journey(ctx) gets { page, base, server, shot, expectNoErrors, ... }.
// options.bigOffice: the journey's database holds the benchmarks' office.
async function runJourney(name, journey, options = {}) {
  const outDir = path.resolve(process.env.KEZ_BROWSER_OUT || path.join(root, 'build-test', 'browser-output'), name);
  fs.rmSync(outDir, { recursive: true, force: true });
  fs.mkdirSync(outDir, { recursive: true });
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), `kez-browser-${name}-`));
  let db, server, browser;
  let failed = false;
  try {
    db = await startDatabase(tmp, options);
    server = await startServer(tmp, db.env, outDir);
    log(`${name}: server at ${server.base}, output in ${outDir}`);
    browser = await chromium.launch({
      executablePath: process.env.KEZ_CHROMIUM || '/usr/bin/chromium',
      args: ['--no-sandbox', '--headless', '--disable-gpu',
        '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost'],
    });
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, baseURL: server.base });
    const problems = [];
    // Problems a journey provokes on purpose (a save the database refuses).
    const expected = [];
    const page = await context.newPage();
    page.on('console', (msg) => {
      if (msg.type() === 'error') problems.push(`console error: ${msg.text()} [${msg.location().url}] on ${page.url()}`);
    });
    page.on('pageerror', (err) => problems.push(`page error: ${err.message} on ${page.url()}`));
    // Chromium's own PDF viewer loads its parts from chrome-extension:
    // addresses and drops some of them; those are not the application's.
    // ERR_ABORTED is the browser cancelling a load itself, because the
    // journey navigated or swapped the content while an image or a preview
    // frame was still loading: the user sees nothing wrong. A server that
    // fails shows up as another error text or as a 5xx reply below.
    page.on('requestfailed', (req) => {
      if (req.url().startsWith('chrome-extension:')) return;
      if (req.failure()?.errorText === 'net::ERR_ABORTED') return;
      problems.push(`request failed: ${req.method()} ${req.url()}: ${req.failure()?.errorText}`);
    });
    page.on('response', (res) => {
      if (res.status() >= 500) problems.push(`server error ${res.status()}: ${res.request().method()} ${res.url()}`);
    });
    page.setDefaultTimeout(15000);
    let shots = 0;
    const ctx = {
      page, context, base: server.base, server, outDir,
      // A full-page screenshot, numbered in journey order.
      async shot(label, target = page) {
        shots += 1;
        const file = path.join(outDir, `${String(shots).padStart(2, '0')}-${label}.png`);
        await target.screenshot({ path: file, fullPage: true });
        return file;
      },
      // Lets problems that match `pattern` pass: for a journey that makes
      // the server refuse something to see how the page tells the user.
      allowProblem(pattern) { expected.push(pattern); },
      // Fails the journey when the page reported anything so far.
      expectNoErrors() {
        const real = problems.filter((p) => !expected.some((re) => re.test(p)));
        if (real.length) throw new Error('the browser reported:\n  ' + real.join('\n  '));
      },
    };
    await journey(ctx);
    ctx.expectNoErrors();
    log(`${name}: passed`);
  } catch (err) {
    failed = true;
    console.error(`[browser] ${name}: FAILED\n${err && err.stack ? err.stack : err}`);
  } finally {
    if (browser) await browser.close().catch(() => {});
    if (server) await server.stop().catch(() => {});
    if (db) db.stop();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  if (failed) {
    console.error(`[browser] server log: ${path.join(outDir, 'server.log')}`);
    process.exitCode = 1;
  }
}

// The text of a PDF as pdftotext lays it out.
function pdfText(file) {
  return run('pdftotext', ['-layout', file, '-']);
}

// A small assertion that says what it expected.
function expect(cond, message) {
  if (!cond) throw new Error(message);
}

// Waits for the locator to show (content loaded by htmx arrives a moment
// after the page), and fails with the message when it never does.
async function expectVisible(locator, message, timeout = 10000) {
  try {
    await locator.first().waitFor({ state: 'visible', timeout });
  } catch {
    throw new Error(message);
  }
}

module.exports = { runJourney, pdfText, expect, expectVisible, sleep };
