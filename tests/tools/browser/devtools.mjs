// Headless Chromium driven through its DevTools protocol on a pipe
// (--remote-debugging-pipe: JSON messages ended by a NUL byte, commands on
// fd 3, answers and events on fd 4), so that no package beyond Node.js
// itself is needed; shared by the report checks.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

// A browser that kills itself, and this process, when it has not been closed
// within timeoutMs.
export class Browser {
  constructor(executable, timeoutMs) {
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
    this.timer = setTimeout(() => {
      console.error(`no answer from ${executable} within ${timeoutMs / 1000} s\n${this.log}`);
      this.proc.kill('SIGKILL');
      process.exit(1);
    }, timeoutMs);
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
    clearTimeout(this.timer);
    await this.send('Browser.close').catch(() => {});
    await this.exited;
    rmSync(this.profile, { recursive: true, force: true });
  }
}

// What went wrong on the page: console errors, uncaught exceptions, errors
// the browser logs (a resource that failed to load among them) and failed
// requests.
export function watch(browser, sessionId) {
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

export async function evaluate(browser, sessionId, expression) {
  const { result } = await browser.send('Runtime.evaluate', { expression, returnByValue: true },
                                        sessionId);
  return result.value;
}

// A new tab of 1280 x 900 CSS pixels showing page (a file), watched from
// before it loads; resolves once it has loaded and late errors had time.
export async function openPage(browser, page) {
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
  return { targetId, sessionId, watched };
}

// The whole page (up to 8000 pixels down), or the clip of it given (x, y,
// width, height in CSS pixels from the page's top left), as a PNG file.
export async function screenshot(browser, sessionId, shot, part = null) {
  const { cssContentSize } = await browser.send('Page.getLayoutMetrics', {}, sessionId);
  const clip = part ? { ...part, scale: 1 }
                    : { x: 0, y: 0, width: Math.ceil(Math.max(cssContentSize.width, 1280)),
                        height: Math.ceil(Math.min(cssContentSize.height, 8000)), scale: 1 };
  const { data } = await browser.send('Page.captureScreenshot',
                                      { format: 'png', captureBeyondViewport: true, clip },
                                      sessionId);
  writeFileSync(shot, Buffer.from(data, 'base64'));
}
