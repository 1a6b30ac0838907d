// What the browser tests and the benchmarks share: a static server on the
// loopback for a folder holding the page (ours, or scripts/serve-web), and
// the system's chromium driven by playwright-core.
import {execFileSync, spawn} from 'node:child_process';
import {createReadStream, existsSync, readdirSync, readFileSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {dirname, extname, join, normalize, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png'};

/// Serves `folder` on 127.0.0.1 at a free port (or `port`); resolves to
/// {url, port, requests (the paths asked, in order), close}, close ending
/// the open connections too. With `lastModified` (a Date) every file is
/// sent with that Last-Modified and no Cache-Control, as a plain static
/// server sends a deployment's files, which lets the browser's HTTP cache
/// keep them by its own heuristics.
export function serve(folder, port = 0, {lastModified = null} = {}) {
  const requests = [];
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    requests.push(path);
    const file = join(folder, path === '/' ? 'index.html' : path);
    if (!file.startsWith(folder) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const headers = {'Content-Type': kTypes[extname(file)] || 'application/octet-stream'};
    if (lastModified) headers['Last-Modified'] = lastModified.toUTCString();
    response.writeHead(200, headers);
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      const at = server.address().port;
      resolve({url: `http://127.0.0.1:${at}/`, port: at, requests, close: () => new Promise((r) => {
        server.close(r);
        server.closeAllConnections();
      })});
    });
  });
}

/// The chromium on PATH (Debian's), headless, without the services that
/// would reach the network.
/// scripts/serve-web (as ./run --web serves the page) serving `folder` on
/// a free port: {url, stop}.
export function serveWeb(folder) {
  const script = resolve(dirname(fileURLToPath(import.meta.url)), '../../scripts/serve-web');
  const child = spawn(script, [folder], {env: {...process.env, KPG_WEB_PORT: '0'}, stdio: ['ignore', 'pipe', 'ignore']});
  return new Promise((resolveUrl, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = out.match(/Open (http:\/\/\S+) in a browser/);
      if (match) resolveUrl({url: match[1], stop: () => child.kill()});
    });
    child.on('exit', (status) => reject(new Error(`serve-web ended with ${status}`)));
  });
}

// The CPU time (user + system, seconds) of every descendant of this process:
// a browser it started, for the benchmarks.
export function descendantsCpu() {
  const ticks = 100;  // USER_HZ on Linux
  const parent = new Map(), cpu = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(entry), Number(fields[1]));
      cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticks);
    } catch {}
  }
  let total = 0;
  for (const [pid, seconds] of cpu) {
    let up = parent.get(pid);
    while (up && up !== process.pid) up = parent.get(up);
    if (up === process.pid) total += seconds;
  }
  return total;
}

export function launch() {
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
  return chromium.launch({
    executablePath,
    headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    chromiumSandbox: process.getuid() !== 0,
  });
}

/// The page's screen-reader text once it contains `wanted`.
export async function waitForText(page, wanted, timeout = 10000) {
  await page.waitForFunction((w) => document.getElementById('screen-text').textContent.includes(w), wanted, {timeout});
  return page.evaluate(() => document.getElementById('screen-text').textContent);
}
