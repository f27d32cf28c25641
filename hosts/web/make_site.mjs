// Makes the browser site from the linked program: index.html carrying the
// program's first screen, the manifest and its icons, and the service worker
// that keeps all of them for offline use. The page's and the manifest's
// %NAME%s are filled in: the first screen, the screen's size and colours
// from FACTS (make_page_facts.mjs), and the cell's width for the first paint
// from CELL_WIDTHS (cell_widths.mjs). Every file is the same from build to
// build, and the worker's cache is named by a hash of the files, so a new
// build brings a new cache.
// Usage: node make_site.mjs SOURCE_DIR PAGE SITE_DIR FIRST_SCREEN_JS FACTS CELL_WIDTHS RSVG_CONVERT
//   CACHED...
// where PAGE is index.html with the version filled in and CACHED the site's
// files the worker keeps.

import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runInNewContext } from 'node:vm';

const [sourceDir, pageTemplate, siteDir, firstScreen, factsFile, cellWidthsFile, rsvgConvert,
  ...cachedFiles] = process.argv.slice(2);
const facts = JSON.parse(readFileSync(factsFile, 'utf8'));
const screenFacts = {
  COLUMNS: facts.columns,
  ROWS: facts.rows,
  FOREGROUND: facts.foreground,
  BACKGROUND: facts.background,
};

// `template` with each %NAME% replaced by `values`' NAME; a name it lacks is
// a mistake in the template.
function fillIn(template, values) {
  return template.replace(/%([A-Z]+)%/g, (whole, name) => {
    if (!(name in values)) throw new Error(`make_site: nothing to fill in for ${whole}`);
    return String(values[name]);
  });
}

// The page and the worker as a visitor gets them: their comments, which are
// for their developers, left out (each whole-line script comment, each style
// sheet and HTML comment), as the program's own code is minified.
const withoutComments = (page) => page.replace(/<!--[\s\S]*?-->\n?/g, '')
  .replace(/^[ \t]*\/\*[\s\S]*?\*\/\n/gm, '').replace(/^[ \t]*\/\/.*\n/gm, '');

// Nor does anything in them hang on its indentation: the screen's own text,
// which does, is filled in after.
const withoutIndentation = (text) => text.replace(/^[ \t]+/gm, '');

const escapeHtml = (text) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// The page's own drawing of the frames' lines, for the first screen.
const frames = runInNewContext(`${readFileSync(join(sourceDir, 'frame_lines.js'), 'utf8')}\nquad3Frames`);

// The screen's text as the page writes it: the line glyphs unseen, over the
// lines drawn under them.
const screenHtml = (rows) => rows.map((row) => frames.runs(row)
  .map(([line, text]) => (line ? `<span class="line">${escapeHtml(text)}</span>` : escapeHtml(text)))
  .join('')).join('\n');

// The cursor's place and shape as the page host sets them: data on the
// cursor, and the style's variables on the grid that lays it out.
function cursorAttributes(row, column, visible, start, stop) {
  const place = Object.entries({ row, column, start, stop });
  return {
    cursor: (visible === '1' ? '' : 'hidden ') +
        place.map(([name, value]) => `data-${name}="${value}"`).join(' '),
    grid: `style="${place.map(([name, value]) => `--${name}:${value}`).join(';')}"`,
  };
}

function writePage() {
  const printed = execFileSync(process.execPath, [firstScreen], { encoding: 'utf8' });
  const lineEnd = printed.indexOf('\n');
  const cursor = printed.slice(0, lineEnd).split(' ');
  const rows = printed.slice(lineEnd + 1).split('\n');
  const template = withoutIndentation(withoutComments(readFileSync(pageTemplate, 'utf8')));
  // The parser drops a line end that opens a <pre>: the screen's own first
  // row end must follow it.
  const attributes = cursorAttributes(...cursor);
  const page = fillIn(template, {
    ...screenFacts,
    SCREEN: '\n' + screenHtml(rows),
    LINES: frames.path(rows),
    CURSOR: attributes.cursor,
    GRID: attributes.grid,
    CELLWIDTH: JSON.parse(readFileSync(cellWidthsFile, 'utf8')).firstPaint,
  });
  writeFileSync(join(siteDir, 'index.html'), page);
}

// The icons from the one drawing; the maskable one with the drawing inside
// the circle that any mask leaves whole. PNGs carry no time stamp.
function writeIcons() {
  const svg = join(sourceDir, 'icon.svg');
  copyFileSync(svg, join(siteDir, 'icon.svg'));
  for (const size of [192, 512]) {
    execFileSync(rsvgConvert, ['-w', size, '-h', size, svg, '-o', join(siteDir, `icon-${size}.png`)]
      .map(String));
  }
  execFileSync(rsvgConvert, ['-w', '400', '-h', '400', '--left', '56', '--top', '56', '--page-width',
    '512', '--page-height', '512', '-b', facts.background, svg, '-o',
    join(siteDir, 'icon-maskable.png')]);
}

// The worker keeps each file by its name and the SHA-256 of its bytes.
function writeServiceWorker() {
  const hash = createHash('sha256');
  const files = cachedFiles.map((file) => {
    const bytes = readFileSync(join(siteDir, file));
    hash.update(file).update(bytes);
    return [file, createHash('sha256').update(bytes).digest('base64')];
  });
  const template =
      withoutIndentation(withoutComments(readFileSync(join(sourceDir, 'service_worker.js'), 'utf8')));
  const worker = template.replace('@CACHE@', () => `quad3-${hash.digest('hex').slice(0, 16)}`)
      .replace('@FILES@', () => JSON.stringify(files));
  writeFileSync(join(siteDir, 'service-worker.js'), worker);
}

writePage();
writeFileSync(join(siteDir, 'manifest.webmanifest'),
    fillIn(readFileSync(join(sourceDir, 'manifest.webmanifest'), 'utf8'), screenFacts));
writeIcons();
writeServiceWorker();
