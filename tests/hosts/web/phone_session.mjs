// The page on a phone, in Chromium's mobile emulation (touch, 390 x 844): a
// tap brings the focus to the hidden input, the soft keyboard's text, its
// keyCode 229 keys, compositions and deletions each reach the program once,
// and the touch keys type without taking the focus; the number pad while the
// field is open; portrait suggests turning the phone; with the soft keyboard
// up, and in a window 200 px high, every touch key and the cursor's row show.
// Screenshots of both orientations are written to OUT_DIR.
// Usage: node phone_session.mjs SITE_DIR FIXTURE_DIR OUT_DIR

import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { expectScreen as expectFixture } from './page_session.mjs';
import { openSite } from '../../support/site_browser.mjs';

const [siteDir, fixtureDir, outDir] = process.argv.slice(2);
await mkdir(outDir, { recursive: true });

async function expectScreen(page, fixture) {
  await expectFixture(page, fixtureDir, fixture);
}

async function focusedId(page) {
  return page.evaluate(() => document.activeElement && document.activeElement.id);
}

async function hintShows(page) {
  return page.evaluate(() => {
    const hint = document.getElementById('hint');
    const shown = hint.offsetParent !== null && getComputedStyle(hint).visibility === 'visible';
    return shown && hint.textContent;
  });
}

// Each touch key and the cursor's cell inside what shows of the window (the
// visual viewport), and the window itself never scrolls: only the page's
// body does, under the keys.
async function expectInsideTheWindow(page, what) {
  const got = await page.evaluate(() => {
    const visual = window.visualViewport;
    const boxes = [...document.querySelectorAll('#keys button'), document.getElementById('field')]
      .map((element) => element.getBoundingClientRect())
      .map(({ left, top, right, bottom }) => ({ left, top, right, bottom }));
    return { boxes, shown: { left: visual.offsetLeft, top: visual.offsetTop,
      right: visual.offsetLeft + visual.width, bottom: visual.offsetTop + visual.height },
      scrolls: document.documentElement.scrollWidth > innerWidth || document.documentElement.scrollHeight > innerHeight };
  });
  for (const box of got.boxes) {
    const inside = box.left >= got.shown.left - 0.5 && box.top >= got.shown.top - 0.5 &&
        box.right <= got.shown.right + 0.5 && box.bottom <= got.shown.bottom + 0.5;
    assert.ok(inside, `${what}: ${JSON.stringify(box)} outside ${JSON.stringify(got.shown)}`);
  }
  assert.ok(!got.scrolls, `${what}: the window overflows`);
}

// A soft keyboard `height` px high, as the browser reports it: the visual
// viewport that much shorter than the window, and a resize of it.
function softKeyboard(height) {
  const visual = window.visualViewport;
  const shown = { height: innerHeight - height };
  for (const [name, value] of Object.entries({ height: () => shown.height, offsetTop: () => 0, scale: () => 1 })) {
    Object.defineProperty(visual, name, { get: value, configurable: true });
  }
  visual.dispatchEvent(new Event('resize'));
}

async function inputAsks(page) {
  return page.evaluate(() => {
    const input = document.getElementById('typing');
    return [input.inputMode, input.enterKeyHint];
  });
}

// The field's cell on screen holds the hidden input.
async function expectInputOverTheField(page) {
  const { input, cell } = await page.evaluate(() => {
    const grid = document.getElementById('console').getBoundingClientRect();
    const { row, column } = document.getElementById('cursor').dataset;
    const box = document.getElementById('typing').getBoundingClientRect();
    return {
      input: [box.left + box.width / 2, box.top + box.height / 2],
      cell: [grid.left + (column - 1) * grid.width / 80, grid.top + (row - 1) * grid.height / 25,
             grid.width / 80, grid.height / 25],
    };
  });
  const [x, y] = input;
  const [left, top, width, height] = cell;
  assert.ok(x >= left && x <= left + width && y >= top && y <= top + height,
            `input centred at ${input}, not in the cell ${cell}`);
}

async function tapKey(page, label) {
  await page.getByRole('button', { name: label, exact: true }).tap();
}

const { browser, url, close } = await openSite(siteDir);
try {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await page.goto(url);
  await expectScreen(page, 'introduction');
  await expectInsideTheWindow(page, 'portrait');
  assert.equal(await page.locator('#turn').isVisible(), true, 'portrait suggests turning the phone');
  assert.equal(await hintShows(page), 'Tap to type', 'the hint before the first tap');
  assert.notEqual(await focusedId(page), 'typing', 'no focus before a tap');
  assert.deepEqual(await page.evaluate(() => {
    const input = document.getElementById('typing');
    return ['type', 'inputmode', 'autocapitalize', 'autocomplete', 'autocorrect', 'spellcheck']
      .map((name) => input.getAttribute(name));
  }), ['text', 'text', 'off', 'off', 'off', 'false'], 'the input asks for plain text as typed');
  assert.deepEqual(await inputAsks(page), ['text', 'enter'], 'plain keys at a question');
  await page.screenshot({ path: join(outDir, 'phone-390x844.png') });

  await page.tap('#screen');
  assert.equal(await focusedId(page), 'typing', 'a tap focuses the hidden input');
  assert.equal(await hintShows(page), false, 'no hint once the input has the focus');

  // Text as a soft keyboard inserts it, and its Enter.
  await page.keyboard.insertText('y');
  await expectScreen(page, 'entry');
  await expectInputOverTheField(page);
  await page.waitForFunction(() => document.getElementById('typing').inputMode === 'decimal');
  assert.deepEqual(await inputAsks(page), ['decimal', 'go'], 'the number pad while the field is open');
  await page.evaluate(softKeyboard, 350);
  await page.waitForTimeout(100);
  await expectInsideTheWindow(page, 'portrait, a 350 px keyboard up');
  await page.keyboard.insertText('14.2');
  await page.keyboard.press('Enter');
  await expectScreen(page, 'results_14_2');

  // A keyboard that sends every key as keyCode 229 with the text after it,
  // composes, and deletes through the input only.
  const unidentified = async (type) => cdp.send('Input.dispatchKeyEvent', {
    type, key: 'Unidentified', windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229,
  });
  const softKey = async (action) => {
    await unidentified('rawKeyDown');
    await action();
    await unidentified('keyUp');
  };
  await softKey(() => cdp.send('Input.insertText', { text: 'y' }));
  await expectScreen(page, 'entry');
  // A keyboard that sends a key the page takes and then types it into the
  // input as well, a task later: the program gets it once.
  for (const type of ['rawKeyDown', 'keyUp']) {
    await cdp.send('Input.dispatchKeyEvent', { type, key: '7', code: 'Digit7', windowsVirtualKeyCode: 55 });
  }
  await cdp.send('Input.insertText', { text: '7' });
  await page.waitForFunction(() => document.getElementById('screen').textContent.includes('7◄'));
  assert.match(await page.locator('#screen').textContent(), /--> 7◄{5} /, 'the key typed once');
  await softKey(() => page.evaluate(() => document.execCommand('delete')));
  await softKey(() => cdp.send('Input.imeSetComposition', { text: '1', selectionStart: 1, selectionEnd: 1 }));
  await softKey(() => cdp.send('Input.imeSetComposition', { text: '14', selectionStart: 2, selectionEnd: 2 }));
  await softKey(() => cdp.send('Input.insertText', { text: '14' }));
  for (const text of ['.', '3']) await softKey(() => cdp.send('Input.insertText', { text }));
  await softKey(() => page.evaluate(() => document.execCommand('delete')));
  await softKey(() => cdp.send('Input.insertText', { text: '2' }));
  await tapKey(page, 'Enter');
  await expectScreen(page, 'results_14_2');

  // The touch keys: Y, Backspace, Enter and N, the focus staying put.
  await tapKey(page, 'Y');
  await expectScreen(page, 'entry');
  await page.keyboard.insertText('14.3');
  await tapKey(page, 'Backspace');
  await page.keyboard.insertText('2');
  await tapKey(page, 'Enter');
  assert.equal(await focusedId(page), 'typing', 'the touch keys leave the focus in the input');
  await expectScreen(page, 'results_14_2');
  await tapKey(page, 'N');
  await expectScreen(page, 'farewell');
  await page.waitForFunction(() => 'finished' in document.body.dataset);

  // A tap on the screen runs the program again.
  await page.tap('#screen');
  await expectScreen(page, 'introduction');

  const nextFrames = () => page.evaluate(() =>
    new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.setViewportSize({ width: 844, height: 390 });
  await nextFrames();
  await expectInsideTheWindow(page, 'landscape');
  assert.equal(await page.locator('#turn').isVisible(), false, 'landscape: no need to turn');
  await page.screenshot({ path: join(outDir, 'phone-844x390.png') });
  await page.setViewportSize({ width: 844, height: 200 });
  await nextFrames();
  await tapKey(page, 'Y');
  await expectScreen(page, 'entry');
  await nextFrames();
  await expectInsideTheWindow(page, 'landscape, 200 px high');
  await page.screenshot({ path: join(outDir, 'phone-844x200.png') });
  await context.close();
  console.log('phone session: tap to type, inserted text, keyCode 229, composition, deletion and the ' +
              `touch keys each typed once; ran again by a tap; screenshots in ${outDir}`);
} finally {
  await close();
}
