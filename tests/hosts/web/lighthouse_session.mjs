// Lighthouse on the page, as a phone (FORM_FACTOR mobile) or as a desktop:
// 100 in accessibility, best practices and SEO. (Performance is the page
// benchmark's.)
// Usage: node lighthouse_session.mjs FORM_FACTOR SITE_DIR

import assert from 'node:assert/strict';
import { lighthouseScores } from '../../support/lighthouse.mjs';
import { serve } from '../../support/site_browser.mjs';

const [formFactor, siteDir] = process.argv.slice(2);
assert.ok(['mobile', 'desktop'].includes(formFactor), `no such FORM_FACTOR: ${formFactor}`);
const kCategories = ['accessibility', 'best-practices', 'seo'];

const server = await serve({ dir: siteDir });
try {
  const url = `http://127.0.0.1:${server.address().port}/`;
  const { scores, failing } = await lighthouseScores(url, formFactor, kCategories);
  assert.deepEqual(failing, [], `${formFactor}: ${JSON.stringify(scores)}`);
  console.log(`lighthouse session, ${formFactor}: accessibility/best practices/SEO ` +
              kCategories.map((id) => scores[id]).join('/'));
} finally {
  server.close();
}
