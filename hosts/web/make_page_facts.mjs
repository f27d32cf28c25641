// The facts the page takes from the program's C++, as tools/page_facts.cpp
// prints them: all of them as page_facts.json, for make_site.mjs to write
// into the page, and those web_page.js uses as the JavaScript library
// page_facts.js, linked beside it, which defines quad3Facts.
// Usage: node make_page_facts.mjs PAGE_FACTS_JS OUT_DIR

import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [tool, outDir] = process.argv.slice(2);
const printed = execFileSync(process.execPath, [tool], { encoding: 'utf8' });
const { fieldLength, fieldLowestCode, fieldHighestCode, toneLevel } = JSON.parse(printed);
writeFileSync(join(outDir, 'page_facts.json'), printed);
writeFileSync(join(outDir, 'page_facts.js'), `// Made by make_page_facts.mjs.
mergeInto(LibraryManager.library, {
  $quad3Facts: ${JSON.stringify({ fieldLength, fieldLowestCode, fieldHighestCode, toneLevel })},
});
`);
