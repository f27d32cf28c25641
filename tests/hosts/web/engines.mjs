// The three browser engines the page is tested in, each behind the few calls
// the tests make of a page (Playwright's names): Debian's Chromium through
// Playwright, Debian's Firefox ESR over WebDriver BiDi through Puppeteer, and
// Debian's WebKitGTK from Python under Xvfb (webkit_driver.py). All are
// headless or on a virtual screen, and muted.

import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';
import { kLaunchOptions } from '../../support/site_browser.mjs';

export const kEngines = ['chromium', 'firefox', 'webkit'];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `check` in the page until it returns a true value, as Playwright's
// waitForFunction does.
async function pollUntil(page, check, argument, timeout = 10_000) {
  for (const deadline = Date.now() + timeout; ;) {
    const value = await page.evaluate(check, argument);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${check}`);
    await sleep(20);
  }
}

// What a zoomed window reports of its outer size, in the screen's pixels.
function reportOuterSize([width, height]) {
  Object.defineProperty(window, 'outerWidth', { get: () => width });
  Object.defineProperty(window, 'outerHeight', { get: () => height });
}

// Each window: { width, height, scale } in CSS pixels and device pixels per
// CSS pixel, and `outer` the outer window's size where it is not the same.
async function chromiumEngine() {
  const browser = await chromium.launch(kLaunchOptions);
  return {
    browser,
    async newWindow({ width, height, scale = 1, outer }) {
      const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
      const page = await context.newPage();
      if (outer) await page.addInitScript(reportOuterSize, outer);
      page.closeWindow = () => context.close();
      return page;
    },
    close: () => browser.close(),
  };
}

async function firefoxEngine() {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    headless: true,
    extraPrefsFirefox: { 'media.volume_scale': '0.0' },
  });
  return {
    browser,
    async newWindow({ width, height, scale = 1, outer }) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width, height, deviceScaleFactor: scale });
      // Headless, its outer window keeps its own size whatever the page's.
      await page.evaluateOnNewDocument(reportOuterSize, outer ?? [width, height]);
      return {
        goto: (url) => page.goto(url),
        reload: () => page.reload(),
        evaluate: (check, argument) => page.evaluate(check, argument),
        waitForTimeout: sleep,
        waitForFunction(check, argument) { return pollUntil(this, check, argument); },
        keyboard: { press: (key) => page.keyboard.press(key) },
        screenshot: async () => Buffer.from(await page.screenshot()),
        pdf: async () => Buffer.from(await page.pdf({ format: 'A4' })),
        setViewportSize: (size) => page.setViewport({ ...size, deviceScaleFactor: scale }),
        closeWindow: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

// The `code` a key has on a US keyboard, for the keys the tests press.
function keyCode(key) {
  if (/^[a-z]$/i.test(key)) return `Key${key.toUpperCase()}`;
  if (/^[0-9]$/.test(key)) return `Digit${key}`;
  return { '.': 'Period', ',': 'Comma', ' ': 'Space', '-': 'Minus' }[key] ?? key;
}

// WebKitGTK takes no keys from outside but through a window system: keys
// are keydown and keyup events dispatched in the page, as a keyboard's
// would reach it.
function dispatchKey({ key, code }) {
  const target = document.activeElement || document.body;
  for (const type of ['keydown', 'keyup']) {
    target.dispatchEvent(new KeyboardEvent(type, { key, code, bubbles: true, cancelable: true }));
  }
}

const kWebKitDriver = fileURLToPath(new URL('webkit_driver.py', import.meta.url));

// One driver, and so one window system, for each window: the device pixel
// ratio is the process's.
async function openWebKitWindow({ width, height, scale = 1 }) {
  const driver = spawn('xvfb-run', ['-a', '-s', '-screen 0 2560x1600x24', '/usr/bin/python3', kWebKitDriver],
    { env: { ...process.env, GDK_SCALE: String(scale), NO_AT_BRIDGE: '1' }, stdio: ['pipe', 'pipe', 'inherit'] });
  const answers = createInterface({ input: driver.stdout });
  const waiting = [];
  answers.on('line', (line) => {
    if (!line.startsWith('{')) return;
    waiting.shift()?.(JSON.parse(line));
  });
  const ended = new Promise((resolve) => driver.on('exit', resolve));
  const ask = (request) => new Promise((resolve, reject) => {
    waiting.push((answer) => (answer.error !== undefined ? reject(new Error(answer.error)) : resolve(answer.value)));
    driver.stdin.write(JSON.stringify(request) + '\n');
  });
  const page = {
    goto: (url) => ask({ load: url }),
    reload: () => ask({ run: 'location.reload(); return null;' }).then(() => sleep(500)),
    evaluate: (check, argument) =>
      ask({ run: `return await (${check})(${argument === undefined ? '' : JSON.stringify(argument)});` }),
    waitForTimeout: sleep,
    waitForFunction(check, argument) { return pollUntil(this, check, argument); },
    keyboard: { press: (key) => page.evaluate(dispatchKey, { key, code: keyCode(key) }) },
    screenshot: async () => Buffer.from(await ask({ snapshot: true }), 'base64'),
    setViewportSize: ({ width: w, height: h }) => ask({ size: [w, h] }),
    zoom: (level) => ask({ zoom: level }),
    async pdf() {
      const folder = await mkdtemp(join(tmpdir(), 'quad3-print-'));
      try {
        return await readFile(await ask({ print: join(folder, 'page.pdf') }));
      } finally {
        await rm(folder, { recursive: true, force: true });
      }
    },
    async closeWindow() {
      driver.stdin.end();
      await ended;
    },
  };
  await page.setViewportSize({ width, height });
  return page;
}

async function webkitEngine() {
  return { browser: null, newWindow: openWebKitWindow, close: async () => {} };
}

export async function launchEngine(name) {
  return { chromium: chromiumEngine, firefox: firefoxEngine, webkit: webkitEngine }[name]();
}
