// Marks pages on md-replay's report in headless Chromium (devtools.mjs) as
// a person would, with the mouse: synthetic presses, moves and releases at
// the places the page's own data puts frames, which must be where the
// timeline drew them. Then checks the marks and the truth file the save
// button writes.
//   node mark_pages.mjs CHROMIUM mark PAGE.html OUT_DIR
//       on a report of the sample clip without marks: marks two pages,
//       moves an edge (and one against its neighbour), removes a page,
//       marks another; writes OUT_DIR/marked-frames.truth and
//       marked-ms.truth, and screenshots mark-drag.png and mark-done.png
//   node mark_pages.mjs CHROMIUM loaded PAGE.html PAGES UNIT SHOT.png
//       the report of a replay with --truth shows its pages as marks: PAGES
//       is the JSON of their frame ranges ([[19,39],...]), UNIT frames or ms
//   node mark_pages.mjs CHROMIUM steady PAGE.html SHOT.png
//       on the steady replay of the hard clip with its truth: removes its
//       third page and marks another in its place
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { Browser, evaluate, openPage, screenshot } from './devtools.mjs';

const kTimeoutMs = 90000;

class Failure extends Error {}

function expectEqual(what, got, want) {
  const [g, w] = [JSON.stringify(got), JSON.stringify(want)];
  if (g !== w) throw new Failure(`${what}: got ${g}, want ${w}`);
}

// The page under test, and the mouse on its timeline.
class Report {
  constructor(browser, page, opened) {
    Object.assign(this, { browser, page }, opened);
  }

  evaluate(expression) {
    return evaluate(this.browser, this.sessionId, expression);
  }

  // The embedded data and where the timeline's picture is on the screen,
  // scrolled into view first.
  async measure() {
    this.data = await this.evaluate(
        `JSON.parse(document.getElementById('mark-data').textContent)`);
    this.box = await this.evaluate(`(() => {
        document.getElementById('marking').scrollIntoView({ block: 'start' });
        const r = document.querySelector('#timeline-box svg.timeline').getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
      })()`);
    const g = this.data.timeline;
    if (!(g.t1 > g.t0) || this.data.times.length < 2) throw new Failure('no time axis to mark on');
  }

  // Frame i on the timeline in the SVG's units; the stretch it stands for,
  // as the plot's bands have it, reaches to the next frame's place, and
  // boundary(i) is where it starts (boundary(frames): where the last ends).
  frameX(i) {
    const g = this.data.timeline;
    return g.left + (this.data.times[i] - g.t0) / (g.t1 - g.t0) * g.plotWidth;
  }
  boundary(i) {
    const n = this.data.times.length;
    return i < n ? this.frameX(i) : 2 * this.frameX(n - 1) - this.frameX(n - 2);
  }
  middle(i) {
    return (this.boundary(i) + this.boundary(i + 1)) / 2;
  }

  // Every send line of the timeline's SVG file lies where the data puts its
  // frame (the SVG writes x with one decimal), and so does the page's.
  async checkSendsAgainstSvg() {
    const svg = readFileSync(join(dirname(this.page), 'timeline.svg'), 'utf8');
    const sends = [...svg.matchAll(/class="send" data-frame="(\d+)" x1="([\d.]+)"/g)];
    if (sends.length === 0) throw new Failure('no sends on the timeline to check the places by');
    for (const [, frame, x] of sends)
      expectEqual(`frame ${frame}'s place`, this.frameX(Number(frame)).toFixed(1), x);
    const drawn = await this.evaluate(
        `document.querySelector('#tl-send-lines path').getAttribute('d')`);
    expectEqual('the page\'s send lines', drawn.match(/M[\d.]+/g),
                sends.map(([, frame]) => `M${Number(this.frameX(Number(frame)).toFixed(1))}`));
  }

  // A point on the screen at x (SVG units) halfway down the plot.
  screen(x) {
    const g = this.data.timeline;
    return { x: this.box.left + x * this.box.width / g.width,
             y: this.box.top + (g.top + g.plotHeight / 2) * this.box.height / g.height };
  }

  mouse(type, at, buttons) {
    return this.browser.send('Input.dispatchMouseEvent',
                             { type, x: at.x, y: at.y, button: 'left', buttons, clickCount: 1 },
                             this.sessionId);
  }

  // Presses at x, moves to x1 in steps, and releases (unless hold).
  async drag(x0, x1, hold = false) {
    const [from, to] = [this.screen(x0), this.screen(x1)];
    await this.mouse('mouseMoved', from, 0);
    await this.mouse('mousePressed', from, 1);
    for (let k = 1; k <= 8; k++)
      await this.mouse('mouseMoved', { x: from.x + (to.x - from.x) * k / 8, y: from.y }, 1);
    if (!hold) await this.mouse('mouseReleased', to, 0);
  }

  // A click in the middle of the element selector finds.
  async clickOn(selector) {
    const at = await this.evaluate(`(() => {
        const r = document.querySelector('${selector}').getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      })()`);
    await this.mouse('mousePressed', at, 1);
    await this.mouse('mouseReleased', at, 0);
  }

  async click(x) {
    const at = this.screen(x);
    await this.mouse('mouseMoved', at, 0);
    await this.mouse('mousePressed', at, 1);
    await this.mouse('mouseReleased', at, 0);
  }

  async expectPages(what, want) {
    expectEqual(what, await this.evaluate('window.markPages.pages()'), want);
    expectEqual(`${what}: marks drawn`,
                await this.evaluate(`document.querySelectorAll('#marks .mark').length`),
                want.length);
  }

  // Rests the pointer on frame i and waits for the page to draw.
  async hover(i) {
    await this.mouse('mouseMoved', this.screen(this.middle(i)), 0);
    await this.browser.send('Runtime.evaluate', {
      expression: 'new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))',
      awaitPromise: true }, this.sessionId);
  }

  // What the strip under the timeline shows: its heading, the captions of
  // its pictures and their files, the one at the pointer's frame marked.
  preview() {
    return this.evaluate(`(() => {
        const p = document.getElementById('preview');
        if (!p.classList.contains('shown')) return null;
        return { head: p.querySelector('.head').textContent,
                 pictures: [...p.querySelectorAll('figure')].map((f) =>
                     (f.classList.contains('here') ? '*' : '') +
                     f.querySelector('figcaption').textContent + ' ' +
                     f.querySelector('img').getAttribute('src')) };
      })()`);
  }

  // The marking section alone, as it is on the screen now.
  async shootMarking(shot) {
    const clip = await this.evaluate(`(() => {
        const r = document.getElementById('marking').getBoundingClientRect();
        return { x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height };
      })()`);
    await screenshot(this.browser, this.sessionId, shot, clip);
  }

  close() {
    this.watched.stop();
    return this.browser.send('Target.closeTarget', { targetId: this.targetId });
  }
}

// What the save button writes, caught on its way to the download: the Blob
// and the name the link gives it.
async function savedByButton(report) {
  await report.evaluate(`(() => {
      const make = URL.createObjectURL;
      URL.createObjectURL = (blob) => { window.savedBlob = blob; return make(blob); };
      HTMLAnchorElement.prototype.click = function () { window.savedName = this.download; };
    })()`);
  await report.clickOn('#save-marks');
  const { result } = await report.browser.send(
      'Runtime.evaluate',
      { expression: `window.savedBlob.text().then((t) => [window.savedName, t])`,
        awaitPromise: true, returnByValue: true }, report.sessionId);
  return result.value;
}

async function chooseUnit(report, unit) {
  await report.clickOn(`input[name=unit][value=${unit}]`);
  expectEqual('the unit chosen', await report.evaluate('window.markPages.unit()'), unit);
}

async function mark(report, out) {
  await report.measure();
  await report.checkSendsAgainstSvg();
  const x = (i) => report.middle(i), edge = (i) => report.boundary(i);
  await report.expectPages('no marks at first', []);
  await report.drag(x(19), x(39));
  await report.expectPages('a page dragged across 19 to 39', [[19, 39]]);
  await report.drag(x(49), x(70));
  await report.expectPages('a second page', [[19, 39], [49, 70]]);
  await report.drag(edge(71), edge(80));
  await report.expectPages('its end moved to 79', [[19, 39], [49, 79]]);
  await report.drag(edge(49), edge(30));
  await report.expectPages('its start stops short of the first page', [[19, 39], [40, 79]]);
  await report.drag(edge(40), edge(49));
  await report.expectPages('and moves back', [[19, 39], [49, 79]]);
  await report.click(x(29));
  await report.expectPages('the first page clicked away', [[49, 79]]);
  await report.drag(x(45), x(60));
  await report.expectPages('a new page stops short of the next', [[45, 48], [49, 79]]);
  await report.click(x(46));
  await report.drag(x(15), x(40), true);
  expectEqual('the strip while dragging', (await report.preview())?.head,
              'frame 40 at 4000 ms, new page 15-40');
  await report.shootMarking(join(out, 'mark-drag.png'));
  await report.mouse('mouseReleased', report.screen(x(40)), 0);
  await report.expectPages('another page', [[15, 40], [49, 79]]);

  const input = report.data.input;
  const want = {
    frames: `# pages marked on the replay report of ${input}\n` +
            '# FIRST-LAST frame numbers (from 0), inclusive\n15-40\n49-79\n',
    ms: `# pages marked on the replay report of ${input}\n` +
        "# FIRST-LAST ms (the frames' times), inclusive\n1500-4000 ms\n4900-7900 ms\n",
  };
  for (const unit of ['frames', 'ms'])
    expectEqual(`the ${unit} text`, await report.evaluate(`window.markPages.saveText('${unit}')`),
                want[unit]);
  expectEqual('what the page shows it will save',
              await report.evaluate(`document.getElementById('truth-text').textContent`),
              want.frames);
  expectEqual('the save button', await savedByButton(report), ['sample.truth', want.frames]);
  await chooseUnit(report, 'ms');
  expectEqual('the save button in ms', await savedByButton(report), ['sample.truth', want.ms]);
  // The pointer resting on frame 40: the working images of 38 to 42 and the
  // nearer send, for the screenshot.
  await report.hover(40);
  const work = (i) => `#${i} stages/work-0000${i}.png`;
  expectEqual('the frames shown at frame 40', await report.preview(), {
    head: 'frame 40 at 4000 ms, in page 1 (15-40)',
    pictures: [work(38), work(39), '*' + work(40), work(41), work(42),
               'sent #51: 11 frames after sends/frame-000051.png'],
  });
  await screenshot(report.browser, report.sessionId, join(out, 'mark-done.png'));
  writeFileSync(join(out, 'marked-frames.truth'), want.frames);
  writeFileSync(join(out, 'marked-ms.truth'), want.ms);
}

async function loaded(report, pages, unit, shot) {
  await report.measure();
  await report.checkSendsAgainstSvg();
  await report.expectPages('the pages of --truth', pages);
  expectEqual('the unit they came in', await report.evaluate('window.markPages.unit()'), unit);
  await report.hover(pages[0][0]);
  const head = (await report.preview())?.head;
  expectEqual('the frame at the pointer', head, `frame ${pages[0][0]} at ` +
              `${report.data.times[pages[0][0]]} ms, in page 1 (${pages[0].join('-')})`);
  await report.shootMarking(shot);
}

async function steady(report, shot) {
  await report.measure();
  await report.checkSendsAgainstSvg();
  const x = (i) => report.middle(i);
  await report.expectPages('the hard clip\'s pages', [[29, 59], [69, 109], [138, 179]]);
  await report.click(x(150));
  await report.drag(x(140), x(170));
  await report.expectPages('its third page marked anew', [[29, 59], [69, 109], [140, 170]]);
  const text = await report.evaluate(`window.markPages.saveText('frames')`);
  expectEqual('the saved pages', text.split('\n').slice(2), ['29-59', '69-109', '140-170', '']);
  await report.hover(150);
  expectEqual('the frames shown at frame 150', (await report.preview())?.pictures,
              ['sent #141: 9 frames before sends/frame-000141.png']);
  await report.shootMarking(shot);
}

async function main() {
  const [executable, mode, page, ...rest] = process.argv.slice(2);
  const browser = new Browser(executable, kTimeoutMs);
  let failure = null;
  try {
    const report = new Report(browser, page, await openPage(browser, page));
    if (mode === 'mark') await mark(report, rest[0]);
    else if (mode === 'loaded') await loaded(report, JSON.parse(rest[0]), rest[1], rest[2]);
    else if (mode === 'steady') await steady(report, rest[0]);
    else throw new Failure(`unknown mode ${mode}`);
    if (report.watched.problems.length) throw new Failure(report.watched.problems.join('\n  '));
    await report.close();
  } catch (e) {
    if (!(e instanceof Failure)) throw e;
    failure = e.message;
  } finally {
    await browser.close();
  }
  console.log(failure ? `FAIL ${mode} ${page}:\n  ${failure}` : `ok ${mode} ${page}`);
  process.exit(failure ? 1 : 0);
}

main().catch((e) => {
  console.error(e.stack ?? String(e));
  process.exit(1);
});
