// The guide's web page in a real browser (the system's chromium, headless):
// what the canvas shows, the keys, the map, the search, the end, a missing
// park file, the tones and the screen-reader text.
import assert from 'node:assert/strict';
import {copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {launch, serve, waitForText} from './guide_page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.KPG_WEB_SITE || resolve(here, '../../build-web/site');

// --- What the page should show, from the build's own inputs ---------------

// The glyphs the page was built with: the console fonts as converted for it.
function bundledGlyphs(name) {
  const source = readFileSync(resolve(site, '../bundled_glyphs.cc'), 'utf8');
  const body = source.slice(source.indexOf(name)).split('{')[1].split('}')[0];
  return body.split(',').map((s) => s.trim()).filter((s) => s !== '').map(Number);
}
const glyphs16 = bundledGlyphs('kGlyphs16');
const glyphs8 = bundledGlyphs('kGlyphs8');

// The parks of the bundled file: name, services and map place.
function parks() {
  const lines = readFileSync(join(site, 'KSTVPARK.DAT'), 'latin1').split(/\r?\n/);
  const list = [];
  for (let i = 0; lines[i] !== '{{END}}'; i += 3) {
    const [x, y] = lines[i + 2].split(',').map(Number);
    list.push({name: lines[i].replace(/^"(.*)"$/, '$1'), services: Number(lines[i + 1].split(',')[1]), x, y});
  }
  return list;
}

// A tone's length as the console computes it from clock ticks, in seconds.
function toneSeconds(ticks) {
  const rounded = Math.round(ticks * 22);
  const halfEven = Math.abs(ticks * 22 - Math.trunc(ticks * 22)) === 0.5 && rounded % 2 ? rounded - 1 : rounded;
  const units = Math.min(Math.min(halfEven, 65535) + Math.floor(Math.min(halfEven, 65535) / 2), 65535);
  return Math.floor((units * 2048000000) / 1193182) / 1e6;
}

// --- Reading the page --------------------------------------------------------

// The picture a dot a pixel, as the page keeps it to show enlarged.
async function canvasPixels(page) {
  return page.evaluate(() => {
    const canvas = guidePage.picture();
    const data = canvas.data;
    let packed = '';
    for (let i = 0; i < data.length; i += 4) packed += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return {width: canvas.width, height: canvas.height, rgb: packed};
  });
}

function pixel(picture, x, y) {
  const at = (y * picture.width + x) * 3;
  return (picture.rgb.charCodeAt(at) << 16) | (picture.rgb.charCodeAt(at + 1) << 8) | picture.rgb.charCodeAt(at + 2);
}

// The text screen's geometry from the canvas's size (25 rows of 9 x 16
// cells, or 43 rows of 8 x 8).
function geometry(picture) {
  return picture.width === 720 ? {dot: 9, height: 16, glyphs: glyphs16} : {dot: 8, height: 8, glyphs: glyphs8};
}

// The rows of glyph dots a cell shows (bit 7 the leftmost), with the cell's
// background taken from its ninth dot (or its last, in 8-dot cells).
function cellBits(picture, row, column) {
  const g = geometry(picture);
  const x0 = column * g.dot, y0 = row * g.height;
  const background = pixel(picture, x0 + g.dot - 1, y0);
  const bits = [];
  for (let y = 0; y < g.height; ++y) {
    let b = 0;
    for (let x = 0; x < 8; ++x) if (pixel(picture, x0 + x, y0 + y) !== background) b |= 0x80 >> x;
    bits.push(b);
  }
  return bits;
}

// The canvas read back as text: each cell matched against the glyphs of
// the printable characters and the list's pointer; a cell the cursor
// crosses is matched without its full rows.
function canvasText(picture) {
  const g = geometry(picture);
  const known = new Map();
  const codes = [16, ...Array.from({length: 95}, (_, i) => 32 + i)];
  for (const code of codes) known.set(g.glyphs.slice(code * g.height, (code + 1) * g.height).join(','), code);
  const rows = [];
  for (let row = 0; row < picture.height / g.height - (picture.height % g.height ? 1 : 0); ++row) {
    let line = '';
    for (let column = 0; column < picture.width / g.dot; ++column) {
      const bits = cellBits(picture, row, column);
      let code = known.get(bits.join(','));
      if (code === undefined) code = known.get(bits.map((b) => (b === 0xff ? 0 : b)).join(','));
      line += code === undefined ? '?' : code === 16 ? '\u25BA' : String.fromCharCode(code);
    }
    rows.push(line.trimEnd());
  }
  while (rows.length && rows[rows.length - 1] === '') rows.pop();
  return rows.join('\n');
}

const screenText = (page) => page.evaluate(() => document.getElementById('screen-text').textContent);
const pointedText = (page) => page.evaluate(() => document.getElementById('pointed').textContent);

// --- The tests ---------------------------------------------------------------

// Records every tone the page schedules: the buffer's samples, where it
// starts on the audio clock (and how far into the buffer), and the two
// clocks when it was scheduled; and when the page got every key (the
// browser's own queueing before that is not the page's to shorten).
function recordTones() {
  window.announced = [];
  document.addEventListener('DOMContentLoaded', () => {
    const live = document.getElementById('pointed');
    new MutationObserver(() => live.textContent && window.announced.push(live.textContent))
      .observe(live, {childList: true, characterData: true, subtree: true});
  });
  window.recordedTones = [];
  window.keyTimes = [];
  window.audioContexts = [];
  window.addEventListener('keydown', () => window.keyTimes.push(performance.now()), true);
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...options) {
      super(...options);
      window.audioContexts.push(this);
    }
    createBufferSource() {
      const source = super.createBufferSource();
      const start = source.start.bind(source);
      source.start = (when = 0, offset = 0) => {
        window.recordedTones.push({when, offset, rate: this.sampleRate, samples: Array.from(source.buffer.getChannelData(0)),
                                   scheduledAt: performance.now(), audioNow: this.currentTime});
        window.onToneScheduled?.();
        start(when, offset);
      };
      return source;
    }
  };
}

// A recorded tone as its frames: where it was placed, how long it is, its
// levels and its frequency from the lengths of its whole half periods.
function toneFrames(record) {
  const runs = [];
  for (const sample of record.samples) {
    if (runs.length && runs[runs.length - 1].level === sample) ++runs[runs.length - 1].length;
    else runs.push({level: sample, length: 1});
  }
  const whole = runs.slice(1, -1);
  const half = whole.reduce((sum, run) => sum + run.length, 0) / whole.length;
  return {
    start: Math.round((record.when - record.offset) * record.rate),
    frames: record.samples.length,
    levels: [...new Set(record.samples)].sort(),
    frequency: record.rate / (2 * half),
    runs,
    // When the tone is heard, on the page's clock, from the two clocks read
    // as it was scheduled.
    heardAt: record.scheduledAt + (Math.max(record.when, record.audioNow) - record.audioNow) * 1000,
  };
}

describe('the guide in a web page', () => {
  let browser, server, missingServer, missingFolder;

  before(async () => {
    browser = await launch();
    server = await serve(site);
    missingFolder = mkdtempSync(join(tmpdir(), 'guide-page-'));
    for (const name of readdirSync(site).filter((name) => name !== 'KSTVPARK.DAT'))
      symlinkSync(join(site, name), join(missingFolder, name));
    missingServer = await serve(missingFolder);
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    await missingServer?.close();
    rmSync(missingFolder, {recursive: true, force: true});
  });

  async function openGuide(url = server.url, viewport = {width: 1440, height: 1080}) {
    const page = await browser.newPage({viewport});
    await page.addInitScript(recordTones);
    const errors = [];
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(url);
    return {page, errors};
  }

  async function openList() {
    const opened = await openGuide();
    await waitForText(opened.page, 'Press H for help');
    await opened.page.keyboard.press('x');
    await waitForText(opened.page, '\u25BAAldrevane Gorge');
    return opened;
  }

  test('the title is drawn with the console font, dot for dot, at whole pixels a dot and a line', async () => {
    const {page} = await openGuide();
    const text = await waitForText(page, 'Press H for help');
    const picture = await canvasPixels(page);
    assert.equal(`${picture.width}x${picture.height}`, '720x400');
    const rows = text.split('\n');
    for (const wanted of ['Kestovarrien Provincial Parks Guide', 'Press H for help']) {
      const row = rows.findIndex((line) => line.includes(wanted));
      const first = rows[row].indexOf(wanted);
      let foreground = null;
      for (let i = 0; i < wanted.length; ++i) {
        const code = wanted.charCodeAt(i);
        const x0 = (first + i) * 9, y0 = row * 16;
        for (let y = 0; y < 16; ++y) {
          const bits = glyphs16[code * 16 + y];
          for (let x = 0; x < 9; ++x) {
            const colour = pixel(picture, x0 + x, y0 + y);
            const set = x < 8 && (bits & (0x80 >> x)) !== 0;
            if (set) foreground ??= colour;
            assert.equal(colour, set ? foreground : 0x000000, `'${wanted[i]}' dot ${x},${y}`);
          }
        }
      }
      assert.ok(foreground !== null && foreground !== 0, 'the text has a colour');
    }
    const shown = await page.evaluate(() => {
      const style = getComputedStyle(document.getElementById('screen'));
      return {width: style.width, height: style.height, left: style.left, top: style.top, rendering: style.imageRendering};
    });
    // Two pixels a dot; 2.7 rows a line would be nearest 4:3, but three do not fit.
    assert.deepEqual(shown, {width: '1440px', height: '800px', left: '0px', top: '140px', rendering: 'pixelated'});
    await page.setViewportSize({width: 1000, height: 700});
    await page.waitForFunction(() => document.getElementById('screen').style.width === '720px');
    assert.deepEqual(await page.evaluate(() => {
      const style = document.getElementById('screen').style;
      return [style.width, style.height, style.left, style.top];
    }), ['720px', '400px', '140px', '150px']);
    await page.close();
  });

  test("the cursor blinks on its own, and the list's pointer is in its bright blue", async () => {
    const {page} = await openGuide();
    await waitForText(page, 'Press H for help');
    const checksum = () => {
      const data = guidePage.picture().data;
      let sum = 0;
      for (let i = 0; i < data.length; i += 4) sum = (sum * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) % 1000000007;
      return sum;
    };
    const first = await page.evaluate(checksum);
    await page.waitForFunction(`(${checksum})() !== ${first}`);
    await page.waitForFunction(`(${checksum})() === ${first}`);
    await page.keyboard.press('x');
    await waitForText(page, '\u25BAAldrevane Gorge');
    const picture = await canvasPixels(page);
    const colours = new Set();
    for (let y = 0; y < 8; ++y) for (let x = 0; x < 8; ++x) colours.add(pixel(picture, x, y));
    assert.deepEqual([...colours].sort(), [0x000000, 0x5555ff]);
    await page.close();
  });

  test('the screen-reader text is the text the canvas shows, and the pointed row is announced', async () => {
    const {page} = await openGuide();
    await waitForText(page, 'Press H for help');
    assert.equal(canvasText(await canvasPixels(page)), await screenText(page));
    await page.keyboard.press('x');
    await waitForText(page, '\u25BAAldrevane Gorge');
    await page.keyboard.press('ArrowDown');
    await waitForText(page, '\u25BAAmbrevel Forest');
    const picture = await canvasPixels(page);
    assert.equal(`${picture.width}x${picture.height}`, '640x350');
    assert.equal(canvasText(picture), await screenText(page));
    assert.equal(await pointedText(page), 'Ambrevel Forest');
    assert.equal(await page.getAttribute('#pointed', 'aria-live'), 'polite');
    await page.close();
  });

  test('a key reaches the list, Down moves the pointer, Enter opens the park, M its map, a key the list again', async () => {
    const {page, errors} = await openList();
    const list = parks();
    await page.keyboard.press('ArrowDown');
    let text = await waitForText(page, '\u25BA' + list[1].name);
    assert.ok(text.split('\n')[0].startsWith(' ' + list[0].name), 'the first park lost its pointer');
    await page.keyboard.press('Enter');
    text = await waitForText(page, 'Press <M> for a map');
    assert.equal(text.split('\n')[0].trim(), list[1].name);
    await page.keyboard.press('m');
    await page.waitForFunction(() => guidePage.picture()?.width === 320);
    // The dot is drawn last, after the picture; the key wait follows it.
    await page.waitForFunction(([x, y]) => {
      const picture = guidePage.picture(), at = (y * picture.width + x) * 4;
      return picture.data[at] === 255 && picture.data[at + 1] === 0 && picture.data[at + 2] === 0;
    }, [list[1].x + 2, list[1].y + 2]);
    const map = await canvasPixels(page);
    const [cx, cy] = [list[1].x + 2, list[1].y + 2];
    for (const [dx, dy] of [[0, 0], [-1, 0], [1, 0], [0, -1], [0, 1], [-2, 0], [2, 0]])
      assert.equal(pixel(map, cx + dx, cy + dy), 0xff0000, `dot at ${dx},${dy}`);
    assert.notEqual(pixel(map, cx + 5, cy), 0xff0000, 'the dot is small');
    // Four pixels a dot across, five a line down (4.8 rounded).
    assert.deepEqual(await page.evaluate(() => {
      const style = document.getElementById('screen').style;
      return [style.width, style.height, style.left, style.top];
    }), ['1280px', '1000px', '80px', '40px']);
    await page.keyboard.press('x');
    await waitForText(page, '\u25BA' + list[0].name);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('S alone, a criteria and Enter list the parks that offer every service asked for', async () => {
    const {page} = await openList();
    const criteria = 1024 + 512;
    const wanted = parks().filter((park) => (park.services & criteria) === criteria).map((park) => park.name);
    assert.ok(wanted.length > 0 && wanted.length < 20, 'the criteria picks a short list');
    await page.keyboard.press('KeyS');
    await waitForText(page, 'Enter search criteria:');
    await page.keyboard.type(String(criteria));
    await waitForText(page, `Enter search criteria: ${criteria}`);
    await page.keyboard.press('Enter');
    await waitForText(page, 'Press any key.');
    const shown = (await screenText(page)).split('\n').filter((line) => line !== '');
    // The prompt is written over what is left of the last park's name.
    assert.deepEqual(shown.slice(0, -1), wanted);
    assert.ok(shown[shown.length - 1].startsWith('Press any key.'));
    await page.close();
  });

  test('the tones of Down and of an unhandled key: square waves of their length, one joined to the other', async () => {
    const {page} = await openList();  // the title's key lets the page play sound
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => window.recordedTones.length >= 1);
    // Shift+S is not the search: the list answers with its error beep and
    // then the place's tone. The page is held busy for 100 ms while the
    // beep sounds, so the guide wakes late for the end it waits for.
    await page.evaluate(() => {
      window.onToneScheduled = () => {
        window.onToneScheduled = null;
        setTimeout(() => {
          const from = performance.now();
          while (performance.now() - from < 100) {}
        }, 60);
      };
    });
    await page.keyboard.press('Shift+KeyS');
    await page.waitForFunction(() => window.recordedTones.length >= 3);
    const records = await page.evaluate(() => window.recordedTones);
    const tones = records.map(toneFrames);
    const rate = records[0].rate;
    const place = toneSeconds(0.75), beep = toneSeconds(2);
    const expected = [{frequency: 74, length: place}, {frequency: 400, length: beep}, {frequency: 74, length: place}];
    tones.forEach((tone, i) => {
      assert.equal(tone.levels.length, 2, `tone ${i} is a square wave`);
      assert.equal(tone.levels[0], -tone.levels[1]);
      assert.ok(Math.abs(tone.frequency / expected[i].frequency - 1) < 0.01, `tone ${i} at ${tone.frequency} Hz`);
      assert.equal(tone.frames, Math.round(expected[i].length * rate), `tone ${i} lasts ${tone.frames} frames`);
    });
    assert.ok(records[2].scheduledAt - records[1].scheduledAt > beep * 1000 + 40, 'the guide woke late for the join');
    assert.equal(tones[2].start, tones[1].start + tones[1].frames, 'the place tone starts on the frame after the beep');
    // The beep finishes the half period it is in across the join, and the
    // tone goes on with the other half.
    const beepHalf = rate / 800;
    const across = tones[1].runs.at(-1).length + (tones[2].runs[0].level === tones[1].runs.at(-1).level ? tones[2].runs[0].length : 0);
    assert.ok(Math.abs(across - beepHalf) <= 1, `the half period across the join lasts ${across} frames`);
    assert.ok(tones[1].start >= tones[0].start + tones[0].frames, 'the second key came after the first tone');
    assert.ok(!(await screenText(page)).includes('search criteria'));
    await page.close();
  });

  // The delay from the last key to its tone's start, in ms, after
  // `silence` ms without a key; `prepare` runs in the page first.
  async function keyToTone(silence, prepare = () => {}, waitFor = null) {
    const {page} = await openList();
    await page.evaluate(prepare);
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => window.recordedTones.length === 1);
    if (waitFor) await page.waitForFunction(waitFor);
    await new Promise((done) => setTimeout(done, silence));
    const state = await page.evaluate(() => window.audioContexts[0].state);
    const before = await page.evaluate(() => window.recordedTones.length);
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction((n) => window.recordedTones.length > n, before);
    const [key, tones] = await page.evaluate(() => [window.keyTimes.at(-1), window.recordedTones]);
    await page.close();
    return {state, delay: toneFrames(tones.at(-1)).heardAt - key, tones: tones.length - before};
  }

  test('after 2, 5 and 30 s of silence a key is heard within 60 ms, the audio kept running; once it rested and was suspended, too', async () => {
    const rested = () => window.audioContexts[0].state === 'suspended';
    const runs = await Promise.all([
      ...[2000, 5000, 30000].map((silence) => keyToTone(silence)),
      keyToTone(2000, () => { guidePage.audioRest = 0.5; }, rested),
    ]);
    for (const [i, {state, delay}] of runs.entries()) {
      const name = ['after 2 s', 'after 5 s', 'after 30 s', 'suspended, after 2 s'][i];
      assert.equal(state, i < 3 ? 'running' : 'suspended', `${name}: the audio was ${state}`);
      assert.ok(delay >= 0 && delay < 60, `${name}: ${delay.toFixed(1)} ms`);
    }
  });

  test('a resume of the audio that never completes is asked again at the next key, which is heard', async () => {
    const hangOnce = () => {
      guidePage.audioRest = 0.3;
      const resume = AudioContext.prototype.resume;
      let hung = false;
      window.resumes = 0;
      AudioContext.prototype.resume = function () {
        ++window.resumes;
        if (hung) return resume.call(this);
        hung = true;
        return new Promise(() => {});
      };
    };
    const {page} = await openList();
    await page.evaluate(hangOnce);
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => window.recordedTones.length === 1);
    await page.waitForFunction(() => window.audioContexts[0].state === 'suspended');
    await page.keyboard.press('ArrowDown');  // its resume hangs: no tone
    await waitForText(page, '\u25BA' + parks()[2].name);
    await new Promise((done) => setTimeout(done, 300));
    assert.equal(await page.evaluate(() => window.recordedTones.length), 1, 'no tone while the resume hangs');
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => window.recordedTones.length === 2);
    const [key, tones, resumes] = await page.evaluate(() => [window.keyTimes.at(-1), window.recordedTones, window.resumes]);
    assert.ok(resumes >= 2, `resumes asked: ${resumes}`);
    const delay = toneFrames(tones[1]).heardAt - key;
    assert.ok(delay >= 0 && delay < 60, `the next key's tone ${delay.toFixed(1)} ms after it`);
    // The hung key's tone, long over, is not played late.
    await new Promise((done) => setTimeout(done, 200));
    assert.equal(await page.evaluate(() => window.recordedTones.length), 2);
    await page.close();
  });

  test('Esc ends the guide; the page says so and a key starts it again inside the page', async () => {
    const {page, errors} = await openList();
    await page.evaluate(() => { window.notReloaded = true; });
    await page.keyboard.press('Escape');
    await page.waitForSelector('#ended', {state: 'visible'});
    assert.equal(await page.evaluate(() => guidePage.status), 0);
    assert.match(await page.textContent('#ended'), /^The guide has ended\. Press any key/);
    await page.keyboard.press('x');
    await page.waitForSelector('#ended', {state: 'hidden'});
    await waitForText(page, 'Press H for help');
    await page.keyboard.press('x');
    await waitForText(page, '\u25BAAldrevane Gorge');
    assert.equal(await page.evaluate(() => window.notReloaded), true);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // Screen, page size in CSS pixels, device pixels a CSS pixel, and the
  // device pixels a dot takes across and a line down (in eighths where one
  // does not fit: the shown size rounded down).
  const kSizes = [
    ['list', 1280, 800, 1, 2, 2],
    ['list', 1000, 450, 1, 1, 1],
    ['list', 700, 479, 1, 1, 1],
    ['list', 639, 800, 1, 7 / 8, 10 / 8],
    ['list', 1280, 800, 1.5, 2, 3],  // the same page zoomed to 150 %
    ['map', 321, 201, 1, 1, 1],
    ['map', 1000, 450, 1, 2, 2],
    ['title', 1000, 450, 1, 1, 1],
    ['title', 700, 479, 1, 1, 1],  // under 720 the 25 rows take 8-dot cells, 640 dots: whole
  ];
  test('at every page size each dot covers the same whole number of device pixels, inside the page', async () => {
    await Promise.all(kSizes.map(async ([screen, width, height, scale, across, down]) => {
      const name = `${screen} at ${width} x ${height}, ${scale} device pixels a pixel`;
      const context = await browser.newContext({viewport: {width, height}, deviceScaleFactor: scale});
      const page = await context.newPage();
      await page.goto(server.url);
      await waitForText(page, 'Press H for help');
      if (screen !== 'title') {
        await page.keyboard.press('x');
        await waitForText(page, '\u25BAAldrevane Gorge');
      }
      if (screen === 'map') {
        await page.keyboard.press('Enter');
        await waitForText(page, 'Press <M> for a map');
        await page.keyboard.press('m');
        await page.waitForFunction(() => guidePage.picture()?.width === 320);
      }
      const shown = await page.evaluate(() => {
        const canvas = guidePage.picture();
        const box = guidePage.pictureBox, ratio = devicePixelRatio;
        return {dots: canvas.width, lines: canvas.height, left: box.x * ratio, top: box.y * ratio,
                width: box.width * ratio, height: box.height * ratio,
                pageWidth: innerWidth * ratio, pageHeight: innerHeight * ratio};
      });
      await context.close();
      assert.ok(shown.left >= 0 && shown.top >= 0 && shown.left + shown.width <= shown.pageWidth &&
                shown.top + shown.height <= shown.pageHeight, `${name}: inside the page ${JSON.stringify(shown)}`);
      // Layout keeps positions in 64ths of a CSS pixel and paints them at
      // the nearest device pixel.
      const whole = (value) => Math.round(value);
      for (const [what, value] of Object.entries(shown))
        assert.ok(Math.abs(value - whole(value)) <= scale / 64, `${name}: ${what} at a whole device pixel (${value})`);
      assert.deepEqual([whole(shown.width), whole(shown.height)], [Math.floor(across * shown.dots), Math.floor(down * shown.lines)],
                       name);
    }));
  });

  // The table of shown areas the window passes too, for the pictures the
  // page shows at each size: the title (in 8-dot cells under 720 pixels),
  // the list and the map, at one device pixel a CSS pixel.
  const kScreens = {'720x400': 'title', '640x400': 'title', '640x350': 'list', '320x200': 'map'};
  const kSharedAreas = readFileSync(resolve(here, '../pixels/shown_areas.txt'), 'utf8').split('\n')
      .map((line) => line.split('#')[0].replace(':', ' ').trim()).filter((row) => row !== '')
      .map((row) => row.split(/\s+/).map(Number))
      .filter(([dots, lines, width, height]) => kScreens[`${dots}x${lines}`] && width >= 320 && height >= 200 &&
              width <= 2560 && height <= 1600 && (lines !== 400 || (dots === 720) === (width >= 720)));
  test('the canvas stands where the table of shown areas the window passes says', async () => {
    assert.ok(kSharedAreas.length >= 20, `${kSharedAreas.length} rows`);
    for (let first = 0; first < kSharedAreas.length; first += 8) {
      await Promise.all(kSharedAreas.slice(first, first + 8).map(async ([dots, lines, width, height, ...area]) => {
        const context = await browser.newContext({viewport: {width, height}});
        const page = await context.newPage();
        await page.goto(server.url);
        await waitForText(page, 'Press H for help');
        const screen = kScreens[`${dots}x${lines}`];
        if (screen !== 'title') {
          await page.keyboard.press('x');
          await waitForText(page, '\u25BAAldrevane Gorge');
        }
        if (screen === 'map') {
          await page.keyboard.press('Enter');
          await waitForText(page, 'Press <M> for a map');
          await page.keyboard.press('m');
        }
        await page.waitForFunction(([d, l]) => {
          const picture = guidePage.picture();
          return picture?.width === d && picture?.height === l;
        }, [dots, lines]);
        const shown = await page.evaluate(() => {
          const box = document.getElementById('screen').getBoundingClientRect();
          return [box.left, box.top, box.width, box.height];
        });
        await context.close();
        assert.deepEqual(shown, area, `${dots} x ${lines} in ${width} x ${height}`);
      }));
    }
  });

  test("the browser's shortcuts stay the browser's; the guide's own keys and those of its number entry are the guide's", async () => {
    const {page} = await openList();
    const send = (code, key, modifiers = {}) => page.evaluate(([code, key, modifiers]) =>
      document.dispatchEvent(new KeyboardEvent('keydown', {code, key, cancelable: true, bubbles: true, ...modifiers})),
    [code, key, modifiers]);
    const ctrl = {ctrlKey: true};
    const browsers = [['Equal', '=', ctrl], ['Minus', '-', ctrl], ['Digit0', '0', ctrl], ['KeyF', 'f', ctrl],
                      ['KeyL', 'l', ctrl], ['KeyR', 'r', ctrl], ['KeyP', 'p', ctrl], ['ArrowLeft', 'ArrowLeft', {altKey: true}],
                      ['KeyA', 'a', {metaKey: true}], ['Tab', 'Tab', {}], ['F5', 'F5', {}]];
    for (const [code, key, modifiers] of browsers)
      assert.equal(await send(code, key, modifiers), true, `${code} ${JSON.stringify(modifiers)} left to the browser`);
    // None of them reached the guide: one Down moves the pointer one park
    // with one tone, and no beep came before it.
    assert.equal(await send('ArrowDown', 'ArrowDown'), false, 'Down is the guide\'s');
    await waitForText(page, '\u25BAAmbrevel Forest');
    await page.waitForFunction(() => window.recordedTones.length >= 1);
    assert.equal((await page.evaluate(() => window.recordedTones)).length, 1);
    // In the number entry Tab and Ctrl+Left are the guide's.
    await page.keyboard.press('KeyS');
    await waitForText(page, 'Enter search criteria:');
    assert.equal(await send('Tab', 'Tab'), false, 'Tab in the entry');
    assert.equal(await send('ArrowLeft', 'ArrowLeft', ctrl), false, 'Ctrl+Left in the entry');
    assert.equal(await send('KeyF', 'f', ctrl), true, 'Ctrl+F in the entry');
    await page.close();
  });

  test('on a phone by touch: the picture inside the screen, the key bar through the list, a park, its map and a search', async () => {
    const context = await browser.newContext({viewport: {width: 390, height: 844}, isMobile: true, hasTouch: true,
                                              deviceScaleFactor: 3});
    const page = await context.newPage();
    await page.addInitScript(recordTones);
    await page.goto(server.url);
    await waitForText(page, 'Press H for help');
    const tapKey = (code) => page.tap(`#keys button[data-code="${code}"]`);
    const fits = () => page.evaluate(() => {
      const box = guidePage.pictureBox;
      const bar = document.getElementById('keys').getBoundingClientRect();
      const canvas = guidePage.picture();
      return box.x >= 0 && box.y >= 0 && box.x + box.width <= innerWidth && box.y + box.height <= bar.top + 0.5 &&
             Math.round(box.width * devicePixelRatio) >= canvas.width && Math.round(box.height * devicePixelRatio) >= canvas.height &&
             document.documentElement.scrollWidth <= innerWidth && innerWidth === 390;
    });
    assert.ok(await page.isVisible('#keys'), 'the key bar is shown on a touch screen');
    assert.ok(await fits(), 'the title inside the screen, above the key bar');
    await page.tap('#screen');  // "any other key"
    await waitForText(page, '\u25BAAldrevane Gorge');
    assert.ok(await fits(), 'the list inside the screen');
    const list = parks();
    await tapKey('ArrowDown');
    await waitForText(page, '\u25BA' + list[1].name);
    await page.waitForFunction(() => window.recordedTones.length >= 1);
    assert.ok(Math.abs(toneFrames((await page.evaluate(() => window.recordedTones))[0]).frequency / 74 - 1) < 0.01,
              "Down's tone is the second park's");
    await tapKey('Enter');
    assert.equal((await waitForText(page, 'Press <M> for a map')).split('\n')[0].trim(), list[1].name);
    await tapKey('KeyM');
    await page.waitForFunction(() => guidePage.picture()?.width === 320);
    assert.ok(await fits(), 'the map inside the screen');
    await page.tap('#screen');
    await waitForText(page, '\u25BA' + list[0].name);
    assert.ok(await page.isHidden('#digits'), 'no digits outside the number entry');
    await tapKey('KeyS');
    await waitForText(page, 'Enter search criteria:');
    await page.waitForSelector('#digits', {state: 'visible'});
    for (const digit of '1536') await tapKey('Digit' + digit);
    await waitForText(page, 'Enter search criteria: 1536');
    await tapKey('Enter');
    await waitForText(page, 'Press any key.');
    const wanted = list.filter((park) => (park.services & 1536) === 1536).map((park) => park.name);
    assert.deepEqual((await screenText(page)).split('\n').filter((line) => line !== '').slice(0, -1), wanted);
    await page.waitForSelector('#digits', {state: 'hidden'});
    // A physical keyboard hides the bar; a touch brings it back.
    await page.keyboard.press('x');
    await page.waitForSelector('#keys', {state: 'hidden'});
    await page.tap('#screen');
    await page.waitForSelector('#keys', {state: 'visible'});
    await context.close();
  });

  test('after one visit the guide opens with no server; a replaced park file is shown once the server is back', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'guide-offline-'));
    for (const name of readdirSync(site)) copyFileSync(join(site, name), join(folder, name));
    let own = await serve(folder);
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(own.url);
      await waitForText(page, 'Press H for help');
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      await own.close();
      await page.reload();
      await waitForText(page, 'Press H for help');
      await page.keyboard.press('x');
      await waitForText(page, '\u25BAAldrevane Gorge');
      const parkFile = join(folder, 'KSTVPARK.DAT');
      writeFileSync(parkFile, readFileSync(parkFile, 'latin1').replace('Aldrevane Gorge', 'Aldrevane Gulch'), 'latin1');
      own = await serve(folder, own.port);
      await page.reload();
      await waitForText(page, 'Press H for help');
      await page.keyboard.press('x');
      await waitForText(page, '\u25BAAldrevane Gulch');
    } finally {
      await context.close();
      await own.close();
      rmSync(folder, {recursive: true, force: true});
    }
  });

  // Every text of the page's accessibility tree, as chromium gives it to
  // screen readers.
  async function accessibleTexts(page) {
    const session = await page.context().newCDPSession(page);
    const {nodes} = await session.send('Accessibility.getFullAXTree');
    await session.detach();
    return nodes.map((node) => node.name?.value || '').filter((name) => name !== '');
  }

  test('a screen reader hears each screen once, in words for what it shows, and reads the screen as shown', async () => {
    const {page} = await openGuide();
    const list = parks();
    await waitForText(page, 'Press H for help');
    const said = () => page.evaluate(() => window.announced);
    const saidLast = (wanted) => page.waitForFunction((w) => window.announced.at(-1)?.startsWith(w), wanted);
    await saidLast('Kestovarrien Provincial Parks Guide');
    await page.keyboard.press('h');
    await saidLast('This program will tell you');
    await page.keyboard.press('x');
    await saidLast(list[0].name);
    await page.keyboard.press('ArrowDown');
    await saidLast(list[1].name);
    await page.keyboard.press('Enter');
    await saidLast(list[1].name + '. ');
    await page.keyboard.press('m');
    await saidLast('Map of the province: ');
    const map = (await said()).at(-1);
    const [x, y] = [list[1].x + 2, list[1].y + 2];
    const where = (y < 66 ? 'north' : y >= 133 ? 'south' : '') + (y < 66 || y >= 133 ? (x < 106 || x >= 213 ? '-' : '') : '') +
                  (x < 106 ? 'west' : x >= 213 ? 'east' : '');
    assert.equal(map, `Map of the province: ${list[1].name} marked in the ${where || 'centre'}.`);
    const texts = await accessibleTexts(page);
    assert.ok(texts.includes(map), 'the map is in the accessibility tree');
    assert.ok(texts.some((text) => text.startsWith(`A picture: the map of the province, a red dot in the ${where || 'centre'}.`)),
              'the screen text says where the dot is');
    await page.keyboard.press('x');
    await saidLast(list[0].name);
    await page.keyboard.press('KeyS');
    await saidLast('1: Campsites');
    await page.keyboard.type('1536');
    await page.keyboard.press('Enter');
    const wanted = list.filter((park) => (park.services & 1536) === 1536).map((park) => park.name);
    await saidLast(`${wanted.length} parks found: `);
    await page.keyboard.press('x');
    await saidLast(list[0].name);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#ended', {state: 'visible'});
    const all = await said();
    assert.equal(all.filter((words) => words.startsWith('Map of the province')).length, 1, 'the map once');
    assert.equal(all.at(-2), `${wanted.length} parks found: ${wanted.join(', ')}. Press any key.`);
    // The parks the search ran through are not read, nor the end twice.
    assert.deepEqual(all.map((words) => words.split(/[.:]/)[0]),
                     ['Kestovarrien Provincial Parks Guide Version 2 By', 'This program will tell you what services are available in each of Kestovarrien\'s 84 provincial parks',
                      list[0].name, list[1].name, list[1].name, 'Map of the province', list[0].name, '1', `${wanted.length} parks found`, list[0].name]);
    const park = all[4];
    assert.match(park, / Press M for a map, or any other key for the list of parks\.$/);
    await page.close();
  });

  test('a fatal report drawn on the map screen is read aloud and is in the screen text', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'guide-no-picture-'));
    for (const name of readdirSync(site).filter((name) => name !== 'KSTVMAP.PIC')) symlinkSync(join(site, name), join(folder, name));
    const own = await serve(folder);
    try {
      const {page} = await openGuide(own.url);
      await waitForText(page, 'Press H for help');
      await page.keyboard.press('x');
      await waitForText(page, '\u25BAAldrevane Gorge');
      await page.keyboard.press('Enter');
      await waitForText(page, 'Press <M> for a map');
      await page.keyboard.press('m');
      const text = await waitForText(page, 'Hit any key to return to system');
      assert.ok(text.startsWith('A picture: the map of the province.\n'), text);
      await page.waitForFunction(() => window.announced.at(-1)?.startsWith('File not found'));
      const words = await page.evaluate(() => window.announced.at(-1));
      assert.match(words, /^File not found in line \d+ of module KSTVPK20 at address [0-9A-F]{4}:[0-9A-F]{4}\. Press any key\.$/);
      assert.ok(text.replace(/\n/g, '').includes(words.replace('. Press any key.', '')), 'the report is in the screen text');
      assert.ok((await accessibleTexts(page)).includes(words));
      await page.close();
    } finally {
      await own.close();
      rmSync(folder, {recursive: true, force: true});
    }
  });

  test('the title shows before the data files are in, and a key pressed on it waits for them rather than failing', async () => {
    const page = await browser.newPage({viewport: {width: 1440, height: 1080}});
    const errors = [];
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    // The data files held back by the network until the test lets them go.
    let release;
    const released = new Promise((r) => { release = r; });
    const asked = [];
    await page.route(/\.(DAT|PIC)$/, async (route) => {
      asked.push(route.request().url());
      await released;
      await route.continue();
    });
    await page.goto(server.url);
    await waitForText(page, 'Press H for help');
    assert.ok(asked.length > 0, 'the files were asked for');
    await page.keyboard.press('x');
    await new Promise((r) => setTimeout(r, 300));
    assert.match(await screenText(page), /Press H for help/, 'the key waits for the files');
    release();
    await waitForText(page, '\u25BAAldrevane Gorge');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a folder without the park file gives the fatal report, and its line goes to the console', async () => {
    const {page, errors} = await openGuide(missingServer.url);
    await waitForText(page, 'Press H for help');
    await page.keyboard.press('x');
    await waitForText(page, 'File not found');
    // The report empties the keyboard before it waits, so a key may have to
    // come again.
    for (let tries = 0; tries < 20 && !(await page.isVisible('#ended')); ++tries) {
      await page.keyboard.press('x');
      await page.waitForSelector('#ended', {state: 'visible', timeout: 500}).catch(() => {});
    }
    assert.ok(await page.isVisible('#ended'));
    assert.equal(await page.evaluate(() => guidePage.status), 1);
    assert.ok(errors.some((line) => /^File not found in line \d+ of module/.test(line)), errors.join('\n'));
    // The notice keeps the report's line after the screen is gone.
    assert.match(await page.textContent('#ended'), /^The guide has ended: File not found in line \d+ of module .*\. Press any key/);
    await page.close();
  });
});
