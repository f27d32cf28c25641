// A whole session on the web page, as a person has it: the page is opened in
// headless Chromium, keys are pressed, and after each step the screen's text
// is compared with the same fixtures as the other hosts. The tones of a wrong
// key and a bad key are checked by the oscillators the page starts, against
// the program's own signals as TONE_TABLE (tests/support/tone_table.cpp)
// prints them, and their loudness against a sound device's level as FACTS
// (the web build's page_facts.json) has it. The session comes in parts, each
// on a fresh page, so that they run side by side: the question's keys, a
// design from a bad key to the farewell, running again, and the sweep of bad
// keys a chirp apart in shares.
// Usage: node web_session.mjs PART SITE_DIR FIXTURE_DIR TONE_TABLE FACTS
//   PART: question, design, again, or sweep-K-of-N (K from 1 to N)

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { expectProgramRunning, expectScreen as expectFixture } from './page_session.mjs';
import { openSite } from '../../support/site_browser.mjs';

const [part, siteDir, fixtureDir, toneTable, factsFile] = process.argv.slice(2);
const { kNotYesOrNo, kBadKeyChirp } = JSON.parse(execFileSync(toneTable, { encoding: 'utf8' }));
const { toneLevel } = JSON.parse(readFileSync(factsFile, 'utf8'));

async function expectScreen(page, fixture, edit) {
  await expectFixture(page, fixtureDir, fixture, edit);
}

async function type(page, keys) {
  for (const key of keys) await page.keyboard.press(key);
}

// The tones started since the last call.
async function takeTones(page) {
  return page.evaluate(() => window.quad3Tones.splice(0));
}

// `tones` are steps of the tone table, in order: square waves, each starting
// where the one before stops, the first at once. Returns once they have
// sounded: a key pressed while they still sound would have its tones follow
// them.
async function expectTones(page, what, tones) {
  await page.waitForFunction((count) => window.quad3Tones.length >= count, tones.length);
  const started = await takeTones(page);
  assert.equal(started.length, tones.length, `${what}: ${JSON.stringify(started)}`);
  started.forEach((tone, i) => {
    const { frequency, nanoseconds } = tones[i];
    assert.equal(tone.type, 'square', what);
    assert.equal(tone.frequency, frequency, `${what}: tone ${i + 1}`);
    assert.ok(Math.abs(tone.stop - tone.start - nanoseconds / 1e9) < 1e-9,
              `${what}: tone ${i + 1} lasts ${tone.stop - tone.start} s`);
    if (i === 0) {
      // A start the audio clock has passed already means at once.
      assert.ok(Math.abs(tone.start - tone.startedAt) < 0.05,
                `${what}: first tone due at once, not at ${tone.start} (clock ${tone.startedAt})`);
    } else {
      assert.equal(tone.start, started[i - 1].stop, `${what}: tone ${i + 1} follows without a gap`);
    }
  });
  // Browsers hold a page's sound until a gesture: the key must have started it.
  assert.equal(await page.evaluate(() => window.quad3Audio.state), 'running', `${what}: audio running`);
  const end = started[started.length - 1].stop;
  await page.waitForFunction((stop) => window.quad3Audio.currentTime >= stop, end);
}

// Keeps the gain node the page's tones go through as window.quad3Volume.
function watchVolume() {
  const { createGain } = BaseAudioContext.prototype;
  AudioContext.prototype.createGain = function () {
    window.quad3Volume = createGain.call(this);
    return window.quad3Volume;
  };
}

// The page's tones as loud as a sound device's: Chromium's square wave at
// each of `frequencies` through the page's gain, rendered apart in `probe`
// (a page whose oscillators nobody watches), has the level's RMS to within
// a quarter of a decibel.
async function expectLoudness(page, probe, frequencies) {
  const gain = await page.evaluate(() => window.quad3Volume.gain.value);
  const levels = await probe.evaluate(async ({ gain, frequencies }) => {
    const rate = 48000;
    const rms = [];
    for (const frequency of frequencies) {
      const context = new OfflineAudioContext(1, rate / 2, rate);
      const oscillator = new OscillatorNode(context, { type: 'square', frequency });
      oscillator.connect(new GainNode(context, { gain })).connect(context.destination);
      oscillator.start();
      const samples = (await context.startRendering()).getChannelData(0).subarray(rate / 10);
      rms.push(Math.sqrt(samples.reduce((sum, sample) => sum + sample * sample, 0) / samples.length));
    }
    return rms;
  }, { gain, frequencies });
  levels.forEach((rms, i) => {
    const decibels = 20 * Math.log10(rms / toneLevel);
    assert.ok(Math.abs(decibels) < 0.25,
              `${frequencies[i]} Hz sounds ${decibels.toFixed(2)} dB from a sound device's level`);
  });
}

// The cursor as drawn while the field is open: a block over its cell of the
// 80 x 25 grid and the glyph there, to within an eighth of a cell's width
// (the font's advance and 1ch may differ by a fraction of a pixel).
async function expectBlockCursorOnItsCell(page) {
  const drawn = await page.evaluate(() => {
    const screen = document.getElementById('screen');
    const cursor = document.getElementById('cursor');
    const { row, column } = cursor.dataset;
    const grid = document.getElementById('console').getBoundingClientRect();
    const width = grid.width / 80;
    const height = grid.height / 25;
    // The cell's character, wherever the screen's text nodes divide it.
    let offset = screen.textContent.split('\n').slice(0, row - 1)
        .reduce((sum, line) => sum + line.length + 1, 0) + (column - 1);
    const texts = document.createTreeWalker(screen, NodeFilter.SHOW_TEXT);
    let text = texts.nextNode();
    while (offset >= text.length) {
      offset -= text.length;
      text = texts.nextNode();
    }
    const range = document.createRange();
    range.setStart(text, offset);
    range.setEnd(text, offset + 1);
    const glyph = range.getBoundingClientRect();
    const block = cursor.getBoundingClientRect();
    return {
      shown: getComputedStyle(cursor).display !== 'none',
      tolerance: width / 8,
      left: [block.left, grid.left + (column - 1) * width, glyph.left],
      top: [block.top, grid.top + (row - 1) * height],
      width: [block.width, width, glyph.width],
      height: [block.height, height],
    };
  });
  assert.ok(drawn.shown, 'the cursor is shown');
  for (const edge of ['left', 'top', 'width', 'height']) {
    const [got, ...wanted] = drawn[edge];
    for (const want of wanted) {
      assert.ok(Math.abs(got - want) < drawn.tolerance, `cursor ${edge} ${got} px, not ${want}: ${JSON.stringify(drawn)}`);
    }
  }
}

// Each of `events` (KeyboardEvent options) dispatched as a keydown: whether
// the page took it from the browser.
async function takenFromTheBrowser(page, events) {
  return page.evaluate((inits) => inits.map((init) => {
    const event = new KeyboardEvent('keydown', { ...init, cancelable: true });
    dispatchEvent(event);
    return event.defaultPrevented;
  }), events);
}

async function paste(page, text) {
  await page.evaluate((pasted) => {
    const clipboardData = new DataTransfer();
    clipboardData.setData('text/plain', pasted);
    document.getElementById('typing').dispatchEvent(
      new ClipboardEvent('paste', { clipboardData, bubbles: true, cancelable: true }));
  }, text);
}

async function expectNoTones(page, what) {
  await page.waitForTimeout(100);
  assert.deepEqual(await takeTones(page), [], what);
}

// Pairs of bad keys about a chirp's length apart, from 500 to 520 ms in
// steps of half a millisecond, every `shares`th step from the `share`th
// (from 0): the second key comes while the first chirp still sounds, or just
// after it. Either way no tone starts on the audio clock before the one
// before it has stopped.
async function expectBadKeySweepNeverOverlaps(page, share, shares) {
  for (let step = share; step <= 40; step += shares) {
    const gap = 500 + step / 2;
    await page.evaluate((milliseconds) => new Promise((resolve) => {
      const press = () => dispatchEvent(new KeyboardEvent('keydown', { key: 'X', code: 'KeyX', shiftKey: true }));
      const first = performance.now();
      press();
      // To the fraction of a millisecond: a timer for most of the way, then
      // the clock.
      setTimeout(() => {
        while (performance.now() - first < milliseconds);
        press();
        resolve();
      }, milliseconds - 3);
    }), gap);
    const count = 2 * kBadKeyChirp.length;
    await page.waitForFunction((n) => window.quad3Tones.length >= n, count);
    const tones = await takeTones(page);
    assert.equal(tones.length, count, `keys ${gap} ms apart: ${JSON.stringify(tones)}`);
    for (let i = 1; i < count; ++i) {
      assert.ok(tones[i].start >= tones[i - 1].stop,
                `keys ${gap} ms apart: tone ${i + 1} starts at ${tones[i].start}, before ${tones[i - 1].stop}`);
    }
    await page.waitForFunction((stop) => window.quad3Audio.currentTime >= stop, tones.at(-1).stop);
  }
}

async function expectFocusAndNoReload(page) {
  const state = await page.evaluate(() => ({
    focus: document.activeElement && document.activeElement.id,
    marker: window.quad3StillHere === true,
  }));
  assert.deepEqual(state, { focus: 'typing', marker: true }, 'page kept its focus and was not reloaded');
}

// A fresh page at the introduction, marked so that a reload would show.
async function openAtTheIntroduction(page, url) {
  await page.addInitScript(watchVolume);
  await page.goto(url);
  await expectScreen(page, 'introduction');
  await expectProgramRunning(page);
  await page.evaluate(() => { window.quad3StillHere = true; });
  await expectFocusAndNoReload(page);
}

async function atTheQuestion(browser, page) {
  // A wrong key at the question: two tones, the question waits on.
  await type(page, ['x']);
  await expectTones(page, 'wrong key', kNotYesOrNo);
  const signals = [kNotYesOrNo, kBadKeyChirp];
  await expectLoudness(page, await browser.newPage(),
                       [...new Set(signals.flat().map((tone) => tone.frequency))]);
  // Ctrl+C is a wrong key too, unless text is selected: then it copies.
  await page.evaluate(() => window.getSelection().selectAllChildren(document.getElementById('screen')));
  await type(page, ['Control+c']);
  await page.evaluate(() => window.getSelection().removeAllRanges());
  await type(page, ['Control+c']);
  await expectTones(page, 'Ctrl+C without a selection', kNotYesOrNo);
  await expectScreen(page, 'introduction');

  // The browser keeps its shortcuts: Ctrl with a letter other than C, a
  // digit, F11 and F12, and Meta with any. F1, Ctrl+C and a character typed
  // with AltGr stay the program's, and a key text longer than any key's is
  // no key at all.
  await type(page, ['Control+h', 'Control+m', 'Control+1']);
  await expectNoTones(page, 'Ctrl+H, Ctrl+M and Ctrl+1 are the browser\'s');
  assert.deepEqual(await takenFromTheBrowser(page, [
    { key: 'F11', code: 'F11' },
    { key: 'F12', code: 'F12', shiftKey: true, ctrlKey: true },
    { key: 'v', code: 'KeyV', ctrlKey: true },
    { key: '=', code: 'Equal', ctrlKey: true },
    { key: 'x'.repeat(5_000_000), code: 'KeyX' },
    { key: 'x', code: 'K'.repeat(5_000_000) },
    { key: 'F1', code: 'F1' },
    { key: 'c', code: 'KeyC', ctrlKey: true },
    { key: 'c', code: 'KeyC', metaKey: true },
    { key: 'v', code: 'KeyV', ctrlKey: true, modifierAltGraph: true },
  ]), [false, false, false, false, false, false, true, true, false, true]);
  await expectTones(page, 'F1, Ctrl+C and AltGr+V', [...kNotYesOrNo, ...kNotYesOrNo, ...kNotYesOrNo]);
  // A paste is no answer to a question: all of it is dropped.
  await paste(page, 'y');
  await expectNoTones(page, 'a paste at the question');
  await expectScreen(page, 'introduction');
  return 'introduction, wrong keys, shortcuts and a paste match; tones checked';
}

async function typeABadKey(page) {
  await type(page, ['y', '1', '4', 'X']);
  await expectTones(page, 'bad key', kBadKeyChirp);
  await expectScreen(page, 'entry_bad_key');
}

async function sweeping(page, share, shares) {
  await typeABadKey(page);
  await expectBadKeySweepNeverOverlaps(page, share, shares);
  await expectScreen(page, 'entry_bad_key');
  return `bad keys a chirp apart, share ${share + 1} of ${shares}: no tones overlapping`;
}

async function designing(browser, page) {
  await typeABadKey(page);
  await expectBlockCursorOnItsCell(page);
  await type(page, ['1', '4', '.', '2', 'Enter']);
  await expectScreen(page, 'results_after_bad_key');

  // Keys a browser would act on are the program's: wrong keys here.
  await type(page, ['F5', 'Tab', 'Backspace']);
  await expectTones(page, 'F5, Tab and Backspace', [...kNotYesOrNo, ...kNotYesOrNo, ...kNotYesOrNo]);
  await expectFocusAndNoReload(page);

  // A paste into the field types the leading characters the field takes,
  // six at most; one with none of them types nothing. Each is rubbed out
  // after.
  await type(page, ['y']);
  const fieldRow = () => page.evaluate(() => document.getElementById('screen').textContent.split('\n')[3]);
  for (const [pasted, typed] of [['21.2 MHz', '21.2'], [' 14.2\n', '14.2'], ['14.200 MHz', '14.200'],
    ['MHz 14.2', ''], ['', '']]) {
    const before = await fieldRow();
    await paste(page, pasted);
    await expectNoTones(page, `pasted ${JSON.stringify(pasted)}`);
    const after = await fieldRow();
    if (typed === '') {
      assert.equal(after, before, `pasted ${JSON.stringify(pasted)}: nothing typed`);
      continue;
    }
    assert.ok(after.includes(`--> ${typed}`) && !/[0-9.]/.test(after[after.indexOf('--> ') + 4 + typed.length]),
              `pasted ${JSON.stringify(pasted)}: ${after}`);
    await type(page, Array(typed.length).fill('Backspace'));
  }
  // Ctrl+H is no Backspace.
  await paste(page, ' 14.22789\n');
  await expectNoTones(page, 'six pasted characters fill the field, and no more come');
  assert.match(await fieldRow(), /--> 14\.227 /, 'the pasted characters in the field');
  await type(page, ['Backspace', 'Control+h', 'Backspace', 'Enter']);
  // The two cells rubbed out show the rubbed-out mark.
  await expectScreen(page, 'results_14_2', (text) => text.replace('14.2◄◄', '14.2■■'));
  await type(page, ['n']);
  await expectScreen(page, 'farewell');
  await page.waitForFunction(() => 'finished' in document.body.dataset);
  await expectFocusAndNoReload(page);
  // The farewell stays, and keys no longer reach the program.
  await type(page, ['x']);
  await expectNoTones(page, 'no tones once the program has ended');
  await expectScreen(page, 'farewell');
  return 'a bad key, pastes, two designs and the farewell match; tones checked';
}

async function runningAgain(browser, page) {
  await type(page, ['y', '1', '4', '.', '2', 'Enter']);
  await expectScreen(page, 'results_14_2');
  await type(page, ['n']);
  await expectScreen(page, 'farewell');
  await page.waitForFunction(() => 'finished' in document.body.dataset);

  // Running again, by the button and then by Enter: a fresh run, with audio
  // of its own, in the same page.
  assert.equal(await page.locator('#again').innerText(), 'Run again');
  await page.evaluate(() => { window.quad3FirstAudio = window.quad3Audio; });
  await page.click('#again');
  for (const run of ['button', 'Enter']) {
    await expectScreen(page, 'introduction');
    assert.equal(await page.locator('#again').isVisible(), false, `${run}: no button while running`);
    await type(page, ['x']);
    await expectTones(page, `${run}: wrong key`, kNotYesOrNo);
    assert.equal(await page.evaluate(() => window.quad3Audio !== window.quad3FirstAudio), true,
                 `${run}: audio of its own`);
    await type(page, ['y', '1', '4', '.', '2', 'Enter']);
    await expectScreen(page, 'results_14_2');
    await type(page, ['n']);
    await expectScreen(page, 'farewell');
    await page.waitForFunction(() => 'finished' in document.body.dataset);
    await expectFocusAndNoReload(page);
    await page.evaluate(() => { window.quad3FirstAudio = window.quad3Audio; });
    await type(page, ['Enter']);
  }
  await expectScreen(page, 'introduction');
  return 'ran again by the button and by Enter, each a fresh run with audio of its own';
}

const parts = { question: atTheQuestion, design: designing, again: runningAgain };
const sweep = /^sweep-([1-9][0-9]*)-of-([1-9][0-9]*)$/.exec(part);
const run = sweep ? (browser, page) => sweeping(page, Number(sweep[1]) - 1, Number(sweep[2]))
  : parts[part];
assert.ok(run && (!sweep || Number(sweep[1]) <= Number(sweep[2])), `no such PART: ${part}`);
const { browser, page, url, close } = await openSite(siteDir);
try {
  await openAtTheIntroduction(page, url);
  console.log(`web session, ${part}: ${await run(browser, page)}`);
} finally {
  await close();
}
