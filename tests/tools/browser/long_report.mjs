// md-replay's report of a 10-minute recording with --stages (18 000 frames,
// 36 000 working images and masks on disk) in headless Chromium
// (devtools.mjs), as a person marking it uses it: opened, zoomed with the
// wheel, moved along on the overview bar, a page dragged to the frame and one
// set with [ and ]. What keeps the page fast is checked: the elements it
// holds, the pictures it loads at open, the layouts a pointer move costs;
// how fast it was is measured and printed, and written to FIGURES, never
// held to a figure (the machine is shared).
//   node long_report.mjs CHROMIUM PAGE.html FIGURES SHOT.png
import { writeFileSync } from 'node:fs';

import { Browser, evaluate, openPage, screenshot } from './devtools.mjs';

const kTimeoutMs = 120000;
const kMaxElements = 5000;   // the page without its 36 000 inline images: a few thousand
const kMaxImagesAtOpen = 80;  // the strip's and the gallery's, and the sent frames near the top
const kMaxLaidOutPerMove = 400;  // layout objects one pointer move may lay out

const kWork = new Set(['EventDispatch', 'FireAnimationFrame', 'UpdateLayoutTree', 'Layout',
                       'PrePaint', 'Paint', 'Layerize', 'UpdateLayer', 'HitTest']);

class Failure extends Error {}

function expectEqual(what, got, want) {
  const [g, w] = [JSON.stringify(got), JSON.stringify(want)];
  if (g !== w) throw new Failure(`${what}: got ${g}, want ${w}`);
}
function expectAtMost(what, got, most) {
  if (!(got <= most)) throw new Failure(`${what}: ${got}, more than ${most}`);
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s.length ? s[s.length >> 1] : NaN;
}

class Page {
  constructor(browser, opened) {
    Object.assign(this, { browser }, opened);
  }
  evaluate(expression) {
    return evaluate(this.browser, this.sessionId, expression);
  }
  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }
  async frame() {
    await this.send('Runtime.evaluate', {
      expression: 'new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))',
      awaitPromise: true });
  }
  // Where the plot is on the screen and what it shows now.
  async measure() {
    Object.assign(this, await this.evaluate(`(() => {
        document.getElementById('marking').scrollIntoView({ block: 'start' });
        const r = document.getElementById('timeline').getBoundingClientRect();
        const d = JSON.parse(document.getElementById('mark-data').textContent);
        return { box: { left: r.left, top: r.top, width: r.width, height: r.height },
                 g: d.timeline, times: d.times, view: window.markPages.view() };
      })()`));
  }
  // The screen point of time t at the zoom shown, halfway down the plot.
  screenAtTime(t) {
    const { g, view, box } = this;
    const x = g.left + (t - view[0]) / (view[1] - view[0]) * g.plotWidth;
    return { x: box.left + x * box.width / g.width,
             y: box.top + (g.top + g.plotHeight / 2) * box.height / g.height };
  }
  // The middle of frame i's stretch.
  screenAtFrame(i) {
    return this.screenAtTime((this.times[i] + this.times[i + 1]) / 2);
  }
  mouse(type, at, buttons, extra = {}) {
    return this.send('Input.dispatchMouseEvent',
                     { type, x: at.x, y: at.y,
                       button: type !== 'mouseMoved' || buttons ? 'left' : 'none', buttons,
                       clickCount: 1, ...extra });
  }
  key(key, code = key, shift = false) {
    const base = { key, code, modifiers: shift ? 8 : 0 };
    return this.send('Input.dispatchKeyEvent', { type: 'keyDown', text: key.length === 1 ? key : undefined, ...base })
        .then(() => this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base }));
  }
}

// Load to first paint and to the marking's script ready, the page's size.
async function opening(page) {
  return page.evaluate(`(() => {
      const paint = performance.getEntriesByName('first-contentful-paint')[0];
      const ready = performance.getEntriesByName('marking-ready')[0];
      const nav = performance.getEntriesByType('navigation')[0];
      const images = [...document.images].filter((i) => i.complete && i.naturalWidth > 0).length;
      return { firstPaintMs: paint ? paint.startTime : null,
               markingReadyMs: ready ? ready.startTime : null,
               domContentLoadedMs: nav.domContentLoadedEventEnd, loadMs: nav.loadEventEnd,
               elements: document.getElementsByTagName('*').length,
               imagesAtOpen: images, pageBytes: document.documentElement.outerHTML.length };
    })()`);
}

// Each pointer move's handling, read from the browser's trace: the main
// thread's work for it (the handler, then style, layout and paint of the
// frame after it) and the layouts it caused; and the time from the event to
// the frame drawn after it, which waits for the display's next frame too.
async function pointerMoves(page, fromFrame, toFrame, count, buttons) {
  await page.evaluate(`(() => {
      if (window.moveTimes) return;
      window.moveTimes = [];
      addEventListener('pointermove', (e) => {
        const start = e.timeStamp;
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => window.moveTimes.push(performance.now() - start);
          channel.port2.postMessage(0);
        });
      }, { capture: true });
    })()`);
  const events = [];
  const collect = (m) => { if (m.method === 'Tracing.dataCollected') events.push(...m.params.value); };
  page.browser.listeners.add(collect);
  const complete = new Promise((done) => {
    const l = (m) => { if (m.method === 'Tracing.tracingComplete') { page.browser.listeners.delete(l); done(); } };
    page.browser.listeners.add(l);
  });
  await page.send('Tracing.start', { traceConfig: { includedCategories: ['devtools.timeline'] },
                                     transferMode: 'ReportEvents' });
  for (let k = 0; k <= count; k++) {
    const f = Math.round(fromFrame + (toFrame - fromFrame) * k / count);
    await page.mouse('mouseMoved', page.screenAtFrame(f), buttons);
    await page.frame();
  }
  await page.send('Tracing.end');
  await complete;
  page.browser.listeners.delete(collect);
  const layouts = events.filter((e) => e.name === 'Layout');
  const laidOut = layouts.map((e) => e.args?.beginData?.dirtyObjects ?? 0);
  // The main thread's work for the moves: the events' handlers, the frames'
  // callbacks, then style, layout and paint.
  const work = events.filter((e) => kWork.has(e.name) && e.ph === 'X' &&
                                    (e.name !== 'EventDispatch' || e.args?.data?.type !== 'message'))
      .reduce((sum, e) => sum + e.dur, 0) / 1000;
  const times = await page.evaluate('window.moveTimes.splice(0)');
  const byKind = {};
  for (const e of events)
    if (kWork.has(e.name) && e.ph === 'X')
      byKind[e.name] = Number(((byKind[e.name] ?? 0) + e.dur / 1000 / times.length).toFixed(2));
  return { workPerMoveMs: work / times.length, workByKindMs: byKind,
           toNextFrameMs: { median: median(times), worst: Math.max(...times) }, moves: times.length,
           layouts: layouts.length, mostLaidOut: Math.max(0, ...laidOut) };
}

async function wheel(page, at, deltaY, times) {
  for (let k = 0; k < times; k++) {
    await page.send('Input.dispatchMouseEvent',
                    { type: 'mouseWheel', x: at.x, y: at.y, deltaX: 0, deltaY });
    await page.frame();
  }
}

async function run(page, figures, shot) {
  const open = await opening(page);
  Object.assign(figures, open);
  expectAtMost('elements on the page', open.elements, kMaxElements);
  expectAtMost('pictures loaded at open', open.imagesAtOpen, kMaxImagesAtOpen);
  await page.measure();
  expectEqual('frames in the data', page.times.length, 18000);
  figures.movesWholeView = await pointerMoves(page, 1000, 16000, 60, 0);

  // Zoomed in with the wheel at frame 1585 until a frame is pixels wide.
  await page.mouse('mouseMoved', page.screenAtFrame(1585), 0);
  await wheel(page, page.screenAtFrame(1585), -400, 10);
  await page.measure();
  const span = page.view[1] - page.view[0];
  if (!(span < 12000)) throw new Failure(`the wheel zoomed to ${span} ms`);
  const wheelFrame = await page.evaluate('window.markPages.cursor()');
  expectEqual('the frame under the pointer after zooming', wheelFrame, 1585);
  // Moved along on the overview bar: its window dragged right.
  const bar = await page.evaluate(`(() => {
      const r = document.querySelector('#overview .window').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    })()`);
  await page.mouse('mousePressed', bar, 1);
  await page.mouse('mouseMoved', { x: bar.x + 10, y: bar.y }, 1);
  await page.mouse('mouseReleased', { x: bar.x + 10, y: bar.y }, 0);
  await page.frame();
  const moved = await page.evaluate('window.markPages.view()');
  if (!(moved[0] > page.view[0])) throw new Failure(`the bar did not move the view: ${moved}`);
  // Back to frames 1500 to 1700 for the marking.
  await page.evaluate(`window.markPages.setView(${page.times[1500]}, ${page.times[1700]})`);
  await page.measure();
  figures.movesZoomed = await pointerMoves(page, 1510, 1690, 60, 0);

  // Dragged across 1521 to 1649: exactly that page.
  const from = page.screenAtFrame(1521), to = page.screenAtFrame(1649);
  await page.mouse('mouseMoved', from, 0);
  await page.mouse('mousePressed', from, 1);
  for (let k = 1; k <= 8; k++)
    await page.mouse('mouseMoved', { x: from.x + (to.x - from.x) * k / 8, y: from.y }, 1);
  await page.mouse('mouseReleased', to, 0);
  expectEqual('the page dragged', await page.evaluate('window.markPages.pages()'), [[1521, 1649]]);
  // Its end dragged while the moves are timed.
  figures.movesDraggingAnEdge = await (async () => {
    const edge = page.screenAtTime(page.times[1650]);
    await page.mouse('mouseMoved', edge, 0);
    await page.mouse('mousePressed', edge, 1);
    const r = await pointerMoves(page, 1650, 1690, 30, 1);
    await page.mouse('mouseReleased', page.screenAtFrame(1690), 0);
    return r;
  })();
  expectEqual('its end dragged', await page.evaluate('window.markPages.pages()'), [[1521, 1690]]);

  // With the keys: the cursor on 1692, three frames on, [, ten on twice, ].
  await page.mouse('mouseMoved', page.screenAtFrame(1692), 0);
  for (let k = 0; k < 3; k++) await page.key('ArrowRight');
  await page.key('[', 'BracketLeft');
  await page.key('ArrowRight', 'ArrowRight', true);
  await page.key('ArrowRight', 'ArrowRight', true);
  await page.key(']', 'BracketRight');
  expectEqual('a page set with the keys', await page.evaluate('window.markPages.pages()'),
              [[1521, 1690], [1695, 1715]]);
  await page.key('ArrowLeft');
  await page.key(']', 'BracketRight');
  expectEqual('its end moved back a frame', await page.evaluate('window.markPages.pages()'),
              [[1521, 1690], [1695, 1714]]);
  expectAtMost('elements after marking', (await opening(page)).elements, kMaxElements);
  for (const moves of [figures.movesWholeView, figures.movesZoomed, figures.movesDraggingAnEdge])
    expectAtMost('layout objects laid out by one pointer move', moves.mostLaidOut,
                 kMaxLaidOutPerMove);
  const clip = await page.evaluate(`(() => {
      const r = document.getElementById('marking').getBoundingClientRect();
      return { x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height };
    })()`);
  await screenshot(page.browser, page.sessionId, shot, clip);
}

async function main() {
  const [executable, file, figuresFile, shot] = process.argv.slice(2);
  const browser = new Browser(executable, kTimeoutMs);
  const figures = {};
  let failure = null;
  try {
    const page = new Page(browser, await openPage(browser, file));
    await run(page, figures, shot);
    if (page.watched.problems.length) throw new Failure(page.watched.problems.join('\n  '));
  } catch (e) {
    if (!(e instanceof Failure)) throw e;
    failure = e.message;
  } finally {
    await browser.close();
  }
  writeFileSync(figuresFile, JSON.stringify(figures, null, 2) + '\n');
  console.log(`the 10-minute report: ${JSON.stringify(figures)}`);
  console.log(failure ? `FAIL long ${file}:\n  ${failure}` : `ok long ${file}`);
  process.exit(failure ? 1 : 0);
}

main().catch((e) => {
  console.error(e.stack ?? String(e));
  process.exit(1);
});
