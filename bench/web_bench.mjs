// The browser build's figures in headless Chromium on this machine, each
// beside a floor page measured in the same run, by the same server and
// browser, the two taken in turn: navigation to the complete introduction
// beside a static page holding the same 25 lines, and key press to screen
// text beside a static page that updates one line on keydown. Then the
// site's size, raw and gzipped, and Lighthouse's performance score as a phone
// and as a desktop.
// Usage: node bench/web_bench.mjs SITE_DIR

import { execFileSync } from 'node:child_process';
import { cp, mkdtemp, readFile, readdir, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { lighthouseScores } from '../tests/support/lighthouse.mjs';
import { openSite } from '../tests/support/site_browser.mjs';

const siteDir = process.argv[2];
const kLoads = 80;
const kKeys = 100;
// The files a visitor fetches, against the size targets; the icons apart.
const kSiteFiles = ['index.html', 'quad3.js', 'quad3.wasm', 'service-worker.js',
  'manifest.webmanifest'];

// The introduction's rows as the page carries them, for the floor pages.
async function introductionRows() {
  const page = await readFile(join(siteDir, 'index.html'), 'utf8');
  const [, rows] = page.match(/<pre id="screen"[^>]*>\n?([\s\S]*?)<\/pre>/);
  return rows.replace(/<[^>]*>/g, '');
}

// The floor pages: the same text, nothing else; the key page changes its
// fourth row on every keydown.
function floorPages(rows) {
  const head = '<!doctype html><html lang="en"><meta charset="utf-8"><title>floor</title>' +
      '<body style="background:#000;color:#aaa">';
  const load = `${head}<pre id="screen">\n${rows}</pre></body></html>\n`;
  const keys = `${head}<pre id="screen"></pre><script>
    var lines = ${JSON.stringify(rows.replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>').split('\n'))}
        .map(function (line) { return document.createTextNode(line + '\\n'); });
    var screen = document.getElementById('screen');
    lines.forEach(function (line) { screen.appendChild(line); });
    var typed = '';
    addEventListener('keydown', function (event) {
      typed = event.key === 'Backspace' ? typed.slice(0, -1) : typed + event.key;
      lines[3].data = '    ' + typed + '\\n';
    });
  </script></body></html>\n`;
  return { load, keys };
}

// Times on the page's own clock (ms since navigation started): when the
// introduction was complete on the screen and painted, and for every key the
// press, the screen change and the first frame after it.
function watchPage() {
  const bench = { textComplete: null, painted: null, presses: [], changes: [] };
  window.quad3Bench = bench;
  addEventListener('keydown', (event) => bench.presses.push(event.timeStamp), true);
  new PerformanceObserver((entries) => {
    for (const entry of entries.getEntries()) {
      if (entry.name === 'first-contentful-paint') bench.painted = entry.startTime;
    }
  }).observe({ type: 'paint', buffered: true });
  const complete = (screen) => screen.textContent.includes('Y or N');
  addEventListener('DOMContentLoaded', () => {
    const screen = document.getElementById('screen');
    if (complete(screen)) bench.textComplete = performance.now();
    new MutationObserver(() => {
      const changed = performance.now();
      if (bench.textComplete === null && complete(screen)) bench.textComplete = changed;
      requestAnimationFrame(() => bench.changes.push({ changed, frame: performance.now() }));
    }).observe(screen, { childList: true, characterData: true, subtree: true });
  });
}

// Navigation start to the introduction whole and painted.
async function introductionTime(page) {
  await page.waitForFunction(() => window.quad3Bench.textComplete !== null &&
      window.quad3Bench.painted !== null);
  return page.evaluate(() => Math.max(window.quad3Bench.textComplete, window.quad3Bench.painted));
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const format = (ms) => ms.toFixed(1);
  return `${format(median(values))} (${format(sorted[0])}-${format(sorted.at(-1))})`;
}

async function newPage(browser, url) {
  // A new context each time: nothing cached, as on a first visit.
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.addInitScript(watchPage);
  await page.goto(url);
  return page;
}

// Each key, then its screen change: key to text, and key to the frame after.
async function pressKeys(pages) {
  for (const page of pages) {
    await page.evaluate(() => { window.quad3Bench.presses = []; window.quad3Bench.changes = []; });
  }
  for (let i = 0; i < kKeys; ++i) {
    for (const page of pages) {
      await page.keyboard.press(i % 2 === 0 ? '1' : 'Backspace');
      await page.waitForFunction((count) => window.quad3Bench.changes.length >= count, i + 1);
    }
  }
  const figures = [];
  for (const page of pages) {
    const { presses, changes } = await page.evaluate(() => window.quad3Bench);
    figures.push({
      toScreen: changes.map((change, i) => change.changed - presses[i]),
      toFrame: changes.map((change, i) => change.frame - presses[i]),
    });
  }
  return figures;
}

async function sizes() {
  const rows = [];
  for (const name of (await readdir(siteDir)).sort()) {
    const bytes = await readFile(join(siteDir, name));
    rows.push({ name, raw: (await stat(join(siteDir, name))).size,
      gzip: execFileSync('gzip', ['-9', '-n', '-c'], { input: bytes }).length });
  }
  const counted = rows.filter((row) => kSiteFiles.includes(row.name));
  const sum = (key) => counted.reduce((total, row) => total + row[key], 0);
  return { rows, raw: sum('raw'), gzip: sum('gzip') };
}

// One line of the table: the figure, quad3's, the floor's, and the target.
function line(figure, quad3, floor, target) {
  return `${figure.padEnd(38)} ${quad3.padEnd(20)} ${floor.padEnd(20)} ${target}`;
}

function verdict(value, limit) {
  return value <= limit ? 'met' : 'MISSED';
}

const served = await mkdtemp(join(tmpdir(), 'quad3-bench-'));
try {
  await cp(siteDir, served, { recursive: true });
  const floor = floorPages(await introductionRows());
  await writeFile(join(served, 'floor-load.html'), floor.load);
  await writeFile(join(served, 'floor-keys.html'), floor.keys);
  const { browser, url, close } = await openSite(served);
  try {
    const loads = { quad3: [], floor: [] };
    for (let i = 0; i < kLoads; ++i) {
      for (const [which, address] of [['quad3', url], ['floor', `${url}floor-load.html`]]) {
        const page = await newPage(browser, address);
        loads[which].push(await introductionTime(page));
        await page.context().close();
      }
    }

    // Keys into the open field, a digit and then Backspace rubbing it out,
    // and the same keys on the floor page, in turn.
    const quad3 = await newPage(browser, url);
    await quad3.waitForFunction(() => window.quad3EarlyKeys === null);
    await quad3.keyboard.press('y');
    await quad3.waitForFunction(() => document.getElementById('screen').textContent.includes('MHZ'));
    const floorKeys = await newPage(browser, `${url}floor-keys.html`);
    await quad3.waitForTimeout(200);
    const [keys, floorKeyFigures] = await pressKeys([quad3, floorKeys]);
    const size = await sizes();

    const loadRatio = median(loads.quad3) / median(loads.floor);
    const keyRatio = median(keys.toScreen) / median(floorKeyFigures.toScreen);
    console.log(`browser build in headless Chromium ${browser.version()}, ${kLoads} loads and ` +
        `${kKeys} keys of each page, taken in turn; median (min-max)`);
    console.log(line('figure', 'quad3', 'floor page', 'target'));
    console.log(line('navigation to complete introduction ms', summary(loads.quad3),
        summary(loads.floor), `<= 1.15 x floor: ${loadRatio.toFixed(2)} x, ` +
        verdict(loadRatio, 1.15)));
    console.log(line('key to updated screen text ms', summary(keys.toScreen),
        summary(floorKeyFigures.toScreen), `<= 1.5 x floor: ${keyRatio.toFixed(2)} x, ` +
        verdict(keyRatio, 1.5)));
    console.log(line('key to the next frame after it ms', summary(keys.toFrame),
        summary(floorKeyFigures.toFrame), '-'));
    console.log(line(`site bytes (${kSiteFiles.length} files)`, String(size.raw), '',
        `<= 115000: ${verdict(size.raw, 115000)}`));
    console.log(line('site bytes, each file gzip -9', String(size.gzip), '',
        `<= 55000: ${verdict(size.gzip, 55000)}`));
    console.log('  ' + size.rows.map((row) => `${row.name} ${row.raw} (${row.gzip})`).join(', '));
    for (const formFactor of ['mobile', 'desktop']) {
      const { scores } = await lighthouseScores(url, formFactor, ['performance']);
      console.log(line(`Lighthouse performance, ${formFactor}`, String(scores.performance), '',
          `>= 95: ${scores.performance >= 95 ? 'met' : 'MISSED'}`));
    }
  } finally {
    await close();
  }
} finally {
  await rm(served, { recursive: true, force: true });
}
