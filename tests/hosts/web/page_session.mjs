// Opens the browser build in Debian's Chromium, headless and muted, served
// from 127.0.0.1 on a port of its own. Shared by the browser test and the
// page benchmark.

import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { chromium } from 'playwright-core';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
};

// A static server for `siteDir`, as any static host would serve it.
async function serve(siteDir) {
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    const file = normalize(join(siteDir, path === '/' ? 'index.html' : path));
    try {
      if (!file.startsWith(normalize(siteDir))) throw new Error('outside the site');
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}

// Records every oscillator the page starts: frequency, wave type, and its
// start and stop times on the audio clock.
function watchOscillators() {
  window.quad3Tones = [];
  const { start, stop } = OscillatorNode.prototype;
  OscillatorNode.prototype.start = function (when = 0) {
    this.quad3Record = {
      frequency: this.frequency.value,
      type: this.type,
      start: when,
      startedAt: this.context.currentTime,
    };
    window.quad3Audio = this.context;
    window.quad3Tones.push(this.quad3Record);
    return start.call(this, when);
  };
  OscillatorNode.prototype.stop = function (when = 0) {
    if (this.quad3Record && this.quad3Record.stop === undefined) this.quad3Record.stop = when;
    return stop.call(this, when);
  };
}

export async function openSite(siteDir) {
  const server = await serve(siteDir);
  const args = ['--mute-audio'];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.addInitScript(watchOscillators);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const close = async () => {
    await browser.close();
    await new Promise((resolve) => server.close(resolve));
  };
  return { browser, page, url, close };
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
