// The page as a screen reader user and a keyboard user meet it, in headless
// Chromium: what the live region says at the introduction, after a bad key,
// at the results and at the farewell; axe-core's rules, best practices
// included, at each of those screens; the key that moves the focus off the
// screen, and no program key that does; forced colours; axe-core again at
// each screen on a touch screen.
// Usage: node access_session.mjs SITE_DIR FIXTURE_DIR AXE_SCRIPT

import assert from 'node:assert/strict';
import { expectScreen as expectFixture } from './page_session.mjs';
import { openSite } from '../../support/site_browser.mjs';

const [siteDir, fixtureDir, axeScript] = process.argv.slice(2);

const expectScreen = (page, fixture) => expectFixture(page, fixtureDir, fixture);

async function type(page, keys) {
  for (const key of keys) await page.keyboard.press(key);
}

const spoken = (page) => page.evaluate(() => document.getElementById('spoken').textContent);
const focused = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);

async function expectSpoken(page, what, lines) {
  await page.waitForFunction((text) => document.getElementById('spoken').textContent === text,
      lines.join('\n'), { timeout: 5000 }).catch(() => {});
  assert.equal(await spoken(page), lines.join('\n'), `the live region at ${what}`);
}

async function expectNoViolations(page, what) {
  await page.addScriptTag({ path: axeScript });
  // Every rule, the experimental ones too.
  const results = await page.evaluate(() => window.axe.run(document, {
    runOnly: { type: 'rule', values: window.axe.getRules().map((rule) => rule.ruleId) },
  }));
  const found = results.violations.map((violation) =>
    `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`);
  assert.deepEqual(found, [], `axe-core at ${what}`);
  const passed = results.passes.map((rule) => rule.id);
  for (const bestPractice of ['landmark-one-main', 'page-has-heading-one', 'region']) {
    assert.ok(passed.includes(bestPractice), `axe-core checked ${bestPractice} at ${what}`);
  }
}

// On a touch screen, by the touch keys, in both orientations: axe-core at
// every screen.
async function touchScreensPassAxe(browser, url, size) {
  const context = await browser.newContext({ viewport: size, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  const page = await context.newPage();
  const what = `${size.width} x ${size.height}, touch`;
  const tapKey = (name) => page.getByRole('button', { name, exact: true }).tap();
  await page.goto(url);
  await expectScreen(page, 'introduction');
  await expectNoViolations(page, `${what}: the introduction`);
  await page.tap('#screen');
  await tapKey('Y');
  await expectScreen(page, 'entry');
  await expectNoViolations(page, `${what}: the field`);
  await page.keyboard.insertText('14.2');
  await tapKey('Enter');
  await expectScreen(page, 'results_14_2');
  await expectNoViolations(page, `${what}: the results`);
  await tapKey('N');
  await expectScreen(page, 'farewell');
  await expectNoViolations(page, `${what}: the farewell`);
  await context.close();
}

const { browser, page, url, close } = await openSite(siteDir);
try {
  await page.goto(url);
  await expectScreen(page, 'introduction');
  assert.equal(await page.evaluate(() =>
    document.getElementById('spoken').getAttribute('aria-live')), 'polite');
  await expectSpoken(page, 'the introduction', ['WOULD YOU LIKE TO USE THE PROGRAM  Y or N']);
  await expectNoViolations(page, 'the introduction');

  // The way out: said beside the field, and Alt+Up alone takes it; no key
  // the program knows moves the focus, and keys no longer reach the program
  // once the focus is off the screen.
  const description = await page.evaluate(() =>
    document.getElementById(document.activeElement.getAttribute('aria-describedby')).textContent);
  assert.match(description, /Alt\+Up/, 'the focused field names the key that leaves it');
  assert.ok(await page.isVisible('#leave'), 'the hint shows');
  const start = await focused(page);
  for (const key of ['Tab', 'Shift+Tab', 'Escape', 'ArrowUp', 'Control+ArrowUp', 'Alt+ArrowDown',
    'Alt+Tab', 'F6', 'Alt+x']) {
    await page.keyboard.press(key);
    assert.equal(await focused(page), start, `${key} keeps the focus on the screen`);
  }
  // Those were wrong keys: their warnings sound first, and the entry field
  // would throw away what is typed meanwhile.
  await page.waitForFunction(() => window.quad3Tones.length > 0 &&
      window.quad3Audio.currentTime >= window.quad3Tones.at(-1).stop, null, { timeout: 20_000 });
  await page.keyboard.press('Alt+ArrowUp');
  assert.equal(await focused(page), 'leave', 'Alt+Up moves the focus off the screen');
  await type(page, ['y']);
  await page.waitForTimeout(100);
  await expectScreen(page, 'introduction');
  await page.click('#screen');
  await type(page, ['y', '1', '4', 'X']);
  await expectScreen(page, 'entry_bad_key');
  await expectSpoken(page, 'a bad key', ['OUT OF RANGE']);
  await expectNoViolations(page, 'the field with a bad key');

  await type(page, ['1', '4', '.', '2', 'Enter']);
  await expectScreen(page, 'results_after_bad_key');
  await expectSpoken(page, 'the results', [
    'Reflector wire length 74.3 feet',
    'Reflector quarter length 18.6 feet',
    'Reflector drill hole in spreader at 13.1 feet',
    'Driven wire length 70.8 feet',
    'Driven quarter length 17.7 feet',
    'Driven drill hole in spreader at 12.5 feet',
    'Director wire length 67.2 feet',
    'Director quarter length 16.8 feet',
    'Director drill hole in spreader at 11.9 feet',
    'DESIGN ANOTHER 3 ELEMENT QUAD   Y or N',
  ]);
  assert.match(await page.evaluate(() => document.getElementById('screen').textContent),
      /REFLECTOR WIRE LENGTH -+> +74\.3 feet/, 'the grid keeps its own text');
  await expectNoViolations(page, 'the results');

  await type(page, ['n']);
  await expectScreen(page, 'farewell');
  await expectSpoken(page, 'the farewell', ['73 AND GOOD DX FROM THE QUAD DESIGNER']);
  await expectNoViolations(page, 'the farewell');

  // Forced colours: the system's text and background, and a cursor in its
  // highlight colour; reduced motion: a cursor that does not blink.
  await page.emulateMedia({ forcedColors: 'active', reducedMotion: 'reduce' });
  const colours = await page.evaluate(() => {
    const style = (id) => getComputedStyle(document.getElementById(id));
    return { text: style('console').color, background: style('console').backgroundColor,
      cursor: style('cursor').backgroundColor, animation: style('cursor').animationName };
  });
  assert.notEqual(colours.text, colours.background, `legible in forced colours: ${JSON.stringify(colours)}`);
  assert.notEqual(colours.cursor, colours.background, `cursor seen in forced colours: ${JSON.stringify(colours)}`);
  assert.equal(colours.animation, 'none', 'no blink with reduced motion');
  for (const size of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
    await touchScreensPassAxe(browser, url, size);
  }
  console.log('access session: live region at four screens, axe-core clean at each, on a desktop and on ' +
      'touch screens, Alt+Up leaves the screen and no program key does, forced colours');
} finally {
  await close();
}
