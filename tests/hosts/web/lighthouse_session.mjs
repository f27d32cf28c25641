// Lighthouse on the page, as a phone and as a desktop: 100 in accessibility,
// best practices and SEO. (Performance is the page benchmark's.)
// Usage: node lighthouse_session.mjs SITE_DIR

import assert from 'node:assert/strict';
import { lighthouseScores } from '../../support/lighthouse.mjs';
import { serve } from '../../support/site_browser.mjs';

const [siteDir] = process.argv.slice(2);
const kCategories = ['accessibility', 'best-practices', 'seo'];

const server = await serve({ dir: siteDir });
try {
  const url = `http://127.0.0.1:${server.address().port}/`;
  const figures = [];
  for (const formFactor of ['mobile', 'desktop']) {
    const { scores, failing } = await lighthouseScores(url, formFactor, kCategories);
    figures.push(`${formFactor} ${kCategories.map((id) => scores[id]).join('/')}`);
    assert.deepEqual(failing, [], `${formFactor}: ${JSON.stringify(scores)}`);
  }
  console.log(`lighthouse session: accessibility/best practices/SEO ${figures.join(', ')}`);
} finally {
  server.close();
}
