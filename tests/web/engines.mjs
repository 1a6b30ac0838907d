// The three browser engines, each behind one small interface so that a
// test can take the same steps in all of them: chromium (Debian's, through
// playwright-core), Firefox ESR (Debian's firefox-esr, through
// puppeteer-core over WebDriver BiDi) and WebKitGTK (Debian's
// WebKitWebDriver, spoken to in plain W3C WebDriver, its MiniBrowser on a
// virtual X display of its own). An engine whose programs are missing is
// not started: `start` gives the reason, for the test to skip with; one
// that is there but does not start fails the test.
import {execFileSync, spawn} from 'node:child_process';
import {existsSync, mkdtempSync, rmSync} from 'node:fs';
import {createServer} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {launch} from './guide_page.mjs';

export const kEngines = ['chromium', 'firefox', 'webkit'];

function onPath(program) {
  try {
    return execFileSync('sh', ['-c', `command -v ${program}`], {encoding: 'utf8'}).trim() || null;
  } catch {
    return null;
  }
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A sound server with one silent output, so that an engine which plays
// nothing without a sound device (Firefox) plays its tones into it; null
// where there is no pulseaudio.
export async function startSilentSoundServer() {
  const program = onPath('pulseaudio');
  if (!program) return null;
  const home = mkdtempSync(join(tmpdir(), 'guide-sound-'));
  const socket = join(home, 'native');
  const child = spawn(program, ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no', '-F', '/dev/null',
                                '--load=module-null-sink sink_name=silent',
                                `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`],
                      {env: {...process.env, HOME: home, XDG_RUNTIME_DIR: home}, stdio: 'ignore'});
  for (let i = 0; i < 100 && !existsSync(socket); ++i) await sleep(50);
  if (!existsSync(socket)) {
    child.kill();
    rmSync(home, {recursive: true, force: true});
    return null;
  }
  return {server: `unix:${socket}`, stop: () => { child.kill(); rmSync(home, {recursive: true, force: true}); }};
}

// --- chromium ---------------------------------------------------------------

async function startChromium() {
  if (!onPath('chromium')) return {missing: 'no chromium on PATH (Debian package chromium)'};
  const browser = await launch();
  return {
    version: browser.version(),
    // Each tab in a context of its own: its own workers and caches.
    async newTab() {
      const context = await browser.newContext();
      const page = await context.newPage();
      return {
        goto: (url) => page.goto(url),
        reload: () => page.reload(),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        press: (key) => page.keyboard.press(key),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

// --- Firefox ----------------------------------------------------------------

async function startFirefox(sound) {
  const executablePath = onPath('firefox-esr') || onPath('firefox');
  if (!executablePath) return {missing: 'no firefox-esr on PATH (Debian package firefox-esr)'};
  const {default: puppeteer} = await import('puppeteer-core');
  // A browser a tab, each with a fresh profile: its own workers and caches.
  const browsers = new Set();
  const launchOne = () => puppeteer.launch({browser: 'firefox', executablePath, headless: true,
                                            env: {...process.env, ...(sound ? {PULSE_SERVER: sound.server} : {})}});
  // The version is known once the first browser is started.
  const engine = {
    version: null,
    async newTab() {
      const browser = await launchOne();
      engine.version = (await browser.version()).replace(/^firefox\//, '');
      browsers.add(browser);
      const page = (await browser.pages())[0] || (await browser.newPage());
      return {
        goto: (url) => page.goto(url),
        reload: () => page.reload(),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        press: (key) => page.keyboard.press(key),
        close: async () => { browsers.delete(browser); await browser.close(); },
      };
    },
    close: async () => { for (const browser of browsers) await browser.close(); },
  };
  return engine;
}

// --- WebKitGTK ----------------------------------------------------------------

// W3C WebDriver's names for the keys the tests press.
const kWebDriverKeys = {ArrowDown: '\uE015', ArrowUp: '\uE013', Enter: '\uE007', Escape: '\uE00C'};

async function startWebKit() {
  const driverProgram = onPath('WebKitWebDriver');
  if (!driverProgram) return {missing: 'no WebKitWebDriver on PATH (Debian package webkit2gtk-driver)'};
  const xvfb = onPath('Xvfb');
  if (!xvfb) return {missing: 'no Xvfb for the MiniBrowser to show on (Debian package xvfb)'};
  // A display of our own: -displayfd tells which number was free.
  const display = spawn(xvfb, ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                        {stdio: ['ignore', 'pipe', 'ignore']});
  const number = await new Promise((resolve) => {
    let text = '';
    display.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    display.on('exit', () => resolve(null));
  });
  if (!number) throw new Error('Xvfb did not start');
  const port = await freePort();
  const driver = spawn(driverProgram, [`--port=${port}`], {env: {...process.env, DISPLAY: `:${number}`}, stdio: 'ignore'});
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const response = await fetch(base + path, {method, headers: {'Content-Type': 'application/json'},
                                               body: body === undefined ? undefined : JSON.stringify(body)});
    const {value} = await response.json();
    if (value && value.error) throw new Error(`WebDriver ${path}: ${value.error}: ${value.message}`);
    return value;
  };
  for (let i = 0; i < 100; ++i) {
    try {
      if ((await call('GET', '/status')).ready) break;
    } catch {}
    await sleep(50);
  }
  const sessions = new Set();
  const stop = () => { driver.kill(); display.kill(); };
  // The version is known once the first session is made.
  const engine = {
    version: null,
    async newTab() {
      const {sessionId, capabilities} = await call('POST', '/session',
                                                   {capabilities: {alwaysMatch: {'webkitgtk:browserOptions': {args: ['--automation']}}}});
      engine.version = capabilities.browserVersion;
      sessions.add(sessionId);
      const at = `/session/${sessionId}`;
      return {
        goto: (url) => call('POST', `${at}/url`, {url}),
        reload: () => call('POST', `${at}/refresh`, {}),
        async evaluate(fn, arg) {
          const script = `const done = arguments[arguments.length - 1];
            Promise.resolve((${fn})(arguments[0])).then((v) => done({value: v === undefined ? null : v}),
                                                         (e) => done({error: String(e)}));`;
          const result = await call('POST', `${at}/execute/async`, {script, args: [arg === undefined ? null : arg]});
          if (result.error) throw new Error(result.error);
          return result.value === null ? undefined : result.value;
        },
        press: (key) => {
          const value = kWebDriverKeys[key] || key;
          return call('POST', `${at}/actions`, {actions: [{type: 'key', id: 'keyboard',
                                                           actions: [{type: 'keyDown', value}, {type: 'keyUp', value}]}]});
        },
        close: async () => { sessions.delete(sessionId); await call('DELETE', at); },
      };
    },
    close: async () => {
      for (const id of sessions) await call('DELETE', `/session/${id}`).catch(() => {});
      stop();
    },
  };
  return engine;
}

/// Starts `name`: {version (once a tab was opened), newTab(), close()} or
/// {missing: reason}.
/// An engine whose programs are there but fail to start is a failure.
export async function start(name, {sound = null} = {}) {
  if (name === 'chromium') return startChromium();
  if (name === 'firefox') return startFirefox(sound);
  if (name === 'webkit') return startWebKit();
  throw new Error(`no engine ${name}`);
}
