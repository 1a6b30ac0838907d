// The page on a phone (chromium's phone emulation, 390 x 844 CSS pixels at
// 3 device pixels each, by touch): turning it, the key bar's buttons and
// its H, the end notice, a tap on a park's name, and what a slow network
// shows while the first visit loads.
import assert from 'node:assert/strict';
import {readFileSync, statSync} from 'node:fs';
import {dirname, join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {launch, serve, waitForText} from './guide_page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.KPG_WEB_SITE || resolve(here, '../../build-web/site');

function parks() {
  const lines = readFileSync(join(site, 'KSTVPARK.DAT'), 'latin1').split(/\r?\n/);
  const names = [];
  for (let i = 0; lines[i] !== '{{END}}'; i += 3) names.push(lines[i].replace(/^"(.*)"$/, '$1'));
  return names;
}

const kUpright = {width: 390, height: 844};
const kSideways = {width: 844, height: 390};

// The page's layout as the phone shows it: the page's size and zoom, the
// picture's box, the bar's, and the smallest button shown.
const layoutOf = (page) => page.evaluate(() => {
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height].map((v) => Math.round(v * 8) / 8);
  };
  const buttons = [...document.querySelectorAll('#keys button')].filter((b) => b.offsetParent !== null)
    .map((b) => b.getBoundingClientRect());
  return {page: [innerWidth, innerHeight, document.documentElement.scrollWidth, visualViewport.scale],
          picture: box(document.getElementById('screen')), bar: box(document.getElementById('keys')),
          smallestButton: [Math.min(...buttons.map((b) => b.width)), Math.min(...buttons.map((b) => b.height))]};
});

// Tones as the page starts them: the frequency of each buffer's square
// wave, from the number of its level's changes.
function recordTones() {
  window.toneFrequencies = [];
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    createBufferSource() {
      const source = super.createBufferSource();
      const start = source.start.bind(source);
      source.start = (...at) => {
        const samples = source.buffer.getChannelData(0);
        let changes = 0;
        for (let i = 1; i < samples.length; ++i) if (samples[i] !== samples[i - 1]) ++changes;
        window.toneFrequencies.push((changes * this.sampleRate) / (2 * samples.length));
        start(...at);
      };
      return source;
    }
  };
}

describe('the page on a phone', () => {
  let browser, server;
  before(async () => {
    browser = await launch();
    server = await serve(site);
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  async function openPhone(viewport = kUpright) {
    const context = await browser.newContext({viewport, isMobile: true, hasTouch: true, deviceScaleFactor: 3});
    const page = await context.newPage();
    await page.addInitScript(recordTones);
    await page.goto(server.url);
    await waitForText(page, 'Press H for help');
    return {context, page};
  }
  const settle = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

  test('any turns give the layout of a fresh load in that orientation, every button at least 44 x 44, the end notice clear of the bar', async () => {
    const fresh = {};
    for (const [name, viewport] of [['upright', kUpright], ['sideways', kSideways]]) {
      const {context, page} = await openPhone(viewport);
      await page.tap('#screen');
      await waitForText(page, '\u25BA' + parks()[0]);
      fresh[name] = await layoutOf(page);
      await context.close();
    }
    for (const layout of Object.values(fresh)) {
      assert.ok(layout.smallestButton[0] >= 44 && layout.smallestButton[1] >= 44, JSON.stringify(layout));
      assert.deepEqual(layout.page.slice(2), [layout.page[0], 1], 'the page no wider than the screen, not zoomed');
    }

    const {context, page} = await openPhone();
    await page.tap('#screen');
    await waitForText(page, '\u25BA' + parks()[0]);
    for (const [name, viewport] of [['sideways', kSideways], ['upright', kUpright], ['sideways', kSideways],
                                    ['upright', kUpright], ['upright', kUpright]]) {
      await page.setViewportSize(viewport);
      await settle(page);
      await page.waitForFunction((width) => innerWidth === width, viewport.width);
      assert.deepEqual(await layoutOf(page), fresh[name], `turned ${name}`);
    }
    await page.tap('#keys button[data-code="Escape"]');  // the guide ends
    await page.waitForSelector('#ended', {state: 'visible'});
    for (const viewport of [kUpright, kSideways]) {
      await page.setViewportSize(viewport);
      await settle(page);
      const [notice, bar] = await page.evaluate(() => ['ended', 'keys'].map((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return {left: r.left, top: r.top, right: r.right, bottom: r.bottom};
      }));
      const clear = notice.bottom <= bar.top || notice.right <= bar.left;
      assert.ok(clear && notice.top >= 0 && notice.left >= 0, `at ${viewport.width}: notice ${JSON.stringify(notice)}, bar ${JSON.stringify(bar)}`);
    }
    // Started again: the digits of the number entry are 44 x 44 both ways too.
    await page.tap('#screen');
    await waitForText(page, 'Press H for help');
    await page.tap('#screen');
    await waitForText(page, '\u25BA' + parks()[0]);
    await page.tap('#keys button[data-code="KeyS"]');
    await page.waitForSelector('#digits', {state: 'visible'});
    for (const viewport of [kSideways, kUpright]) {
      await page.setViewportSize(viewport);
      await settle(page);
      const {smallestButton} = await layoutOf(page);
      assert.ok(smallestButton[0] >= 44 && smallestButton[1] >= 44, `with the digits at ${viewport.width}: ${smallestButton}`);
    }
    await context.close();
  });

  // Phones by CSS size and device pixels a CSS pixel, with the device
  // pixels the title's and the list's pictures take (and the dots of each):
  // whole device pixels a dot wherever one fits across, else eighths of one.
  const kPhones = [
    [390, 844, 3, {title: [720, 400, 720, 400], list: [640, 350, 640, 350]}],
    [844, 390, 3, {title: [720, 400, 1440, 800], list: [640, 350, 1280, 1050]}],
    [320, 568, 2, {title: [640, 400, 640, 400], list: [640, 350, 640, 350]}],  // 8-dot cells under 720
    [568, 320, 2, {title: [640, 400, 560, 400], list: [640, 350, 560, 437]}],  // 632 across beside the bar: 7/8
    [360, 800, 3, {title: [720, 400, 720, 400], list: [640, 350, 640, 350]}],
    [412, 915, 2.625, {title: [720, 400, 720, 400], list: [640, 350, 640, 350]}],
  ];
  // The picture as the phone's screen shows it, device pixel by device
  // pixel, beside the picture a dot a pixel: which device pixels differ
  // from the dot they fall in, when every dot takes `across` x `down`.
  // The cursor blinks every 114 ms, so the screen is taken just after it
  // turned (or after 300 ms of none), and again if it turned meanwhile.
  function dotsSum() {
    const data = guidePage.picture().data;
    let sum = 0;
    for (let i = 0; i < data.length; i += 4) sum = (sum * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) % 1000000007;
    return sum;
  }
  const dotsNow = (page) => page.evaluate(dotsSum);
  const afterBlink = (page) => page.evaluate((sumSource) => new Promise((done) => {
    const now = new Function(`return (${sumSource})()`);
    const first = now(), since = performance.now();
    (function look() {
      if (now() !== first || performance.now() - since > 300) requestAnimationFrame(() => requestAnimationFrame(done));
      else requestAnimationFrame(look);
    })();
  }), dotsSum.toString());
  async function shownPicture(page) {
    for (let attempt = 0; ; ++attempt) {
      await afterBlink(page);
      const before = await dotsNow(page);
      const clip = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().toJSON());
      const png = await page.screenshot({scale: 'device', clip: {x: clip.left, y: clip.top, width: clip.width, height: clip.height}});
      if (before !== await dotsNow(page) && attempt < 5) continue;
      const compared = await comparePicture(page, png, clip);
      if (compared.sum === before || attempt === 5) return compared;
    }
  }
  const comparePicture = (page, png, clip) => page.evaluate(async ([base64, clip, sumSource]) => {
    const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + base64)).blob());
    const screen = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    screen.drawImage(bitmap, 0, 0);
    const dots = guidePage.picture();
    const picture = dots.data;
    const box = guidePage.pictureBox;
    const [x, y, width, height] = [box.x, box.y, box.width, box.height].map((v) => Math.round(v * devicePixelRatio));
    const [clipX, clipY] = [clip.left, clip.top].map((v) => Math.round(v * devicePixelRatio));
    const shown = screen.getImageData(x - clipX, y - clipY, width, height).data;
    const result = {dots: [dots.width, dots.height], device: [width, height], at: [x, y], wrong: 0, first: null, colours: 0,
                    sum: new Function(`return (${sumSource})()`)()};
    const seen = new Set();
    for (let row = 0; row < height; ++row) {
      for (let column = 0; column < width; ++column) {
        const at = (row * width + column) * 4;
        const from = (Math.floor(((row + 0.5) * dots.height) / height) * dots.width +
                      Math.floor(((column + 0.5) * dots.width) / width)) * 4;
        const colour = shown[at] << 16 | shown[at + 1] << 8 | shown[at + 2];
        seen.add(colour);
        if (colour !== (picture[from] << 16 | picture[from + 1] << 8 | picture[from + 2])) {
          if (!result.first) result.first = [column, row];
          ++result.wrong;
        }
      }
    }
    result.colours = seen.size;
    return result;
  }, [png.toString('base64'), clip, dotsSum.toString()]);

  test('on every phone each dot of the title and the list is the same whole block of device pixels, or the same eighths', async () => {
    for (const [width, height, scale, screens] of kPhones) {
      const context = await browser.newContext({viewport: {width, height}, isMobile: true, hasTouch: true,
                                                deviceScaleFactor: scale});
      const page = await context.newPage();
      await page.goto(server.url);
      await waitForText(page, 'Press H for help');
      for (const [screen, [dots, lines, shownWidth, shownHeight]] of Object.entries(screens)) {
        const name = `the ${screen} at ${width} x ${height} CSS pixels, ${scale} device pixels each`;
        if (screen === 'list') {
          await page.tap('#screen');
          await waitForText(page, '\u25BA' + parks()[0]);
        }
        await settle(page);
        const shown = await shownPicture(page);
        assert.deepEqual([...shown.dots, ...shown.device], [dots, lines, shownWidth, shownHeight], name);
        const layout = await layoutOf(page);
        assert.deepEqual(layout.page.slice(2), [width, 1], `${name}: the page neither wider than the screen nor zoomed`);
        assert.ok(shown.at[0] >= 0 && shown.at[0] + shownWidth <= Math.round(width * scale) && shown.at[1] >= 0 &&
                  (layout.bar[1] === 0 ? shown.at[0] + shownWidth <= Math.round(layout.bar[0] * scale) + 1
                                       : shown.at[1] + shownHeight <= Math.round(layout.bar[1] * scale) + 1),
                  `${name}: inside the screen, clear of the key bar ${JSON.stringify(shown)}`);
        assert.ok(shown.colours >= 2, `${name}: something drawn`);
        assert.equal(shown.wrong, 0, `${name}: device pixels off their dot, the first at ${shown.first}`);
      }
      await context.close();
    }
  });

  test('the bar holds H on the title, which shows the help, and not on the list', async () => {
    const {context, page} = await openPhone();
    assert.ok(await page.isVisible('#help-key'));
    await page.tap('#help-key');
    await waitForText(page, 'This program will tell you');
    assert.ok(await page.isHidden('#help-key'), 'no H on the help');
    await page.tap('#screen');
    await waitForText(page, '\u25BA' + parks()[0]);
    assert.ok(await page.isHidden('#help-key'), 'no H on the list');
    await context.close();
  });

  test("a tap on a park's name brings the pointer there by the arrows' keys and tones; a tap on the pointed name opens it", async () => {
    const {context, page} = await openPhone();
    const names = parks();
    await page.tap('#screen');
    await waitForText(page, '\u25BA' + names[0]);
    // The middle of the name's third letter in the list's 80 x 43 cells.
    const tapName = async (place) => {
      const [row, column] = place <= 42 ? [place - 1, 3] : [place - 43, 42];
      const box = await page.evaluate(() => guidePage.pictureBox);
      await page.touchscreen.tap(box.x + ((column + 0.5) * box.width) / 80, box.y + ((row + 0.5) * 8 * box.height) / 350);
    };
    const tonesAfter = async (count) => {
      await page.waitForFunction((n) => window.toneFrequencies.length >= n, count);
      await new Promise((done) => setTimeout(done, 200));
      // As places: each tone is 37 Hz a place, its half periods whole frames.
      return page.evaluate(() => window.toneFrequencies.splice(0).map((hertz) => Math.round(hertz / 37)));
    };
    await tapName(5);
    await waitForText(page, '\u25BA' + names[4]);
    assert.deepEqual(await tonesAfter(4), [2, 3, 4, 5], 'Down four times');
    await tapName(49);  // the right column, two rows further down
    await waitForText(page, '\u25BA' + names[48]);
    assert.deepEqual(await tonesAfter(3), [47, 48, 49], 'Right, then Down twice');
    await tapName(45);
    await waitForText(page, '\u25BA' + names[44]);
    assert.deepEqual(await tonesAfter(4), [48, 47, 46, 45], 'Up four times');
    await tapName(45);
    const details = await waitForText(page, 'Press <M> for a map');
    assert.equal(details.split('\n')[0].trim(), names[44]);
    await context.close();
  });

  test('on slow 3G the first visit shows the guide\'s name and a progress line within 1 s of the page arriving, its count of bytes growing, then the guide', async () => {
    const context = await browser.newContext({viewport: kUpright, isMobile: true, hasTouch: true, deviceScaleFactor: 3});
    const page = await context.newPage();
    // Chromium's "Slow 3G": 2 s a round trip, 400 kbit/s down.
    const session = await context.newCDPSession(page);
    await session.send('Network.enable');
    await session.send('Network.emulateNetworkConditions',
                       {offline: false, latency: 2000, downloadThroughput: 50000, uploadThroughput: 50000});
    await page.addInitScript(() => {
      // Every text of the progress line, as it changes.
      window.progressLines = [];
      new MutationObserver(() => {
        const line = document.getElementById('loading-line'), bar = document.querySelector('#loading progress');
        // The page comes in pieces on a slow network: the name may be
        // painted before the progress line has arrived. The frame that
        // first holds both.
        if (line && bar && document.querySelector('#loading h1') && window.progressShown === undefined) {
          window.progressShown = null;
          requestAnimationFrame(() => { window.progressShown = performance.now(); });
        }
        if (line && window.progressLines.at(-1)?.text !== line.textContent)
          window.progressLines.push({text: line.textContent, valueText: bar.getAttribute('aria-valuetext'), value: bar.value, max: bar.max});
      }).observe(document, {subtree: true, childList: true, characterData: true});
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          if (entry.name !== 'first-contentful-paint') continue;
          const loading = document.getElementById('loading');
          window.firstPaint = {at: entry.startTime, shown: loading && !loading.classList.contains('done') ? loading.innerText : null};
        }
      }).observe({type: 'paint', buffered: true});
    });
    await page.goto(server.url, {waitUntil: 'commit', timeout: 60000});
    await page.waitForFunction(() => window.firstPaint && window.progressShown &&
                               performance.getEntriesByType('navigation')[0]?.responseEnd > 0, null, {timeout: 60000});
    const [paint, shown, arrived] = await page.evaluate(
      () => [window.firstPaint, window.progressShown, performance.getEntriesByType('navigation')[0].responseEnd]);
    assert.ok(paint.shown && paint.shown.includes('Kestovarrien Provincial Parks Guide'), `first painted: ${paint.shown}`);
    assert.ok(paint.at - arrived < 1000, `painted ${(paint.at - arrived).toFixed(0)} ms after the page arrived`);
    assert.ok(shown - arrived < 1000, `the progress line shown ${(shown - arrived).toFixed(0)} ms after the page arrived`);
    await waitForText(page, 'Press H for help', 120000);
    // The count, in the files' own lengths (not as compressed on the wire):
    // it grows as the bytes come, at least to the script's and the
    // program's, which the title needs (the park files may come after it).
    const size = (name) => statSync(join(site, name)).size;
    const total = ['parkguide.js', 'parkguide.wasm', 'KSTVPARK.DAT', 'KSTVMAP.DAT', 'KSTVMAP.PIC']
      .reduce((sum, name) => sum + size(name), 0);
    const kilobytes = (bytes) => Math.round(bytes / 1024);
    const lines = await page.evaluate(() => window.progressLines);
    const counts = lines.map(({text}) => text.match(/^Loading the guide: ([\d,]+) KB of ([\d,]+) KB$/))
      .filter(Boolean).map((m) => [m[1], m[2]].map((n) => Number(n.replace(/,/g, ''))));
    assert.ok(counts.length >= 4, `the count shown as it grows: ${JSON.stringify(lines.map((l) => l.text))}`);
    assert.ok(counts.every(([, of]) => of === kilobytes(total)), `of ${kilobytes(total)} KB: ${JSON.stringify(counts)}`);
    assert.ok(counts.every(([got], i) => i === 0 || got >= counts[i - 1][0]) &&
              counts.at(-1)[0] >= kilobytes(size('parkguide.js') + size('parkguide.wasm')) && counts[0][0] < counts.at(-1)[0] / 2,
              `never less, from little to the program's: ${JSON.stringify(counts)}`);
    const last = lines.filter(({text}) => text.startsWith('Loading the guide: ')).at(-1);
    assert.equal(`Loading the guide: ${last.valueText}`, last.text, 'the progress bar tells the same count');
    assert.ok(last.value <= last.max && last.max === total, `the bar's value and maximum: ${last.value}, ${last.max}`);
    assert.equal(await page.getAttribute('#loading progress', 'aria-label'), 'Loading the guide');
    assert.ok(await page.isHidden('#loading progress'), 'the loading screen gives way to the guide');
    assert.ok(await page.evaluate(() => document.getElementById('loading').getBoundingClientRect().width <= 1),
              'the name is left for screen readers alone');
    await context.close();
  });
});
