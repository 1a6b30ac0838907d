// The same steps in each browser engine there is (engines.mjs): the page
// loads and takes keys, opens with no server after one visit, runs a new
// build on the second visit though every file is a day old, repairs a
// damaged offline copy or says it is damaged, and plays a key's tone at
// once after a pause. An engine that is not installed is
// skipped with the reason; the last test tells which ran.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {appendFileSync, copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {kEngines, start, startSilentSoundServer} from './engines.mjs';
import {serve} from './guide_page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.KPG_WEB_SITE || resolve(here, '../../build-web/site');
const workerTemplate = resolve(here, '../../host/web/service_worker.js.in');
const workerWriter = resolve(here, '../../host/web/write_service_worker.cmake');

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function parkNames() {
  const lines = readFileSync(join(site, 'KSTVPARK.DAT'), 'latin1').split(/\r?\n/);
  const names = [];
  for (let i = 0; lines[i] !== '{{END}}'; i += 3) names.push(lines[i].replace(/^"(.*)"$/, '$1'));
  return names;
}

// Until `condition()` holds, asked every 100 ms.
async function until(condition, what, timeout = 20000) {
  for (const end = Date.now() + timeout; ;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`no ${what} in ${timeout} ms`);
    await sleep(100);
  }
}

const screenText = (tab) => tab.evaluate(() => document.getElementById('screen-text')?.textContent ?? '');
const showing = (tab, wanted) => until(async () => (await screenText(tab)).includes(wanted), `"${wanted}" on the screen`);
const controlled = (tab) => until(() => tab.evaluate(() => navigator.serviceWorker.controller?.state === 'activated'),
                                  'worker in control');

// Tones and keys as the page sees them, set up before the first key makes
// the page's audio: where each tone starts on the audio clock and on the
// page's, and when each key came.
function recordTones() {
  window.keyTimes = [];
  window.recordedTones = [];
  window.addEventListener('keydown', () => window.keyTimes.push(performance.now()), true);
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    createBufferSource() {
      const source = super.createBufferSource();
      const begin = source.start.bind(source);
      source.start = (when = 0, offset = 0) => {
        window.recordedTones.push({heardAt: performance.now() + Math.max(0, when - this.currentTime) * 1000});
        begin(when, offset);
      };
      return source;
    }
  };
}

const sound = await startSilentSoundServer();
const ran = [];
const skipped = [];

// KPG_WEB_ENGINES=firefox,webkit takes only those.
const chosen = process.env.KPG_WEB_ENGINES ? process.env.KPG_WEB_ENGINES.split(',') : kEngines;

for (const name of chosen) {
  describe(`the page in ${name}`, () => {
    let engine;
    const folders = [];
    before(async () => {
      engine = await start(name, {sound});
      if (engine.missing) skipped.push(`${name} (${engine.missing})`);
      else ran.push({name, engine});
    });
    after(async () => {
      if (engine && !engine.missing) await engine.close();
      for (const folder of folders) rmSync(folder, {recursive: true, force: true});
    });

    // A tab on a copy of the page's folder, served; `body` may replace the
    // server.
    async function withTab(t, body, serveOptions = {}) {
      if (engine.missing) return t.skip(engine.missing);
      const folder = mkdtempSync(join(tmpdir(), `guide-${name}-`));
      folders.push(folder);
      for (const file of readdirSync(site)) copyFileSync(join(site, file), join(folder, file));
      const state = {folder, server: await serve(folder, 0, serveOptions)};
      const tab = await engine.newTab();
      try {
        await body(tab, state);
      } finally {
        await tab.close();
        await state.server.close();
      }
    }

    test('loads, shows the title and takes keys: one to the list, Down to the next park', async (t) => {
      await withTab(t, async (tab, {server}) => {
        await tab.goto(server.url);
        await showing(tab, 'Press H for help');
        assert.deepEqual(await tab.evaluate(() => [guidePage.picture().width, guidePage.picture().height]),
                         [720, 400]);
        const parks = parkNames();
        await tab.press('x');
        await showing(tab, '\u25BA' + parks[0]);
        await tab.press('ArrowDown');
        await showing(tab, '\u25BA' + parks[1]);
      });
    });

    test('after one visit, opens with no server', async (t) => {
      await withTab(t, async (tab, state) => {
        await tab.goto(state.server.url);
        await showing(tab, 'Press H for help');
        await controlled(tab);
        await state.server.close();
        await tab.reload();
        await showing(tab, 'Press H for help');
        await tab.press('x');
        await showing(tab, '\u25BA' + parkNames()[0]);
      });
    });

    test('runs a new build on the second visit, with every file sent a day old', async (t) => {
      await withTab(t, async (tab, {folder, server}) => {
        await tab.goto(server.url);
        await showing(tab, 'Press H for help');
        await controlled(tab);
        appendFileSync(join(folder, 'parkguide.js'), '\nwindow.guideBuild = "second";\n');
        execFileSync('cmake', [`-DSITE=${folder}`, `-DTEMPLATE=${workerTemplate}`, '-P', workerWriter]);
        const second = readFileSync(join(folder, 'service_worker.js'), 'utf8').match(/'(parkguide-[0-9a-f]+)'/)[1];
        await tab.reload();
        await showing(tab, 'Press H for help');
        await until(async () => (await tab.evaluate(() => caches.keys())).join() === second &&
                                 (await tab.evaluate(() => navigator.serviceWorker.controller?.state)) === 'activated',
                    'new copy in control');
        await tab.reload();
        await showing(tab, 'Press H for help');
        assert.equal(await tab.evaluate(() => window.guideBuild), 'second');
      }, {lastModified: new Date(Date.now() - 24 * 3600 * 1000)});
    });

    test('a damaged program in the offline copy is fetched again; with no server the page says the copy is damaged', async (t) => {
      await withTab(t, async (tab, state) => {
        const {folder} = state;
        await tab.goto(state.server.url);
        await showing(tab, 'Press H for help');
        await controlled(tab);
        const name = readFileSync(join(folder, 'service_worker.js'), 'utf8').match(/'(parkguide-[0-9a-f]+)'/)[1];
        const damage = () => tab.evaluate((cache) => caches.open(cache).then((c) =>
          c.put('parkguide.wasm', new Response(new Uint8Array(1000), {headers: {'Content-Type': 'application/wasm'}}))), name);
        await damage();
        await tab.reload();
        await showing(tab, 'Press H for help');
        const size = await tab.evaluate((cache) => caches.open(cache).then((c) => c.match('parkguide.wasm'))
          .then((r) => r.arrayBuffer()).then((b) => b.byteLength), name);
        assert.equal(size, readFileSync(join(folder, 'parkguide.wasm')).length);
        await damage();
        await state.server.close();
        await tab.reload();
        const notice = await until(() => tab.evaluate(() => document.getElementById('damaged')?.textContent), 'damage notice');
        assert.match(notice, /damaged\s+\(parkguide\.wasm\)/);
      });
    });

    test('a key after 2, 5 and 30 s of silence is heard within 60 ms', async (t) => {
      if (name === 'webkit') return t.skip('WebKitGTK plays its audio through GStreamer, which has no silent sink here');
      if (name === 'firefox' && !sound) return t.skip('Firefox plays nothing without a sound server (Debian package pulseaudio)');
      const delays = await Promise.all([2000, 5000, 30000].map((silence) => new Promise((resolve, reject) => {
        withTab(t, async (tab, {server}) => {
          await tab.goto(server.url);
          await showing(tab, 'Press H for help');
          await tab.evaluate(recordTones);
          await tab.press('x');
          await showing(tab, '\u25BA' + parkNames()[0]);
          await tab.press('ArrowDown');
          await until(() => tab.evaluate(() => window.recordedTones.length === 1), 'first tone');
          await sleep(silence);
          await tab.press('ArrowDown');
          await until(() => tab.evaluate(() => window.recordedTones.length === 2), 'tone after the silence');
          const [key, tone] = await tab.evaluate(() => [window.keyTimes.at(-1), window.recordedTones[1]]);
          resolve(tone.heardAt - key);
        }).catch(reject);
      })));
      for (const [i, delay] of delays.entries())
        assert.ok(delay >= 0 && delay < 60, `after ${[2, 5, 30][i]} s: ${delay.toFixed(1)} ms`);
      t.diagnostic(`${name}: key to tone ${delays.map((d) => d.toFixed(1)).join(', ')} ms`);
    });
  });
}

describe('the engines', () => {
  after(() => {
    sound?.stop();
    // Everything is closed by now; should a browser's connection linger
    // all the same (seen once in a busy run), the file still ends, and says
    // what held it.
    setTimeout(() => {
      const held = process._getActiveHandles().map((handle) => handle.constructor.name);
      process.stderr.write(`engines.test.mjs: ended with handles still open: ${held.join(', ')}\n`);
      process.exit();
    }, 10000).unref();
  });
  test('which ran', (t) => {
    t.diagnostic(`ran: ${ran.map(({name, engine}) => `${name} ${engine.version}`).join(', ') || 'none'}`);
    if (skipped.length) t.diagnostic(`skipped: ${skipped.join('; ')}`);
    if (chosen.includes('chromium'))
      assert.ok(ran.some(({name}) => name === 'chromium'), 'chromium, which ./run-tests installs, ran');
  });
});
