// What keeping the page's audio running costs while it waits for a key
// (build the page first: ./run --web, or the "web" preset):
//
//   node bench/web_audio_bench.mjs [SITE]
//
// For chromium and Firefox ESR (each where installed; Firefox playing into
// a private pulseaudio's silent sink, as in the browser tests): the CPU
// time of every process this one started (the browser's and the sound
// server's) over 20 s on the park list, with the audio kept running after
// a key (as the page does for a minute after its last tone or key), with
// it suspended (the page's rest set to half a second), and on an empty
// page, for comparison.
//
// SITE defaults to build-web/site.
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import {start, startSilentSoundServer} from '../tests/web/engines.mjs';
import {descendantsCpu, serve} from '../tests/web/guide_page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || join(here, '../build-web/site'));
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function until(condition) {
  for (let i = 0; i < 300 && !(await condition()); ++i) await sleep(100);
}

const kSeconds = 20;

async function measure(engine, url, how) {
  const tab = await engine.newTab();
  try {
    if (how === 'empty') {
      await tab.goto('about:blank');
    } else {
      await tab.goto(url);
      const text = () => tab.evaluate(() => document.getElementById('screen-text')?.textContent ?? '');
      await until(async () => (await text()).includes('Press H for help'));
      if (how === 'suspended') await tab.evaluate(() => { guidePage.audioRest = 0.5; });
      await tab.press('x');
      await until(async () => (await text()).includes('\u25BAAldrevane Gorge'));
      await tab.press('ArrowDown');
    }
    await sleep(2000);  // the key's work and, suspended, the rest over
    const before = descendantsCpu();
    await sleep(kSeconds * 1000);
    return descendantsCpu() - before;
  } finally {
    await tab.close();
  }
}

const sound = await startSilentSoundServer();
const server = await serve(site);
try {
  for (const name of ['chromium', 'firefox']) {
    const engine = await start(name, {sound});
    if (engine.missing) {
      console.log(`${name}: skipped, ${engine.missing}`);
      continue;
    }
    try {
      const figures = {};
      for (const how of ['running', 'suspended', 'empty']) figures[how] = await measure(engine, server.url, how);
      const share = (seconds) => `${(seconds * 1000).toFixed(0)} ms CPU (${((seconds / kSeconds) * 100).toFixed(2)} % of a core)`;
      console.log(`${name} ${engine.version}, ${kSeconds} s on the list: audio running silent ${share(figures.running)}; ` +
                  `audio suspended ${share(figures.suspended)}; an empty page ${share(figures.empty)}; ` +
                  `the running audio's cost ${share(figures.running - figures.suspended)}`);
    } finally {
      await engine.close();
    }
  }
} finally {
  await server.close();
  sound?.stop();
}
