// The page's layout in headless Chromium: the 80 x 25 grid fills each window
// without overflowing it, from the first load and after a resize, or where
// that would make its text smaller than 12 px it keeps that size and scrolls;
// printing gives the whole results screen on one page. A screenshot of each
// window and both printed pages are written to OUT_DIR for a person to look
// at. (engine_session.mjs checks the frames' lines in every engine.)
// Usage: node page_layout.mjs SITE_DIR FIXTURE_DIR OUT_DIR

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { expectProgramRunning, expectScreen } from './page_session.mjs';
import { openSite } from '../../support/site_browser.mjs';

const [siteDir, fixtureDir, outDir] = process.argv.slice(2);
await mkdir(outDir, { recursive: true });

const kWindows = [[390, 844], [844, 390], [412, 915], [600, 900], [800, 600], [1024, 768],
                  [1280, 720], [1920, 1080]];

async function nextFrames(page) {
  await page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// The grid lies inside the window, fills it along its limiting side to
// within 5 %, and nothing scrolls; or, in a window too small for that at
// 12 px, its text is 12 px and only the page's body scrolls.
async function expectFits(page, what) {
  const got = await page.evaluate(() => {
    const grid = document.getElementById('console').getBoundingClientRect();
    const root = document.documentElement;
    return {
      grid: { left: grid.left, top: grid.top, right: grid.right, bottom: grid.bottom },
      window: [innerWidth, innerHeight],
      scroll: [root.scrollWidth, root.scrollHeight, document.body.scrollWidth, document.body.scrollHeight],
      font: parseFloat(getComputedStyle(document.getElementById('console')).fontSize),
    };
  });
  const [width, height] = got.window;
  const { grid } = got;
  const detail = `${what}: ${JSON.stringify(got)}`;
  const least = (12 * 80 * 0.6 > width || 12 * 25 * 1.2 > height);
  if (least) {
    assert.equal(got.font, 12, `${detail}: at the least size`);
    assert.ok(got.scroll[0] <= width && got.scroll[1] <= height, `${detail}: the window scrolls`);
    return;
  }
  assert.ok(grid.left >= 0 && grid.top >= 0 && grid.right <= width && grid.bottom <= height, detail);
  const filled = Math.max((grid.right - grid.left) / width, (grid.bottom - grid.top) / height);
  assert.ok(filled >= 0.95, `${detail}: fills ${filled}`);
  const [scrollWidth, scrollHeight, bodyWidth, bodyHeight] = got.scroll;
  assert.ok(scrollWidth <= width && bodyWidth <= width, `${detail}: overflows across`);
  assert.ok(scrollHeight <= height && bodyHeight <= height, `${detail}: overflows down`);
}

async function openWindow(browser, [width, height], options = {}) {
  const context = await browser.newContext({ viewport: { width, height }, ...options });
  return { context, page: await context.newPage() };
}

// The page as a browser whose calc() has neither round() nor the dynamic
// viewport's units sees it: the style sheet's sizing dropped, and the page
// told so when it asks.
async function openOlderBrowserWindow(browser, size) {
  const window = await openWindow(browser, size);
  await window.page.route('**/', async (route) => {
    const response = await route.fetch();
    const page = (await response.text()).replace(/font-size: round\([^;]*;/, '');
    await route.fulfill({ response, body: page });
  });
  await window.page.addInitScript(() => {
    const supports = CSS.supports;
    CSS.supports = (...query) => !query.join(':').includes('round(') && supports(...query);
  });
  return window;
}

// pdftotext's text of each printed page that has any.
function printedPages(pdf) {
  const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
  return text.split('\f').filter((page) => page.trim() !== '');
}

const kResults = ['74.3', '18.6', '13.1', '70.8', '17.7', '12.5', '67.2', '16.8', '11.9'];

const { browser, url, close } = await openSite(siteDir);
try {
  for (const [index, size] of kWindows.entries()) {
    const what = `${size[0]} x ${size[1]}`;
    const { context, page } = await openWindow(browser, size);
    await page.goto(url);
    await expectFits(page, `${what}, first load`);
    await expectScreen(page, fixtureDir, 'introduction');
    await expectFits(page, `${what}, introduction`);
    await page.screenshot({ path: join(outDir, `window-${size[0]}x${size[1]}.png`) });
    const [otherWidth, otherHeight] = kWindows[(index + 1) % kWindows.length];
    await page.setViewportSize({ width: otherWidth, height: otherHeight });
    await nextFrames(page);
    await expectFits(page, `${what} resized to ${otherWidth} x ${otherHeight}`);
    await page.setViewportSize({ width: size[0], height: size[1] });
    await nextFrames(page);
    await expectFits(page, `${what} resized back`);
    await context.close();
  }

  for (const size of [[390, 844], [844, 390], [1280, 720], [1920, 1080]]) {
    const what = `${size[0]} x ${size[1]} without round() in calc()`;
    const { context, page } = await openOlderBrowserWindow(browser, size);
    await page.goto(url);
    await nextFrames(page);
    await expectFits(page, what);
    await page.setViewportSize({ width: size[1], height: size[0] });
    await nextFrames(page);
    await expectFits(page, `${what}, turned`);
    await context.close();
  }

  // Printed from a touch device, whose touch keys and hint must not print.
  const { context, page } = await openWindow(browser, [1280, 720], { hasTouch: true });
  await page.goto(url);
  await expectScreen(page, fixtureDir, 'introduction');
  await expectProgramRunning(page);
  for (const key of ['y', '1', '4', '.', '2', 'Enter']) await page.keyboard.press(key);
  await expectScreen(page, fixtureDir, 'results_14_2');
  for (const format of ['A4', 'Letter']) {
    const pdf = join(outDir, `results-${format}.pdf`);
    await page.pdf({ path: pdf, format });
    const pages = printedPages(pdf);
    assert.equal(pages.length, 1, `${format}: one page, not ${pages.length}`);
    const [text] = pages;
    assert.match(text, /╔═{75}╗/, `${format}: the outer frame's top row, both corners\n${text}`);
    assert.match(text, /╚═+DESIGN ANOTHER 3 ELEMENT QUAD {3}Y or N═+╝/, `${format}: its bottom row`);
    for (const value of kResults) {
      assert.match(text, new RegExp(`${value.replace('.', '\\.')} feet`), `${format}: ${value} feet`);
    }
    assert.doesNotMatch(text, /Tap to type|Esc|⌫/, `${format}: no touch keys or hint`);
  }
  await page.emulateMedia({ media: 'print' });
  const colours = await page.evaluate(() => [document.getElementById('console'), document.body]
    .map((element) => [getComputedStyle(element).color, getComputedStyle(element).backgroundColor]));
  assert.deepEqual(colours[0], ['rgb(0, 0, 0)', 'rgb(255, 255, 255)'], 'printed black on white');
  assert.equal(colours[1][1], 'rgb(255, 255, 255)', 'printed on a white page');
  await context.close();
  console.log(`page layout: ${kWindows.length} windows fit, before and after a resize, ` +
              'and fit without round() in calc(); ' +
              `A4 and Letter print the whole results screen; screenshots in ${outDir}`);
} finally {
  await close();
}
