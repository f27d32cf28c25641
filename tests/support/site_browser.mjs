// Opens the browser build in Debian's Chromium, headless and muted, served
// from 127.0.0.1 on a port of its own. Shared by the browser tests and the
// page benchmark.

import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { chromium } from 'playwright-core';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// A static server for `site.dir`, as any static host would serve it, with
// ten minutes' freshness; each path asked for is added to `site.requests`
// when there is one.
export async function serve(site) {
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    site.requests?.push(path);
    const file = normalize(join(site.dir, path === '/' ? 'index.html' : path));
    try {
      if (!file.startsWith(normalize(site.dir))) throw new Error('outside the site');
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'max-age=600' });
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

// Debian's Chromium, headless and muted. Its sandbox refuses to run as root.
export const kLaunchOptions = {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--mute-audio', ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
};

// `serveFrom(dir)` serves another site at the same address from then on,
// as a new build would be served.
export async function openSite(siteDir) {
  const site = { dir: siteDir };
  const server = await serve(site);
  const browser = await chromium.launch(kLaunchOptions);
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.addInitScript(watchOscillators);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const close = async () => {
    await browser.close();
    await new Promise((resolve) => server.close(resolve));
  };
  return { browser, page, url, close, site, serveFrom: (dir) => { site.dir = dir; } };
}
