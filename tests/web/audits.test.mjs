// The page as the audits see it, served by the server of ./run --web (so
// compressed, with its cache headers): Lighthouse (pinned, in chromium)
// for a phone and for a desktop, performance at least 90 and the other
// categories whole; axe-core on the guide's screens, no violation of the
// WCAG 2.1 A and AA rules nor of its best practices.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import {dirname, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';

import {launch, serveWeb, waitForText} from './guide_page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.KPG_WEB_SITE || resolve(here, '../../build-web/site');
const axeSource = createRequire(import.meta.url).resolve('axe-core/axe.min.js');


describe('the page audited', () => {
  let server;
  before(async () => { server = await serveWeb(site); });
  after(() => server?.stop());

  test('Lighthouse for a phone and a desktop: performance at least 90, accessibility, best practices and SEO 100', async () => {
    const chromePath = execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
    const chrome = await chromeLauncher.launch({chromePath, chromeFlags: ['--headless=new', '--disable-gpu',
                                                                          ...(process.getuid() === 0 ? ['--no-sandbox'] : [])]});
    try {
      for (const [form, config] of [['phone', undefined], ['desktop', desktopConfig]]) {
        const {lhr} = await lighthouse(server.url, {port: chrome.port, output: 'json', logLevel: 'error'}, config);
        const scores = Object.fromEntries(Object.entries(lhr.categories).map(([id, category]) => [id, category.score]));
        const failing = Object.values(lhr.categories).flatMap((category) => category.auditRefs
          .filter((ref) => ref.weight > 0 && lhr.audits[ref.id].score !== null && lhr.audits[ref.id].score < 1)
          .map((ref) => `${ref.id} ${lhr.audits[ref.id].score} ${lhr.audits[ref.id].displayValue || ''}`));
        const told = `${form}: ${JSON.stringify(scores)}; short of 1: ${failing.join(', ') || 'none'}`;
        assert.ok(scores.performance >= 0.9, told);
        for (const category of ['accessibility', 'best-practices', 'seo']) assert.equal(scores[category], 1, told);
        assert.ok(!lhr.runWarnings.some((warning) => /NO_LCP|NO_FCP/.test(warning)), `${form}: ${lhr.runWarnings}`);
      }
    } finally {
      await chrome.kill();
    }
  });

  test('axe-core on the title, the list, a park, its map, the search and the end: no violation, no best-practice failure', async () => {
    const browser = await launch();
    try {
      for (const viewport of [{width: 1280, height: 800}, {width: 390, height: 844, isMobile: true}]) {
        const context = await browser.newContext({viewport: {width: viewport.width, height: viewport.height},
                                                  isMobile: !!viewport.isMobile, hasTouch: !!viewport.isMobile});
        const page = await context.newPage();
        await page.goto(server.url);
        await waitForText(page, 'Press H for help');
        const audit = async (screen) => {
          if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({path: axeSource});
          const {violations} = await page.evaluate(() => window.axe.run(document, {
            runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice']}}));
          assert.deepEqual(violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`), [],
                           `${screen} at ${viewport.width} px`);
        };
        await audit('the title');
        await page.keyboard.press('x');
        await waitForText(page, '\u25BAAldrevane Gorge');
        await audit('the list');
        await page.keyboard.press('Enter');
        await waitForText(page, 'Press <M> for a map');
        await audit('a park');
        await page.keyboard.press('m');
        await page.waitForFunction(() => guidePage.picture()?.width === 320);
        await audit('the map');
        await page.keyboard.press('x');
        await waitForText(page, '\u25BAAldrevane Gorge');
        await page.keyboard.press('KeyS');
        await waitForText(page, 'Enter search criteria:');
        await audit('the search');
        await page.reload();
        await waitForText(page, 'Press H for help');
        await page.keyboard.press('x');
        await waitForText(page, '\u25BAAldrevane Gorge');
        await page.keyboard.press('Escape');
        await page.waitForSelector('#ended', {state: 'visible'});
        await audit('the end');
        await context.close();
      }
    } finally {
      await browser.close();
    }
  });
});
