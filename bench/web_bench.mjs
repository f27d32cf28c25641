// The browser build's figures in headless Chromium on this machine:
// navigation to the complete introduction, key press to updated screen, and
// the size of the site. Usage: node bench/web_bench.mjs SITE_DIR

import { readdir, stat } from 'node:fs/promises';
import { join } from 'node:path';
import { openSite } from '../tests/hosts/web/page_session.mjs';

const siteDir = process.argv[2];
const kLoads = 15;
const kKeys = 40;

// Times on the page's own clock (ms since navigation started): when the
// introduction was complete, and for every key the press, the screen change
// and the first frame after it.
function watchPage() {
  window.quad3Bench = { introduction: null, presses: [], changes: [] };
  addEventListener('keydown', (event) => window.quad3Bench.presses.push(event.timeStamp), true);
  addEventListener('DOMContentLoaded', () => {
    const screen = document.getElementById('screen');
    new MutationObserver(() => {
      const changed = performance.now();
      const bench = window.quad3Bench;
      if (bench.introduction === null && screen.textContent.includes('Y or N')) {
        bench.introduction = changed;
      }
      requestAnimationFrame(() => bench.changes.push({ changed, frame: performance.now() }));
    }).observe(screen, { childList: true, characterData: true, subtree: true });
  });
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const format = (ms) => ms.toFixed(1);
  return `${format(median)} (${format(sorted[0])}-${format(sorted.at(-1))})`;
}

async function siteBytes() {
  let total = 0;
  const files = [];
  for (const name of await readdir(siteDir)) {
    const { size } = await stat(join(siteDir, name));
    files.push(`${name} ${size}`);
    total += size;
  }
  return { total, files };
}

const { browser, url, close } = await openSite(siteDir);
try {
  const loads = [];
  let lastPage = null;
  for (let i = 0; i < kLoads; ++i) {
    // A new context each time: nothing cached, as on a first visit.
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.addInitScript(watchPage);
    await page.goto(url);
    await page.waitForFunction(() => window.quad3Bench.introduction !== null);
    loads.push(await page.evaluate(() => window.quad3Bench.introduction));
    if (lastPage) await lastPage.context().close();
    lastPage = page;
  }

  // Keys into the open field: a digit, then Backspace rubbing it out.
  const page = lastPage;
  await page.keyboard.press('y');
  await page.waitForFunction(() => document.getElementById('screen').textContent.includes('MHZ'));
  await page.waitForTimeout(200);
  await page.evaluate(() => { window.quad3Bench.presses = []; window.quad3Bench.changes = []; });
  for (let i = 0; i < kKeys; ++i) {
    await page.keyboard.press(i % 2 === 0 ? '1' : 'Backspace');
    await page.waitForFunction((count) => window.quad3Bench.changes.length >= count, i + 1);
  }
  const { presses, changes } = await page.evaluate(() => window.quad3Bench);
  const toScreen = changes.map((change, i) => change.changed - presses[i]);
  const toFrame = changes.map((change, i) => change.frame - presses[i]);
  const size = await siteBytes();

  console.log(`browser build in headless Chromium ${browser.version()}, ${kLoads} loads, ${kKeys} keys`);
  console.log('figure                                   median (min-max)   target');
  console.log(`navigation to complete introduction (ms) ${summary(loads).padEnd(18)} <= 300`);
  console.log(`key to updated screen text (ms)          ${summary(toScreen).padEnd(18)} <= 16`);
  console.log(`key to the next frame after it (ms)      ${summary(toFrame).padEnd(18)} <= 16`);
  console.log(`site size (bytes)                        ${String(size.total).padEnd(18)} <= 409600`);
  console.log(`  ${size.files.join(', ')}`);
} finally {
  await close();
}
