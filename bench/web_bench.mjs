// Figures of the guide's web page (build it first: ./run --web, or the
// "web" preset), in the system's chromium, headless:
//
//   node bench/web_bench.mjs [SITE]
//
// - the bundle as a server sends it: each file of the page's folder in the
//   brotli form the build writes beside it, else gzip-compressed (level 6,
//   the usual servers' choice, as serve-web does for the data files), the
//   compressed forms themselves not counted again; the total of what
//   a visit loads (the page, its script, program, worker, manifest and the
//   data files) and the home-screen icons apart;
// - navigation to the title painted: from the navigation's start to the
//   title's pixels put on the canvas, and to the page's first contentful
//   paint, for 6 loads each with an empty cache (the first apart, as the
//   browser's own start-up falls into it);
// - a cold load to the title against a page with one canvas, both served
//   by scripts/serve-web (as ./run --web serves the page): the medians of 8
//   loads each, taken in turn, and their ratio; then where one cold load's
//   time goes, from chromium's trace and the page's resource timing: the
//   page's own files arriving, the script's run, the program's compiling
//   and instantiating, and its run to the title;
// - the tab's CPU while it waits 10 s for a key on the list: the renderer's
//   main-thread task time as chromium counts it, and the CPU time of all of
//   chromium's processes; the same on the title, where the cursor blinks,
//   and chromium's own on an empty page.
//
// SITE defaults to build-web/site.
import {mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';

import {descendantsCpu, launch, serve, serveWeb, waitForText} from '../tests/web/guide_page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || join(here, '../build-web/site'));

function bundleSizes() {
  console.log('bundle (bytes: raw, gzip -6, or the brotli form written beside it, which serve-web sends)');
  let raw = 0, compressed = 0, iconsRaw = 0, iconsCompressed = 0;
  const names = readdirSync(site);
  for (const name of names.sort()) {
    const file = join(site, name);
    if (!statSync(file).isFile() || name.endsWith('.br') || name.endsWith('.gz')) continue;
    const bytes = readFileSync(file);
    const gzipped = names.includes(name + '.br') ? statSync(file + '.br').size : gzipSync(bytes, {level: 6}).length;
    if (name.endsWith('.png')) {
      iconsRaw += bytes.length;
      iconsCompressed += gzipped;
    } else {
      raw += bytes.length;
      compressed += gzipped;
    }
    console.log(`  ${name.padEnd(22)} ${String(bytes.length).padStart(8)} ${String(gzipped).padStart(8)}`);
  }
  console.log(`  ${'total a visit loads'.padEnd(22)} ${String(raw).padStart(8)} ${String(compressed).padStart(8)}` +
              `  (${(compressed / 1024).toFixed(1)} KiB sent; goal under 150 KB)`);
  console.log(`  ${'home-screen icons'.padEnd(22)} ${String(iconsRaw).padStart(8)} ${String(iconsCompressed).padStart(8)}` +
              '  (fetched only when the page is added to a home screen)');
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function navigation(browser, url) {
  const drawn = [], contentful = [];
  for (let i = 0; i < 6; ++i) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(url);
    await waitForText(page, 'Press H for help');
    const times = await page.evaluate(() => new Promise((done) => {
      // The paint entry is made once the frame is presented.
      requestAnimationFrame(() => setTimeout(() => {
        const title = guidePage.shown.find((entry) => entry.text.includes('Press H for help'));
        const paint = performance.getEntriesByName('first-contentful-paint')[0];
        done({drawn: title.at, contentful: paint ? paint.startTime : NaN});
      }, 50));
    }));
    drawn.push(times.drawn);
    contentful.push(times.contentful);
    await context.close();
  }
  // The first load is also the browser's first page: its processes and
  // compilers start then. It is shown apart from the others.
  const list = (values) => values.map((v) => v.toFixed(0)).join(', ');
  const [drawnFirst, ...drawnRest] = drawn, [contentfulFirst, ...contentfulRest] = contentful;
  console.log(`navigation to the title drawn on the canvas: median ${median(drawnRest).toFixed(0)} ms ` +
              `(${list(drawnRest)}); ${drawnFirst.toFixed(0)} ms as the browser's first page`);
  console.log(`navigation to the first contentful paint:   median ${median(contentfulRest).toFixed(0)} ms ` +
              `(${list(contentfulRest)}); ${contentfulFirst.toFixed(0)} ms as the browser's first page; goal under 300 ms`);
}

async function waitingCpu(browser, url) {
  // What chromium spends on an empty page, to tell the page's share.
  const blank = await browser.newPage();
  await blank.goto('about:blank');
  await new Promise((r) => setTimeout(r, 1000));
  const blank0 = descendantsCpu();
  await new Promise((r) => setTimeout(r, 10000));
  console.log(`an empty page for 10 s, for comparison: all of chromium ${((descendantsCpu() - blank0) * 1000).toFixed(0)} ms CPU`);
  await blank.close();

  const page = await browser.newPage();
  await page.goto(url);
  await waitForText(page, 'Press H for help');
  await page.keyboard.press('x');
  await waitForText(page, '\u25BAAldrevane Gorge');
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  const metric = async (name) => (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
  // Let the list's tone and the key's work settle first.
  await new Promise((r) => setTimeout(r, 1000));
  const task0 = await metric('TaskDuration'), script0 = await metric('ScriptDuration');
  const cpu0 = descendantsCpu();
  await new Promise((r) => setTimeout(r, 10000));
  const task1 = await metric('TaskDuration'), script1 = await metric('ScriptDuration');
  const cpu1 = descendantsCpu();
  console.log(`waiting 10 s on the list: renderer main thread ${((task1 - task0) * 1000).toFixed(1)} ms of tasks ` +
              `(${((script1 - script0) * 1000).toFixed(1)} ms script); all of chromium ${((cpu1 - cpu0) * 1000).toFixed(0)} ms CPU`);
  // The title, where the cursor blinks, for comparison.
  await page.reload();
  await waitForText(page, 'Press H for help');
  await new Promise((r) => setTimeout(r, 1000));
  const blinkTask0 = await metric('TaskDuration'), blinkCpu0 = descendantsCpu();
  await new Promise((r) => setTimeout(r, 10000));
  const blinkTask1 = await metric('TaskDuration'), blinkCpu1 = descendantsCpu();
  console.log(`waiting 10 s on the title (cursor blinking): renderer main thread ` +
              `${((blinkTask1 - blinkTask0) * 1000).toFixed(1)} ms of tasks; all of chromium ` +
              `${((blinkCpu1 - blinkCpu0) * 1000).toFixed(0)} ms CPU`);
  await page.close();
}

// The title's drawing, on the page's clock from the navigation's start.
const titleDrawn = (page) => page.evaluate(() => guidePage.shown.find((entry) => entry.text.includes('Press H for help')).at);

async function coldAndOffline(browser) {
  const cold = [], offline = [];
  for (let i = 0; i < 6; ++i) {
    const own = await serve(site);
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(own.url);
    await waitForText(page, 'Press H for help');
    cold.push(await titleDrawn(page));
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await own.close();
    await page.reload();
    await waitForText(page, 'Press H for help');
    offline.push(await titleDrawn(page));
    await context.close();
  }
  const list = (values) => values.map((v) => v.toFixed(0)).join(', ');
  console.log(`title on a cold load:                 median ${median(cold).toFixed(0)} ms (${list(cold)})`);
  console.log(`title on a reload with no server:     median ${median(offline).toFixed(0)} ms (${list(offline)})`);
}

// Every tone's buffer as the page starts it, with the two clocks then, and
// when the page got each key.
function recordStarts() {
  window.starts = [];
  window.keyTimes = [];
  window.addEventListener('keydown', () => window.keyTimes.push(performance.now()), true);
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    createBufferSource() {
      const source = super.createBufferSource();
      const start = source.start.bind(source);
      source.start = (when = 0, offset = 0) => {
        window.starts.push(performance.now() + (Math.max(when, this.currentTime) - this.currentTime) * 1000);
        start(when, offset);
      };
      return source;
    }
  };
}

async function keyToTone(browser, url) {
  const page = await browser.newPage();
  await page.addInitScript(recordStarts);
  await page.goto(url);
  await waitForText(page, 'Press H for help');
  await page.keyboard.press('x');
  await waitForText(page, '\u25BAAldrevane Gorge');
  const pauses = [0.1, 0.3, 0.5, 1, 1.5, 2, 3, 6, 0.2, 0.1];
  const delays = [];
  for (const pause of pauses) {
    await new Promise((r) => setTimeout(r, pause * 1000));
    const count = await page.evaluate(() => window.starts.length);
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction((n) => window.starts.length > n, count);
    delays.push(await page.evaluate(() => window.starts.at(-1) - window.keyTimes.at(-1)));
  }
  await page.close();
  console.log(`key to its tone's scheduled start over ${pauses.length} keys after pauses of ${pauses.join(', ')} s: ` +
              `largest ${Math.max(...delays).toFixed(1)} ms (${delays.map((d) => d.toFixed(1)).join(', ')}); goal under 50 ms`);
}

// The least a page can do to show the title: one canvas, drawn by a script
// in the page itself, the moment of the drawing noted as the guide's is.
const kOneCanvas = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>One canvas</title></head>
<body style="margin:0;background:#000">
<canvas id="screen" width="720" height="400"></canvas>
<script>
const context = document.getElementById('screen').getContext('2d');
context.fillStyle = '#aaa';
context.font = '16px monospace';
context.fillText('Press H for help', 8, 20);
window.drawnAt = performance.now();
</script>
</body></html>
`;

// A cold load (a new browser context, nothing cached, no worker) to the
// title on the page's clock. Nothing asks the page anything until the title
// should long be there, so that the asking does not slow the start.
async function coldTitle(browser, url, trace = null) {
  const context = await browser.newContext();
  const page = await context.newPage();
  if (trace) await browser.startTracing(page, {categories: trace});
  await page.goto(url);
  await new Promise((r) => setTimeout(r, 500));
  await waitForText(page, 'Press H for help');
  const result = await page.evaluate(() => ({
    title: guidePage.shown.find((entry) => entry.text.includes('Press H for help')).at,
    files: performance.getEntriesByType('resource').map((r) => ({
      name: r.name.split('/').pop(), start: r.startTime, end: r.responseEnd})),
    html: performance.getEntriesByType('navigation')[0].responseEnd,
  }));
  if (trace) result.events = JSON.parse((await browser.stopTracing()).toString()).traceEvents;
  await context.close();
  return result;
}

async function coldAgainstOneCanvas(browser) {
  const canvasFolder = mkdtempSync(join(tmpdir(), 'one-canvas-'));
  writeFileSync(join(canvasFolder, 'index.html'), kOneCanvas);
  const guide = await serveWeb(site), canvas = await serveWeb(canvasFolder);
  try {
    const guideTimes = [], canvasTimes = [];
    for (let i = 0; i < 9; ++i) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(canvas.url);
      await page.waitForFunction(() => window.drawnAt !== undefined);
      const drawn = await page.evaluate(() => window.drawnAt);
      await context.close();
      const {title} = await coldTitle(browser, guide.url);
      if (i === 0) continue;  // the browser's first pages
      canvasTimes.push(drawn);
      guideTimes.push(title);
    }
    const list = (values) => values.map((v) => v.toFixed(0)).join(', ');
    console.log(`cold load, both from scripts/serve-web: the title ${median(guideTimes).toFixed(1)} ms ` +
                `(${list(guideTimes)}); one canvas ${median(canvasTimes).toFixed(1)} ms (${list(canvasTimes)}); ` +
                `${(median(guideTimes) / median(canvasTimes)).toFixed(2)} x; goal 1.5 x`);

    // Where one cold load's time goes.
    const {title, files, html, events} = await coldTitle(browser, guide.url, [
      'devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.wasm', 'blink.user_timing', 'loading']);
    const start = events.find((e) => e.name === 'navigationStart' && e.args?.data?.isLoadingMainFrame &&
                                     e.args.data.documentLoaderURL?.startsWith('http'));
    const at = (e) => (e.ts - start.ts) / 1000;
    const main = events.filter((e) => e.pid === start.pid && e.tid === start.tid && e.ts >= start.ts);
    const first = (name, test = () => true) => main.find((e) => e.name === name && test(e));
    const script = first('EvaluateScript', (e) => e.args?.data?.url?.endsWith('parkguide.js'));
    const compiled = first('wasm.FinishStreaming') ?? first('v8.wasm.compileConsumeDone');
    const instantiated = first('wasm.AsyncInstantiate') ?? first('wasm.SyncInstantiate');
    const layouts = main.filter((e) => e.name === 'Layout' && at(e) < title);
    const arrived = (name) => files.find((f) => f.name === name);
    console.log('  where one cold load goes (ms from the navigation\'s start):');
    console.log(`    the page received                      ${html.toFixed(1)}`);
    for (const name of ['parkguide.js', 'parkguide.wasm']) {
      const file = arrived(name);
      if (file) console.log(`    ${name.padEnd(15)} asked ${file.start.toFixed(1).padStart(5)}, received ${file.end.toFixed(1)}`);
    }
    if (script) console.log(`    the script run                         ${at(script).toFixed(1)} to ${(at(script) + script.dur / 1000).toFixed(1)}`);
    if (compiled) console.log(`    the program compiled (streaming)       by ${(at(compiled) + (compiled.dur ?? 0) / 1000).toFixed(1)}`);
    if (instantiated) console.log(`    the program instantiated, main() runs  ${at(instantiated).toFixed(1)}`);
    console.log(`    the title drawn                        ${title.toFixed(1)}`);
    console.log(`    layouts before the title               ${layouts.length}, ` +
                `${layouts.reduce((sum, e) => sum + e.dur / 1000, 0).toFixed(1)} ms`);
    const data = files.filter((f) => f.name.endsWith('.DAT') || f.name.endsWith('.PIC'));
    if (data.length)
      console.log(`    the data files                         asked ${Math.min(...data.map((f) => f.start)).toFixed(1)}, ` +
                  `received ${Math.max(...data.map((f) => f.end)).toFixed(1)} (the title needs none)`);
  } finally {
    guide.stop();
    canvas.stop();
    rmSync(canvasFolder, {recursive: true, force: true});
  }
}

bundleSizes();
const server = await serve(site);
const browser = await launch();
try {
  await navigation(browser, server.url);
  await coldAgainstOneCanvas(browser);
  await coldAndOffline(browser);
  await keyToTone(browser, server.url);
  await waitingCpu(browser, server.url);
} finally {
  await browser.close();
  await server.close();
}
