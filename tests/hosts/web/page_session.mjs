// What the browser tests read from the page: its screen against the
// fixtures, whether the program runs, and the brightness of a screenshot.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { inflateSync } from 'node:zlib';
import { join } from 'node:path';

// Waits up to 10 s for the page to show FIXTURE_DIR/NAME.txt, as `edit`
// changes it.
export async function expectScreen(page, fixtureDir, name, edit = (text) => text) {
  const want = edit(await readFile(join(fixtureDir, `${name}.txt`), 'utf8'));
  let got = '';
  for (const deadline = Date.now() + 10_000; Date.now() < deadline;) {
    got = await screenDump(page);
    if (got === want) return;
    await page.waitForTimeout(20);
  }
  assert.equal(got, want, `screen differs from fixture ${name}`);
}

// Waits until the program runs and takes keys itself. The page carries the
// introduction before that, so the screen alone does not say so: keys typed
// earlier wait for the program as typed ahead, and its entry field discards
// those it finds on opening, as the PC's does.
export async function expectProgramRunning(page) {
  await page.waitForFunction(() => window.quad3EarlyKeys === null, null, { timeout: 10_000 });
}

// From the introduction, a design of 14.2 MHz and the farewell.
export async function designThenFarewell(page, fixtureDir) {
  await expectScreen(page, fixtureDir, 'introduction');
  await expectProgramRunning(page);
  for (const key of ['y', '1', '4', '.', '2', 'Enter']) await page.keyboard.press(key);
  await expectScreen(page, fixtureDir, 'results_14_2');
  await page.keyboard.press('n');
  await expectScreen(page, fixtureDir, 'farewell');
}

// What the page shows, in the fixtures' form: the 25 rows with trailing
// blanks removed, then the cursor line.
export async function screenDump(page) {
  return page.evaluate(() => {
    const rows = document.getElementById('screen').textContent.split('\n');
    const cursor = document.getElementById('cursor');
    const { row, column, start, stop } = cursor.dataset;
    const state = cursor.hidden ? 'hidden' : 'visible';
    return rows.map((line) => line.trimEnd() + '\n').join('') +
        `cursor: row ${row}, column ${column}, ${state}, shape ${start}-${stop}\n`;
  });
}

// The brightness (the largest of red, green and blue) of each pixel of a PNG
// screenshot, as the browsers and pdftoppm write them: 8 bits a channel,
// grey, RGB or RGBA, not interlaced.
export function pngBrightness(png) {
  const width = png.readUInt32BE(16);
  const height = png.readUInt32BE(20);
  const [depth, colour, , , interlace] = png.subarray(24, 29);
  const channels = { 0: 1, 2: 3, 6: 4 }[colour];
  if (depth !== 8 || !channels || interlace !== 0) throw new Error('unexpected PNG format');
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    if (png.toString('latin1', at + 4, at + 8) === 'IDAT') chunks.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const data = inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const rows = [];
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = data[y * (stride + 1)];
    const line = Uint8Array.from(data.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? line[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      const paeth = () => {
        const p = left + up - upLeft;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        return a <= b && a <= c ? left : b <= c ? up : upLeft;
      };
      const predicted = [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
      line[i] = (line[i] + predicted) & 0xff;
    }
    const brightness = new Uint8Array(width);
    for (let x = 0, at = 0; x < width; ++x, at += channels) {
      brightness[x] = channels === 1 ? line[at] : Math.max(line[at], line[at + 1], line[at + 2]);
    }
    rows.push(brightness);
    previous = line;
  }
  return { width, height, at: (x, y) => rows[y][x] };
}
