// Checks md-replay --compare's page in headless Chromium (devtools.mjs), as a
// person reads it: per clip the two timelines drawn one above the other at
// the same place and width (one time axis on the screen), each detector's
// sends on its timeline where the page's data puts their times, the same
// sends as thumbnails in that detector's column, the two columns side by
// side, and each stretch the steady detector held back where its timeline's
// "held" band has it. (check_report.mjs loads the page as it does every
// report and takes its screenshot.)
//   node compare_page.mjs CHROMIUM PAGE.html
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { Browser, evaluate, openPage } from './devtools.mjs';

const kTimeoutMs = 90000;

class Failure extends Error {}

function expectEqual(what, got, want) {
  const [g, w] = [JSON.stringify(got), JSON.stringify(want)];
  if (g !== w) throw new Failure(`${what}: got ${g}, want ${w}`);
}

// What the page shows of each clip: its timelines (where they are on the
// screen and where they put time), and per detector its column, its
// thumbnails and the stretches it held back.
const kLayout = `[...document.querySelectorAll('section.clip')].map((section) => {
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width };
  };
  const side = (name) => {
    const column = section.querySelector('.side.' + name);
    return {
      column: column ? box(column) : null,
      sends: [...(column ? column.querySelectorAll('figure.send') : [])].map((f) => ({
        frame: Number(f.dataset.frame), time: Number(f.dataset.time),
        loaded: [...f.querySelectorAll('img')].every((i) => i.complete && i.naturalWidth > 0) })),
      held: [...(column ? column.querySelectorAll('ul.held li') : [])].map((li) => ({
        held: Number(li.dataset.held), t0: Number(li.dataset.t0) })),
    };
  };
  return {
    id: section.id,
    timelines: [...section.querySelectorAll('img.timeline')].map((img) => ({
      detector: img.dataset.detector, src: img.getAttribute('src'), screen: box(img),
      loaded: img.complete && img.naturalWidth > 0, natural: img.naturalWidth,
      left: Number(img.dataset.left), plotWidth: Number(img.dataset.plotWidth),
      t0: Number(img.dataset.t0), t1: Number(img.dataset.t1) })),
    exact: side('exact'),
    steady: side('steady'),
  };
})`;

// The timeline's SVG file as the page's folder holds it: its send lines and
// its held band's runs.
function svgMarks(page, src) {
  const svg = readFileSync(join(dirname(page), src), 'utf8');
  return {
    sends: [...svg.matchAll(/class="send" data-frame="(\d+)" x1="([\d.]+)"/g)]
        .map(([, frame, x]) => ({ frame: Number(frame), x })),
    held: [...svg.matchAll(/<rect class="held" data-value="(\d+)" x="([\d.]+)"/g)]
        .map(([, value, x]) => ({ value: Number(value), x })),
  };
}

function checkClip(page, clip) {
  expectEqual(`${clip.id}: its timelines`, clip.timelines.map((t) => t.detector),
              ['exact', 'steady']);
  const [exact, steady] = clip.timelines;
  for (const t of clip.timelines) if (!t.loaded) throw new Failure(`${t.src} did not load`);
  // One time axis: the same times at the same places, drawn at the same
  // scale and place on the screen.
  for (const key of ['left', 'plotWidth', 't0', 't1', 'natural'])
    expectEqual(`${clip.id}: both timelines' ${key}`, steady[key], exact[key]);
  for (const key of ['left', 'width'])
    expectEqual(`${clip.id}: both timelines on the screen, ${key}`, steady.screen[key],
                exact.screen[key]);
  if (!(steady.screen.top > exact.screen.top))
    throw new Failure(`${clip.id}: the steady timeline is not under the exact one`);
  const x = (t, time) => (t.left + (time - t.t0) / (t.t1 - t.t0) * t.plotWidth).toFixed(1);
  let sends = 0;
  for (const t of clip.timelines) {
    const side = clip[t.detector];
    const marks = svgMarks(page, t.src);
    // The sends drawn on the timeline are the thumbnails in its column, at
    // the places the thumbnails' times put them.
    expectEqual(`${clip.id}, ${t.detector}: sends on the timeline`,
                marks.sends.map((s) => s.frame), side.sends.map((s) => s.frame));
    expectEqual(`${clip.id}, ${t.detector}: their places`, marks.sends.map((s) => s.x),
                side.sends.map((s) => x(t, s.time)));
    for (const s of side.sends)
      if (!s.loaded) throw new Failure(`${clip.id}: frame ${s.frame}'s thumbnail did not load`);
    sends += side.sends.length;
  }
  if (sends === 0)
    throw new Failure(`${clip.id}: neither detector sent anything: nothing to check`);
  // The columns side by side, the exact detector's on the left.
  if (!clip.exact.column || !clip.steady.column)
    throw new Failure(`${clip.id}: a detector's column is missing`);
  expectEqual(`${clip.id}: the columns' tops`, clip.steady.column.top, clip.exact.column.top);
  if (!(clip.steady.column.left > clip.exact.column.left + clip.exact.column.width / 2))
    throw new Failure(`${clip.id}: the columns are not side by side`);
  // Each stretch held back starts a run of its reason on the held band, and
  // every run of those reasons is listed.
  const band = svgMarks(page, steady.src).held.filter((r) => r.value >= 2);
  expectEqual(`${clip.id}: stretches held back, on the band`, band.map((r) => [r.value, r.x]),
              clip.steady.held.map((h) => [h.held, x(steady, h.t0)]));
  return { sends, held: band.length };
}

async function main() {
  const [executable, page] = process.argv.slice(2);
  const browser = new Browser(executable, kTimeoutMs);
  let failed = false;
  try {
    const { sessionId, watched } = await openPage(browser, page);
    const clips = await evaluate(browser, sessionId, kLayout);
    const pick = await evaluate(browser, sessionId,
                                `document.getElementById('pick')?.textContent ?? ''`);
    const problems = [...watched.problems];
    if (!pick.includes('pick the steady detector'))
      problems.push('no word on which detector to pick');
    if (clips.length === 0) problems.push('no clips on the page');
    for (const clip of clips) {
      try {
        const r = checkClip(page, clip);
        console.log(`ok ${clip.id}: both timelines on one axis, ${r.sends} sends where the ` +
                    `data puts them, ${r.held} stretches held back where the band has them`);
      } catch (e) {
        if (!(e instanceof Failure)) throw e;
        problems.push(e.message);
      }
    }
    watched.stop();
    if (problems.length) {
      failed = true;
      console.log(`FAIL ${page}:\n  ${problems.join('\n  ')}`);
    }
  } finally {
    await browser.close();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e.stack ?? String(e));
  process.exit(1);
});
