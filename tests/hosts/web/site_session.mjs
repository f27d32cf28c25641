// The site as a visitor installs and keeps it, in headless Chromium: the
// first screen before any WebAssembly, keys typed while the program loads,
// each file downloaded once on a first visit, installability and the
// manifest's icons, a whole design offline, kept files whose bytes went bad
// mended (and said so offline), and a new build taking over the cache.
// Usage: node site_session.mjs SITE_DIR FIXTURE_DIR

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { designThenFarewell, expectProgramRunning, expectScreen as expectFixture } from './page_session.mjs';
import { kLaunchOptions, openSite } from '../../support/site_browser.mjs';

const [siteDir, fixtureDir] = process.argv.slice(2);
// The files the worker keeps, as the build listed them.
const kKept = JSON.parse((await readFile(join(siteDir, 'service-worker.js'), 'utf8'))
  .match(/var files = (\[.*\]);/)[1]).map(([name]) => name);

const expectScreen = (page, fixture) => expectFixture(page, fixtureDir, fixture);

async function type(page, keys) {
  for (const key of keys) await page.keyboard.press(key);
}

async function newPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  return context.newPage();
}

// Polls `check`, which the page runs and which may be asynchronous, until it
// holds (waitForFunction takes a promise for a true value).
async function waitInPage(page, what, check, argument) {
  for (const deadline = Date.now() + 10_000; Date.now() < deadline;) {
    if (await page.evaluate(check, argument)) return;
    await page.waitForTimeout(50);
  }
  assert.fail(`${what} within 10 s`);
}

// Until the page is controlled by its worker, with every file in the cache.
async function waitForServiceWorker(page) {
  await waitInPage(page, 'the worker controls the page and caches the site', async (count) => {
    if (!navigator.serviceWorker.controller) return false;
    const names = await caches.keys();
    return names.length === 1 && (await (await caches.open(names[0])).keys()).length === count;
  }, kKept.length);
}

// The chunk types of a PNG file, in order.
function pngChunks(bytes) {
  const types = [];
  for (let at = 8; at < bytes.length; at += 12 + bytes.readUInt32BE(at)) {
    types.push(bytes.toString('latin1', at + 4, at + 8));
  }
  return types;
}

async function firstScreenWithoutProgram(browser, url) {
  const page = await newPage(browser);
  await page.route('**/quad3.js', (route) => route.abort());
  await page.goto(url);
  await expectScreen(page, 'introduction');
  await page.context().close();
}

// A key typed while the program still loads answers its first question.
async function keysBeforeTheProgram(browser, url) {
  const page = await newPage(browser);
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.route('**/quad3.js', async (route) => { await held; await route.continue(); });
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await type(page, ['y']);
  release();
  await expectScreen(page, 'entry');
  await page.context().close();
}

// In a profile of its own: Chromium installs nothing from an incognito one,
// which every other context here is.
async function installable(url) {
  const profile = await mkdtemp(join(tmpdir(), 'quad3-profile-'));
  const context = await chromium.launchPersistentContext(profile, kLaunchOptions);
  try {
    const page = context.pages()[0] ?? await context.newPage();
    await page.goto(url);
    await waitForServiceWorker(page);
    const session = await context.newCDPSession(page);
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'Chromium finds the page installable');
    await manifestIconsLoad(page, url);
  } finally {
    await context.close();
    await rm(profile, { recursive: true, force: true });
  }
}

async function manifestIconsLoad(page, url) {

  const manifest = await (await page.request.get(new URL('manifest.webmanifest', url).href)).json();
  assert.equal(manifest.display, 'standalone');
  for (const icon of manifest.icons) {
    const size = await page.evaluate(async (src) => {
      const image = new Image();
      image.src = src;
      await image.decode();
      return `${image.naturalWidth}x${image.naturalHeight}`;
    }, icon.src);
    assert.equal(size, icon.sizes, `icon ${icon.src} loads at its size`);
    const bytes = await readFile(join(siteDir, icon.src));
    assert.ok(!pngChunks(bytes).includes('tIME'), `${icon.src} carries no time stamp`);
  }
  assert.ok(manifest.icons.some((icon) => icon.purpose === 'maskable'), 'a maskable icon');
}

async function wholeDesignOffline(browser, url) {
  const page = await newPage(browser);
  await page.goto(url);
  await waitForServiceWorker(page);
  await page.context().setOffline(true);
  await page.reload();
  await designThenFarewell(page, fixtureDir);
  await page.context().close();
}

// A first visit fetches each of the site's files once: the page what it
// needs, the worker the rest, taking the page's from the browser's cache.
async function firstVisitFetchesEachFileOnce(browser, url, site) {
  site.requests = [];
  const page = await newPage(browser);
  await page.goto(url);
  await expectProgramRunning(page);
  await waitForServiceWorker(page);
  const requests = site.requests.map((path) => (path === '/' ? 'index.html' : path.slice(1))).sort();
  site.requests = null;
  assert.deepEqual(requests, [...kKept, 'service-worker.js'].sort(), 'each file fetched once');
  await page.context().close();
  return requests.length;
}

// A kept file whose bytes went bad is fetched again, and the page works on
// the next load; offline, the page says in words that it cannot start.
async function badKeptFilesMend(browser, url) {
  for (const file of ['quad3.wasm', 'quad3.js']) {
    const page = await newPage(browser);
    await page.goto(url);
    await waitForServiceWorker(page);
    const spoil = (name) => caches.keys().then((names) => caches.open(names[0]))
      .then((cache) => cache.put(name, new Response('not the file')));
    await page.evaluate(spoil, file);
    await page.context().setOffline(true);
    await page.reload();
    await page.waitForFunction(() => !document.getElementById('notice').hidden);
    assert.match(await page.locator('#notice').textContent(), /cannot start/, `${file} spoilt, offline`);
    await page.context().setOffline(false);
    await page.evaluate(spoil, file);
    await page.reload();
    await expectProgramRunning(page);
    await type(page, ['y', '1', '4', '.', '2', 'Enter']);
    await expectScreen(page, 'results_14_2');
    await page.context().close();
  }
}

// A rebuilt site, served at the same address: the next visit installs its
// files under its own cache, says that a new version is ready, the old
// cache goes, and the visit after shows the new page.
async function newBuildReplacesTheCache(browser, url, serveFrom) {
  const rebuilt = await mkdtemp(join(tmpdir(), 'quad3-rebuilt-'));
  try {
    await cp(siteDir, rebuilt, { recursive: true });
    const page = await newPage(browser);
    await page.goto(url);
    await waitForServiceWorker(page);
    const [oldCache] = await page.evaluate(() => caches.keys());

    // As the build would make it: the page changed, and the worker with its
    // new hash and a cache of its own.
    const index = await readFile(join(rebuilt, 'index.html'), 'utf8');
    const newIndex = index.replace('<title>', '<title>rebuilt ');
    await writeFile(join(rebuilt, 'index.html'), newIndex);
    const hash = (text) => createHash('sha256').update(text).digest('base64');
    const worker = await readFile(join(rebuilt, 'service-worker.js'), 'utf8');
    await writeFile(join(rebuilt, 'service-worker.js'),
      worker.replace(oldCache, 'quad3-rebuilt').replace(hash(index), hash(newIndex)));
    serveFrom(rebuilt);

    await page.reload();
    await waitInPage(page, 'the new build\'s cache replaces the old', async () => {
      const names = await caches.keys();
      return names.length === 1 && names[0] === 'quad3-rebuilt';
    });
    await page.waitForFunction(() => !document.getElementById('notice').hidden);
    assert.match(await page.locator('#notice').textContent(), /new version .* ready: reload/,
                 'the second visit says that the new version is ready');
    await page.reload();
    assert.match(await page.title(), /^rebuilt /, 'the next visit shows the new build');
    await page.context().close();
  } finally {
    serveFrom(siteDir);
    await rm(rebuilt, { recursive: true, force: true });
  }
}

const { browser, url, close, site, serveFrom } = await openSite(siteDir);
try {
  await firstScreenWithoutProgram(browser, url);
  await keysBeforeTheProgram(browser, url);
  const requests = await firstVisitFetchesEachFileOnce(browser, url, site);
  await installable(url);
  await wholeDesignOffline(browser, url);
  await badKeptFilesMend(browser, url);
  await newBuildReplacesTheCache(browser, url, serveFrom);
  console.log(`site session: first screen without the program, early keys, ${requests} requests on a ` +
      'first visit (each file once), installable, icons, offline design, spoilt kept files mended, new build');
} finally {
  await close();
}
