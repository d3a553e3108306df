// Loads md-replay's report pages in headless Chromium, driven through its
// DevTools protocol on a pipe (--remote-debugging-pipe: JSON messages ended
// by a NUL byte, commands on fd 3, answers and events on fd 4), so that no
// package beyond Node.js itself is needed. Each page must load, every image
// on it must load, its links must point at files that exist, and nothing may
// be logged as an error; a screenshot of the whole page is written.
//   node check_report.mjs CHROMIUM PAGE.html SHOT.png [PAGE.html SHOT.png ...]
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const kTimeoutMs = 90000;

class Browser {
  constructor(executable) {
    this.profile = mkdtempSync(join(tmpdir(), 'md-replay-chromium-'));
    const args = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${this.profile}`, '--remote-debugging-pipe',
    ];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    args.push('about:blank');
    this.proc = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    this.log = '';
    this.proc.stderr.on('data', (d) => { this.log += d; });
    this.exited = new Promise((done) => this.proc.on('exit', done));
    this.next = 1;
    this.pending = new Map();
    this.listeners = new Set();
    let buffer = Buffer.alloc(0);
    this.proc.stdio[4].on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end; (end = buffer.indexOf(0)) >= 0; buffer = buffer.subarray(end + 1))
        this.dispatch(JSON.parse(buffer.subarray(0, end).toString('utf8')));
    });
  }

  dispatch(message) {
    if (message.id === undefined) {
      for (const listen of this.listeners) listen(message);
      return;
    }
    const call = this.pending.get(message.id);
    this.pending.delete(message.id);
    if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
    else call.resolve(message.result);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    const message = sessionId ? { id, method, params, sessionId } : { id, method, params };
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.proc.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  async close() {
    await this.send('Browser.close').catch(() => {});
    await this.exited;
    rmSync(this.profile, { recursive: true, force: true });
  }
}

// What went wrong on the page: console errors, uncaught exceptions, errors
// the browser logs (a resource that failed to load among them) and failed
// requests.
function watch(browser, sessionId) {
  const problems = [];
  const urls = new Map();
  let loaded;
  const load = new Promise((done) => { loaded = done; });
  const listen = (m) => {
    if (m.sessionId !== sessionId) return;
    const p = m.params;
    if (m.method === 'Runtime.consoleAPICalled' && p.type === 'error')
      problems.push(`console error: ${p.args.map((a) => a.value ?? a.description).join(' ')}`);
    if (m.method === 'Runtime.exceptionThrown')
      problems.push(`exception: ${p.exceptionDetails.exception?.description ?? p.exceptionDetails.text}`);
    if (m.method === 'Log.entryAdded' && p.entry.level === 'error')
      problems.push(`logged: ${p.entry.text} ${p.entry.url ?? ''}`);
    if (m.method === 'Network.requestWillBeSent') urls.set(p.requestId, p.request.url);
    if (m.method === 'Network.loadingFailed')
      problems.push(`failed to load ${urls.get(p.requestId)}: ${p.errorText}`);
    if (m.method === 'Page.loadEventFired') loaded();
  };
  browser.listeners.add(listen);
  return { problems, load, stop: () => browser.listeners.delete(listen) };
}

async function evaluate(browser, sessionId, expression) {
  const { result } = await browser.send('Runtime.evaluate', { expression, returnByValue: true },
                                        sessionId);
  return result.value;
}

async function check(browser, page, shot) {
  const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
  const watched = watch(browser, sessionId);
  for (const domain of ['Page', 'Runtime', 'Log', 'Network'])
    await browser.send(`${domain}.enable`, {}, sessionId);
  await browser.send('Emulation.setDeviceMetricsOverride',
                     { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false }, sessionId);
  await browser.send('Page.navigate', { url: pathToFileURL(resolve(page)).href }, sessionId);
  await watched.load;
  await new Promise((done) => setTimeout(done, 300));  // late errors

  const problems = watched.problems;
  const images = await evaluate(browser, sessionId, `[...document.images].map((i) =>
      ({ src: i.getAttribute('src'), ok: i.complete && i.naturalWidth > 0 }))`);
  if (images.length === 0) problems.push('no images on the page');
  for (const image of images) if (!image.ok) problems.push(`image did not load: ${image.src}`);
  const links = await evaluate(browser, sessionId,
      `[...document.querySelectorAll('a')].map((a) => a.getAttribute('href'))`);
  for (const link of links)
    if (!existsSync(join(dirname(page), link))) problems.push(`link to a missing file: ${link}`);

  const { cssContentSize } = await browser.send('Page.getLayoutMetrics', {}, sessionId);
  const clip = { x: 0, y: 0, width: Math.ceil(Math.max(cssContentSize.width, 1280)),
                 height: Math.ceil(Math.min(cssContentSize.height, 8000)), scale: 1 };
  const { data } = await browser.send('Page.captureScreenshot',
                                      { format: 'png', captureBeyondViewport: true, clip },
                                      sessionId);
  writeFileSync(shot, Buffer.from(data, 'base64'));
  watched.stop();
  await browser.send('Target.closeTarget', { targetId });
  return { images: images.length, links: links.length, problems };
}

async function main() {
  const [executable, ...pairs] = process.argv.slice(2);
  const browser = new Browser(executable);
  const timer = setTimeout(() => {
    console.error(`no answer from ${executable} within ${kTimeoutMs / 1000} s\n${browser.log}`);
    browser.proc.kill('SIGKILL');
    process.exit(1);
  }, kTimeoutMs);
  let passed = 0, failed = 0;
  try {
    for (let i = 0; i + 1 < pairs.length; i += 2) {
      const [page, shot] = [pairs[i], pairs[i + 1]];
      const r = await check(browser, page, shot);
      if (r.problems.length) {
        failed++;
        console.log(`FAIL ${page}:\n  ${r.problems.join('\n  ')}`);
      } else {
        passed++;
        console.log(`ok ${page}: ${r.images} images loaded, ${r.links} links found, no errors`);
      }
      console.log(`  screenshot: ${resolve(shot)}`);
    }
  } finally {
    clearTimeout(timer);
    await browser.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e.stack ?? String(e));
  process.exit(1);
});
