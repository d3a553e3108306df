// Loads md-replay's report pages in headless Chromium (devtools.mjs). Each
// page must load, every image on it must load, its links must point at files
// that exist (or, "#id", at an element of the page), and nothing may be
// logged as an error; a screenshot of the whole page is written.
//   node check_report.mjs CHROMIUM PAGE.html SHOT.png [PAGE.html SHOT.png ...]
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';

import { Browser, evaluate, openPage, screenshot } from './devtools.mjs';

const kTimeoutMs = 90000;

async function check(browser, page, shot) {
  const { targetId, sessionId, watched } = await openPage(browser, page);

  const problems = watched.problems;
  const images = await evaluate(browser, sessionId, `[...document.images].map((i) =>
      ({ src: i.getAttribute('src'), ok: i.complete && i.naturalWidth > 0 }))`);
  if (images.length === 0) problems.push('no images on the page');
  for (const image of images) if (!image.ok) problems.push(`image did not load: ${image.src}`);
  const links = await evaluate(browser, sessionId,
      `[...document.querySelectorAll('a')].map((a) => a.getAttribute('href'))`);
  const ids = await evaluate(browser, sessionId,
      `[...document.querySelectorAll('[id]')].map((e) => e.id)`);
  for (const link of links) {
    if (link.startsWith('#')) {
      if (!ids.includes(link.slice(1))) problems.push(`link to a missing element: ${link}`);
    } else if (!existsSync(join(dirname(page), link))) {
      problems.push(`link to a missing file: ${link}`);
    }
  }

  await screenshot(browser, sessionId, shot);
  watched.stop();
  await browser.send('Target.closeTarget', { targetId });
  return { images: images.length, links: links.length, problems };
}

async function main() {
  const [executable, ...pairs] = process.argv.slice(2);
  const browser = new Browser(executable, kTimeoutMs);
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
    await browser.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e.stack ?? String(e));
  process.exit(1);
});
