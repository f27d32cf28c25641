// The cell's width in ems for the page's first paint, before the page has
// measured one: read from the font files of the page's monospace fonts that
// the build has (Debian's), the advance of '0' (what the style sheet's 1ch
// is) over the em. Each file's family must be one the page names; the
// page's other fonts are measured by the visit that gets them. The first
// paint takes the widest, so that no font in the table lays the grid out
// wider than its window. Writes the table as JSON.
// Usage: node cell_widths.mjs PAGE OUT_JSON FONT_FILE...

import { readFileSync, writeFileSync } from 'node:fs';

const [pageFile, outFile, ...fontFiles] = process.argv.slice(2);

// The page's font stack, from the rule that sets the screen's font.
function pageFonts(page) {
  const [, stack] = page.match(/^\s*font-family: ([^;]*);/m);
  return stack.split(',').map((name) => name.trim().replace(/^"(.*)"$/, '$1'));
}

// A TrueType or OpenType font's tables by tag, as offsets into its bytes.
function tables(font) {
  const offsets = {};
  for (let i = 0; i < font.readUInt16BE(4); ++i) {
    const record = 12 + 16 * i;
    offsets[font.toString('latin1', record, record + 4)] = font.readUInt32BE(record + 8);
  }
  for (const tag of ['cmap', 'head', 'hhea', 'hmtx', 'name', 'post']) {
    if (offsets[tag] === undefined) throw new Error(`no ${tag} table`);
  }
  return offsets;
}

// The family's name in the Windows platform's English record.
function family(font, name) {
  const count = font.readUInt16BE(name + 2);
  const strings = name + font.readUInt16BE(name + 4);
  for (const wanted of [16, 1]) {
    for (let i = 0; i < count; ++i) {
      const record = name + 6 + 12 * i;
      const [platform, encoding, language, id, length, offset] =
          [0, 2, 4, 6, 8, 10].map((at) => font.readUInt16BE(record + at));
      if (platform === 3 && encoding === 1 && language === 0x409 && id === wanted) {
        return Buffer.from(font.subarray(strings + offset, strings + offset + length)).swap16()
            .toString('utf16le');
      }
    }
  }
  throw new Error('no family name');
}

// The glyph for a character through the Unicode BMP map (format 4).
function glyphOf(font, cmap, character) {
  for (let i = 0; i < font.readUInt16BE(cmap + 2); ++i) {
    const record = cmap + 4 + 8 * i;
    const [platform, encoding] = [font.readUInt16BE(record), font.readUInt16BE(record + 2)];
    const map = cmap + font.readUInt32BE(record + 4);
    if (!(platform === 3 && encoding === 1) || font.readUInt16BE(map) !== 4) continue;
    const segments = font.readUInt16BE(map + 6) / 2;
    const ends = map + 14;
    const starts = ends + 2 * segments + 2;
    const deltas = starts + 2 * segments;
    const rangeOffsets = deltas + 2 * segments;
    for (let s = 0; s < segments; ++s) {
      if (font.readUInt16BE(ends + 2 * s) < character) continue;
      const start = font.readUInt16BE(starts + 2 * s);
      if (start > character) break;
      const delta = font.readUInt16BE(deltas + 2 * s);
      const rangeOffset = font.readUInt16BE(rangeOffsets + 2 * s);
      if (rangeOffset === 0) return (character + delta) & 0xffff;
      const glyph = font.readUInt16BE(rangeOffsets + 2 * s + rangeOffset + 2 * (character - start));
      return glyph === 0 ? 0 : (glyph + delta) & 0xffff;
    }
  }
  throw new Error(`no glyph for U+${character.toString(16)}`);
}

function cellWidth(file) {
  const font = readFileSync(file);
  const at = tables(font);
  if (font.readUInt32BE(at.post + 12) === 0) throw new Error(`${file}: not a monospace font`);
  const glyph = glyphOf(font, at.cmap, '0'.codePointAt(0));
  const metrics = Math.min(glyph, font.readUInt16BE(at.hhea + 34) - 1);
  const advance = font.readUInt16BE(at.hmtx + 4 * metrics);
  const unitsPerEm = font.readUInt16BE(at.head + 18);
  return { family: family(font, at.name), file, advance, unitsPerEm, width: advance / unitsPerEm };
}

const stack = pageFonts(readFileSync(pageFile, 'utf8'));
const measured = fontFiles.map(cellWidth);
for (const font of measured) {
  if (!stack.includes(font.family)) {
    throw new Error(`cell_widths: ${font.file} is ${font.family}, which the page does not name`);
  }
}
const firstPaint = Math.max(...measured.map((font) => font.width));
writeFileSync(outFile, JSON.stringify({
  stack,
  measured,
  measuredByTheVisit: stack.filter((name) => !measured.some((font) => font.family === name)),
  firstPaint,
}, null, 2) + '\n');
