// The page as assistive software meets it, in the system's chromium: the
// guide's element has the keyboard and is an application from the load,
// the end is announced as new text, a modifier or lock key alone does not
// start the guide again, and the screen's text can be shown for reading.
import assert from 'node:assert/strict';
import {dirname, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {launch, serve, waitForText} from './guide_page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.KPG_WEB_SITE || resolve(here, '../../build-web/site');

// Every text the status region was given, from before the page's script ran.
function recordStatus() {
  window.statusTexts = [];
  window.statusHidden = [];
  document.addEventListener('DOMContentLoaded', () => {
    const status = document.getElementById('ended');
    new MutationObserver(() => {
      window.statusTexts.push(status.textContent);
      window.statusHidden.push(status.hidden);
    }).observe(status, {childList: true, characterData: true, subtree: true, attributes: true});
  });
}

async function accessibilityTree(page) {
  const session = await page.context().newCDPSession(page);
  const {nodes} = await session.send('Accessibility.getFullAXTree');
  await session.detach();
  return nodes;
}

const property = (node, name) => node.properties?.find((p) => p.name === name)?.value?.value;

describe('the guide page with assistive software', () => {
  let browser, server;
  before(async () => {
    browser = await launch();
    server = await serve(site);
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  async function open() {
    const page = await browser.newPage({viewport: {width: 1280, height: 800}});
    await page.addInitScript(recordStatus);
    await page.goto(server.url);
    await waitForText(page, 'Press H for help');
    return page;
  }

  test('at load the focus is on the guide, an application with a name, and the keys reach it', async () => {
    const page = await open();
    const focused = await page.evaluate(() => ({
      id: document.activeElement.id, role: document.activeElement.getAttribute('role'),
      label: document.activeElement.getAttribute('aria-label')}));
    assert.deepEqual(focused, {id: 'guide', role: 'application', label: 'Kestovarrien Provincial Parks Guide'});
    // As the accessibility tree gives it to a screen reader.
    const application = (await accessibilityTree(page)).filter((node) => node.role?.value === 'application');
    assert.equal(application.length, 1);
    assert.equal(application[0].name?.value, 'Kestovarrien Provincial Parks Guide');
    assert.equal(property(application[0], 'focused'), true);
    // With something to read inside: an application with only a name is
    // taken for a button, and the screen reader stays in browse mode.
    const nodes = await accessibilityTree(page);
    const inside = (node) => node.parentId && (node.parentId === application[0].nodeId ||
                                               inside(nodes.find((n) => n.nodeId === node.parentId)));
    assert.ok(nodes.some((node) => node.role?.value === 'region' && node.name?.value === "The guide's screen" && inside(node)),
              "the screen's text is inside the application");
    // No click first: the keyboard's keys are the guide's.
    await page.keyboard.press('x');
    await waitForText(page, '\u25BA');
    await page.close();
  });

  test('the end is new text in a status that was there before, and only a real key starts again', async () => {
    const page = await open();
    const statusBefore = (await accessibilityTree(page)).filter((node) => node.role?.value === 'status');
    assert.equal(statusBefore.length, 1, 'the status is in the tree before the end');
    await page.keyboard.press('x');
    await waitForText(page, '\u25BA');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.statusTexts.at(-1)?.startsWith('The guide has ended.'));
    const {texts, hidden} = await page.evaluate(() => ({texts: window.statusTexts, hidden: window.statusHidden}));
    assert.deepEqual(texts, ['The guide has ended. Press any key to start it again.']);
    assert.ok(hidden.every((h) => h === false), 'never hidden, only given its text');
    const status = (await accessibilityTree(page)).find((node) => node.role?.value === 'status');
    assert.equal(property(status, 'live'), 'polite');

    // The page starts the guide again in the key's own event, so the
    // notice would be gone by the time the press has been dispatched.
    for (const key of ['Shift', 'Control', 'Alt', 'CapsLock', 'NumLock']) await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => document.getElementById('ended').textContent),
                 'The guide has ended. Press any key to start it again.', 'a modifier or lock key alone restarted it');
    await page.keyboard.press('x');
    await waitForText(page, 'Press H for help');
    assert.equal(await page.evaluate(() => document.getElementById('ended').textContent), '');
    await page.close();
  });

  test("the screen's text is shown on request, selectable, at the reader's font size", async () => {
    const page = await open();
    const box = () => page.evaluate(() => document.getElementById('screen-text').getBoundingClientRect().height);
    assert.ok((await box()) <= 1, 'hidden until asked for');
    await page.click('#show-text');
    const shown = await page.evaluate(() => {
      const text = document.getElementById('screen-text');
      const style = getComputedStyle(text);
      return {height: text.getBoundingClientRect().height, size: style.fontSize, select: style.userSelect,
              root: getComputedStyle(document.documentElement).fontSize, text: text.textContent,
              pressed: document.getElementById('show-text').getAttribute('aria-pressed')};
    });
    assert.ok(shown.height > 100, `shown: ${shown.height} px high`);
    assert.equal(shown.size, shown.root);
    assert.notEqual(shown.select, 'none');
    assert.match(shown.text, /Kestovarrien Provincial Parks Guide/);
    assert.equal(shown.pressed, 'true');
    // Keys still go to the guide, and the text follows the screen.
    await page.keyboard.press('x');
    await waitForText(page, '\u25BA');
    await page.click('#show-text');
    assert.ok((await box()) <= 1);
    await page.close();
  });
});
