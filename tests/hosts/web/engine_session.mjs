// The page in one browser engine (engines.mjs): a whole design, the farewell
// and a run again; the grid fitting each window at each pixel density with
// the frames' double lines whole, no pixel row down them darker than 90 % of
// the line's own; the same on paper, rastered at 600 dpi; and zoomed to 200 %,
// text twice the size with the cursor kept in view. A screenshot of each
// window and the printed page are left in OUT_DIR. A wrong cell width kept
// from a last visit is mended after the first paint. PART "design" is the
// design, print, zoom and the kept widths, "windows-K-of-N" every Nth window
// and density from the Kth, so that the parts run side by side.
// Usage: node engine_session.mjs ENGINE PART SITE_DIR FIXTURE_DIR OUT_DIR

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { launchEngine } from './engines.mjs';
import { designThenFarewell, expectProgramRunning, expectScreen as expectFixture, pngBrightness } from './page_session.mjs';
import { serve } from '../../support/site_browser.mjs';

const [engineName, part, siteDir, fixtureDir, outDir] = process.argv.slice(2);
const windowsShare = /^windows-([1-9][0-9]*)-of-([1-9][0-9]*)$/.exec(part);
assert.ok(part === 'design' || (windowsShare && Number(windowsShare[1]) <= Number(windowsShare[2])),
          `no such PART: ${part}`);
await mkdir(outDir, { recursive: true });

// WebKitGTK takes its density from GDK_SCALE, a whole number.
const kScales = engineName === 'webkit' ? [1, 2, 3] : [1, 1.5, 2, 2.625, 3];
const kWindows = [[390, 844], [844, 390], [1280, 800], [1440, 900]];

const expectScreen = (page, fixture) => expectFixture(page, fixtureDir, fixture);

async function type(page, keys) {
  for (const key of keys) await page.keyboard.press(key);
}

// The grid, the window and what scrolls, in CSS pixels; the font's size.
async function layout(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
      return { left, top, right, bottom, width, height };
    };
    const body = document.body;
    return {
      grid: box(document.getElementById('console')),
      field: box(document.getElementById('field')),
      window: { width: innerWidth, height: innerHeight },
      scrolls: { width: body.scrollWidth > body.clientWidth, height: body.scrollHeight > body.clientHeight },
      font: parseFloat(getComputedStyle(document.getElementById('console')).fontSize),
      corners: [document.querySelector('footer'), document.getElementById('leave')].map(box),
    };
  });
}

// Rows (or columns) of pixels down (or along) a double line whose summed
// brightness falls below 90 % of the line's usual: seams and gaps.
function seams(sums) {
  const sorted = [...sums].sort((a, b) => a - b);
  const usual = sorted[Math.floor(sorted.length / 2)];
  return sums.filter((sum) => sum < 0.9 * usual).length;
}

// Down the introduction's outer frame, column 2 from row 3 to row 21, and
// along its top, row 1 from column 3 to column 78: all double line.
function frameSeams(image, grid, ratio) {
  const cell = { width: (grid.width / 80) * ratio, height: (grid.height / 25) * ratio };
  const left = grid.left * ratio;
  const top = grid.top * ratio;
  const down = [];
  for (let y = Math.ceil(top + 2.5 * cell.height); y < Math.floor(top + 20.5 * cell.height); ++y) {
    let sum = 0;
    for (let x = Math.floor(left + cell.width); x < Math.ceil(left + 2 * cell.width); ++x) sum += image.at(x, y);
    down.push(sum);
  }
  const along = [];
  for (let x = Math.ceil(left + 2 * cell.width); x < Math.floor(left + 78 * cell.width); ++x) {
    let sum = 0;
    for (let y = Math.floor(top); y < Math.ceil(top + cell.height); ++y) sum += image.at(x, y);
    along.push(sum);
  }
  return { down: seams(down), along: seams(along) };
}

// A screenshot of the settled page and the seams in its frame. On a busy
// machine a new window may still be settling when it is first taken (its
// size, or the frames' drawing a frame behind), so a shot whose grid moved
// meanwhile, or that shows seams, is taken again a little later; a real seam
// is in every shot.
async function shotOfTheFrame(page, width) {
  let shot;
  for (let attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) await new Promise((resolve) => setTimeout(resolve, 250));
    const before = await layout(page);
    const png = await page.screenshot();
    const after = await layout(page);
    const image = pngBrightness(png);
    shot = { png, found: frameSeams(image, after.grid, image.width / width) };
    const settled = JSON.stringify(before) === JSON.stringify(after);
    if (settled && shot.found.down === 0 && shot.found.along === 0) break;
  }
  return shot;
}

// The grid fills its window unless its text is at its least size, and then
// only scrolls; the double lines join.
async function expectFitsWithoutSeams(page, what, [width, height], shotName, figures) {
  const got = await layout(page);
  const { grid } = got;
  const detail = `${what}: ${JSON.stringify(got)}`;
  assert.ok(got.font >= 12, `${detail}: text at least 12 px`);
  if (got.font > 12) {
    assert.ok(grid.left >= 0 && grid.top >= 0 && grid.right <= width + 0.5 && grid.bottom <= height + 0.5, detail);
    assert.ok(!got.scrolls.width && !got.scrolls.height, `${detail}: scrolls`);
    const filled = Math.max(grid.width / width, grid.height / height);
    assert.ok(filled >= 0.95, `${detail}: fills ${filled}`);
  }
  const { png, found } = await shotOfTheFrame(page, width);
  await writeFile(join(outDir, `${engineName}-${shotName}.png`), png);
  figures.push(`${shotName} ${found.down}/${found.along}`);
  assert.deepEqual(found, { down: 0, along: 0 }, `${what}: seams down and along the frame`);
}

async function checkWindow(engine, url, [width, height], scale, figures) {
  const page = await engine.newWindow({ width, height, scale });
  try {
    await page.goto(url);
    await expectScreen(page, 'introduction');
    await expectFitsWithoutSeams(page, `${engineName} ${width} x ${height} at ${scale}`, [width, height],
                                 `${width}x${height}-${scale}`, figures);
  } finally {
    await page.closeWindow();
  }
}

// A cell's width that the last visit kept, but that is not the font's (one
// far too narrow, which lays the first paint out wider than the window, and
// one too wide), is measured after the first paint and mended: the grid
// ends fitting its window with its lines whole, and the width kept is the
// one the build read from the font's file.
async function keptWidthsMended(engine, url) {
  const size = [1280, 800];
  const figures = [];
  for (const planted of ['0.5', '0.7']) {
    const page = await engine.newWindow({ width: size[0], height: size[1] });
    try {
      await page.goto(url);
      await expectProgramRunning(page);
      const font = Number(await page.evaluate(() => Array.prototype.find.call(document.styleSheets[0].cssRules,
          (rule) => rule.selectorText === 'main').style.getPropertyValue('--width')));
      await page.evaluate((width) => localStorage.setItem('quad3.cellWidth', width), planted);
      await page.goto(url);
      await expectProgramRunning(page);
      await expectFitsWithoutSeams(page, `${engineName}, ${planted} kept`, size, `kept-${planted}`, figures);
      const kept = Number(await page.evaluate(() => localStorage.getItem('quad3.cellWidth')));
      assert.ok(Math.abs(kept - font) < 1e-3, `${planted} kept: ${kept} kept, the font's ${font}`);
    } finally {
      await page.closeWindow();
    }
  }
  return figures.join(', ');
}

async function wholeDesign(engine, url) {
  const page = await engine.newWindow({ width: 1280, height: 800 });
  try {
    await page.goto(url);
    await designThenFarewell(page, fixtureDir);
    await page.waitForFunction(() => 'finished' in document.body.dataset);
    await type(page, ['Enter']);
    await expectScreen(page, 'introduction');
    await expectProgramRunning(page);
    await type(page, ['y', '1', 'Enter']);
    await expectScreen(page, 'results_1');
    if (page.pdf) return await page.pdf();
    return null;
  } finally {
    await page.closeWindow();
  }
}

// The printed results, rastered at 600 dpi: down the leftmost double line
// (the outer frame's), no seam.
function printSeams(pdf) {
  const raster = execFileSync('pdftoppm', ['-r', '600', '-gray', '-png', '-f', '1', '-l', '1', '-', ],
    { input: pdf, maxBuffer: 1 << 28 });
  const image = pngBrightness(raster);
  const darkness = (x, y) => 255 - image.at(x, y);
  const columns = Array.from({ length: Math.floor(image.width / 3) }, (_, x) => {
    let dark = 0;
    for (let y = 0; y < image.height; ++y) dark += darkness(x, y) > 128 ? 1 : 0;
    return dark;
  });
  const longest = Math.max(...columns);
  const rail = columns.findIndex((count) => count >= 0.9 * longest);
  let railEnd = rail;
  while (columns[railEnd + 1] >= 0.5 * longest) ++railEnd;
  const rows = [];
  for (let y = 0; y < image.height; ++y) if (darkness(rail + ((railEnd - rail) >> 1), y) > 128) rows.push(y);
  const [first, last] = [rows[0], rows.at(-1)];
  const margin = Math.ceil((last - first) / 50);
  const sums = [];
  for (let y = first + margin; y < last - margin; ++y) {
    let sum = 0;
    for (let x = rail; x <= railEnd; ++x) sum += darkness(x, y);
    sums.push(sum);
  }
  return { seams: seams(sums), railPixels: railEnd - rail + 1, length: last - first };
}

// 200 % zoom as the browser reports it: the same window in the screen's
// pixels, twice the device pixels to each of the page's, half as many of
// them across and down. WebKitGTK zooms for real.
async function zoomed(engine, url, normalCell) {
  const [width, height] = [1280, 800];
  const page = engineName === 'webkit' ?
    await engine.newWindow({ width, height }) :
    await engine.newWindow({ width: width / 2, height: height / 2, scale: 2, outer: [width, height] });
  try {
    await page.goto(url);
    if (page.zoom) await page.zoom(2);
    await expectScreen(page, 'introduction');
    await expectProgramRunning(page);
    const cellNow = async () => {
      const got = await layout(page);
      const png = pngBrightness(await page.screenshot());
      return { ...got, cell: (got.grid.width / 80) * (png.width / got.window.width) };
    };
    const first = await cellNow();
    const growth = first.cell / normalCell;
    assert.ok(growth >= 1.9, `zoomed text ${first.cell} device px a cell against ${normalCell}`);
    const inView = async (what) => {
      await page.waitForTimeout(100);
      const { field, window, corners, grid } = await layout(page);
      assert.ok(field.left >= 0 && field.top >= 0 && field.right <= window.width && field.bottom <= window.height,
                `zoomed, ${what}: the cursor's cell ${JSON.stringify(field)} in ${JSON.stringify(window)}`);
      for (const corner of corners) {
        const overlaps = corner.width > 0 && corner.left < grid.right && corner.right > grid.left &&
            corner.top < grid.bottom && corner.bottom > grid.top;
        assert.ok(!overlaps, `zoomed, ${what}: ${JSON.stringify(corner)} over the grid ${JSON.stringify(grid)}`);
      }
    };
    await inView('introduction');
    await type(page, ['y']);
    await expectScreen(page, 'entry');
    await inView('entry');
    await type(page, ['1', '4', '.', '2', 'Enter']);
    await expectScreen(page, 'results_14_2');
    await inView('results');
    await type(page, ['n']);
    await expectScreen(page, 'farewell');
    return growth;
  } finally {
    await page.closeWindow();
  }
}

const server = await serve({ dir: siteDir });
const url = `http://127.0.0.1:${server.address().port}/`;
const engine = await launchEngine(engineName);

// Every `shares`th window and density from the `share`th (from 0): the grid
// fitting it, and the frame's seams.
async function windows(share, shares) {
  const figures = [];
  const all = kWindows.flatMap((size) => kScales.map((scale) => [size, scale]));
  for (let i = share; i < all.length; i += shares) await checkWindow(engine, url, ...all[i], figures);
  return `seams down/along the frame ${figures.join(', ')}; screenshots in ${outDir}`;
}

async function designPrintAndZoom() {
  const printed = await wholeDesign(engine, url);
  let printFigure = 'not printed';
  if (printed) {
    await writeFile(join(outDir, `${engineName}-results.pdf`), printed);
    const found = printSeams(printed);
    printFigure = `${found.seams} seams in ${found.length} px of line ${found.railPixels} px wide`;
    assert.equal(found.seams, 0, `${engineName}: printed at 600 dpi: ${printFigure}`);
  }
  const normal = await engine.newWindow({ width: 1280, height: 800 });
  await normal.goto(url);
  const { grid } = await layout(normal);
  await normal.closeWindow();
  const growth = await zoomed(engine, url, grid.width / 80);
  const mended = await keptWidthsMended(engine, url);
  return `a design, the farewell and a run again; printed at 600 dpi ${printFigure}; zoomed to 200 % ` +
      `the text is ${growth.toFixed(2)} times as large, the cursor in view; wrong kept cell widths ` +
      `mended, seams ${mended}`;
}

try {
  console.log(`${engineName} session, ${part}: ${await (windowsShare ? windows(Number(windowsShare[1]) - 1, Number(windowsShare[2])) : designPrintAndZoom())}`);
} finally {
  await engine.close();
  server.close();
}
