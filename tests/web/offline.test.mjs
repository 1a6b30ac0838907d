// The page's offline worker in chromium, on a copy of the page's folder
// each test may change: a new build reaches the browser through an HTTP
// cache that holds the old one, a damaged copy is repaired or told, and
// the worker gives way to another site served at the same address.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {appendFileSync, copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, unlinkSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {launch, serve, waitForText} from './guide_page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.KPG_WEB_SITE || resolve(here, '../../build-web/site');
const workerTemplate = resolve(here, '../../host/web/service_worker.js.in');
const workerWriter = resolve(here, '../../host/web/write_service_worker.cmake');
const aDayAgo = () => new Date(Date.now() - 24 * 3600 * 1000);

// A copy of the built page's folder, to change as a deployment would.
function copySite() {
  const folder = mkdtempSync(join(tmpdir(), 'guide-worker-'));
  for (const name of readdirSync(site)) copyFileSync(join(site, name), join(folder, name));
  return folder;
}

// The name of the cache a folder's worker keeps its copy in.
const cacheName = (folder) => readFileSync(join(folder, 'service_worker.js'), 'utf8').match(/'(parkguide-[0-9a-f]+)'/)[1];

const cacheNames = (page) => page.evaluate(() => caches.keys());

// Until `condition()` (in node) holds, asked every 50 ms.
async function until(condition, what, timeout = 15000) {
  for (const end = Date.now() + timeout; !(await condition());) {
    if (Date.now() > end) throw new Error(`no ${what} in ${timeout} ms`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

// Until the page is controlled by a worker whose copy is complete.
async function controlled(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

describe("the page's offline worker", () => {
  let browser;
  before(async () => { browser = await launch(); });
  after(async () => { await browser?.close(); });

  // Each test its own browser context (its own worker and caches), folder
  // and server; `body` gets them and may replace the server.
  async function withSite(body, serveOptions = {}) {
    const folder = copySite();
    const context = await browser.newContext();
    const state = {folder, server: await serve(folder, 0, serveOptions)};
    try {
      const page = await context.newPage();
      await body(page, state);
    } finally {
      await context.close();
      await state.server.close();
      rmSync(folder, {recursive: true, force: true});
    }
  }

  test('a new build runs on the second visit, though the HTTP cache may keep every file a day old', async () => {
    await withSite(async (page, {folder, server}) => {
      await page.goto(server.url);
      await waitForText(page, 'Press H for help');
      await controlled(page);
      const first = cacheName(folder);
      assert.deepEqual(await cacheNames(page), [first]);
      // Visit after visit, every file comes from the worker's copy or the
      // HTTP cache; the server's old Last-Modified lets it keep them.
      await page.reload();
      await waitForText(page, 'Press H for help');

      // The new build: another script, and the worker written for it as the
      // build writes it.
      appendFileSync(join(folder, 'parkguide.js'), '\nwindow.guideBuild = "second";\n');
      execFileSync('cmake', [`-DSITE=${folder}`, `-DTEMPLATE=${workerTemplate}`, '-P', workerWriter]);
      const second = cacheName(folder);
      assert.notEqual(second, first);

      await page.reload();  // the first visit after it: the old build, while the new worker installs
      await waitForText(page, 'Press H for help');
      await until(async () => (await cacheNames(page)).join() === second &&
                  (await page.evaluate(() => navigator.serviceWorker.controller?.state)) === 'activated', 'new copy alone');
      await page.reload();
      await waitForText(page, 'Press H for help');
      assert.equal(await page.evaluate(() => window.guideBuild), 'second', 'the second visit runs the new script');
    }, {lastModified: aDayAgo()});
  });

  test('a damaged file in the copy is fetched again; with no server the page says the copy is damaged and how to repair it', async () => {
    await withSite(async (page, state) => {
      const {folder} = state;
      await page.goto(state.server.url);
      await waitForText(page, 'Press H for help');
      await controlled(page);
      const damage = () => page.evaluate(async (name) => {
        const cache = await caches.open(name);
        await cache.put('parkguide.wasm', new Response(new Uint8Array(1000), {headers: {'Content-Type': 'application/wasm'}}));
      }, cacheName(folder));
      const cachedProgramSize = () => page.evaluate(async (name) =>
        (await (await (await caches.open(name)).match('parkguide.wasm')).arrayBuffer()).byteLength, cacheName(folder));
      const built = readFileSync(join(folder, 'parkguide.wasm')).length;

      await damage();
      const asked = state.server.requests.length;
      await page.reload();
      await waitForText(page, 'Press H for help');
      assert.ok(state.server.requests.slice(asked).includes('/parkguide.wasm'), 'the program was fetched again');
      assert.equal(await cachedProgramSize(), built, 'the copy holds the program as built again');

      // Offline, the damage is told, never a black page.
      await damage();
      const port = state.server.port;
      await state.server.close();
      await page.reload();
      const notice = await page.textContent('#damaged');
      assert.match(notice, /damaged\s+\(parkguide\.wasm\)/);
      assert.match(await page.textContent('main'), /Connect to the network and reload this page/);

      // And the server back, one reload repairs it.
      state.server = await serve(folder, port);
      await page.reload();
      await waitForText(page, 'Press H for help');
      assert.equal(await cachedProgramSize(), built);
    });
  });

  test('another site served at the same address gets its own page, and the worker and its copies go', async () => {
    const other = mkdtempSync(join(tmpdir(), 'other-site-'));
    writeFileSync(join(other, 'index.html'), '<!doctype html><title>Another project</title><p>Another project');
    try {
      await withSite(async (page, state) => {
        await page.goto(state.server.url);
        await waitForText(page, 'Press H for help');
        await controlled(page);
        const port = state.server.port;
        await state.server.close();
        state.server = await serve(other, port);
        await page.goto(state.server.url);
        // The guide may show once, from its copy, while the worker finds it
        // is no longer served; then the other site's own page comes.
        await page.waitForFunction(() => document.title === 'Another project', null, {timeout: 15000});
        assert.ok(state.server.requests.includes('/'), 'the other server was asked for its page');
        assert.deepEqual(await page.evaluate(() => navigator.serviceWorker.getRegistrations().then((r) => r.length)), 0);
        assert.deepEqual(await cacheNames(page), []);
        // No worker answers any more: a reload asks the server.
        const asked = state.server.requests.length;
        await page.reload();
        assert.equal(await page.title(), 'Another project');
        assert.deepEqual(state.server.requests.slice(asked), ['/']);
      });
    } finally {
      rmSync(other, {recursive: true, force: true});
    }
  });

  test("a data file the server no longer has leaves the guide's offline copy of it, while the guide is served", async () => {
    await withSite(async (page, state) => {
      const {folder} = state;
      await page.goto(state.server.url);
      await waitForText(page, 'Press H for help');
      await controlled(page);
      unlinkSync(join(folder, 'KSTVPARK.DAT'));
      await page.reload();
      await waitForText(page, 'Press H for help');
      await page.keyboard.press('x');
      await waitForText(page, 'File not found');  // the server's answer stands while it is up
      const kept = () => page.evaluate((name) => caches.open(name).then((c) => c.match('KSTVPARK.DAT')).then((r) => !!r),
                                       cacheName(folder));
      assert.equal(await kept(), true);
      assert.equal(await page.evaluate(() => navigator.serviceWorker.getRegistrations().then((r) => r.length)), 1);
      await state.server.close();
      await page.reload();
      await waitForText(page, 'Press H for help');
      await page.keyboard.press('x');
      await waitForText(page, '\u25BAAldrevane Gorge');
    });
  });
});
