// Lighthouse's scores for the page in Debian's Chromium, as a phone (its
// default: a mid-range phone on a slow network, simulated) or a desktop.
// Shared by the browser tests (accessibility, best practices, SEO) and the
// page benchmark (performance, which a busy machine makes uncertain).

import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import puppeteer from 'puppeteer-core';
import { kLaunchOptions } from './site_browser.mjs';

// { category: score out of 100 }, and the failing audits' ids beside them.
export async function lighthouseScores(url, formFactor, categories) {
  const browser = await puppeteer.launch({ ...kLaunchOptions, headless: true });
  try {
    const page = await browser.newPage();
    const flags = { logLevel: 'error', onlyCategories: categories };
    const config = formFactor === 'desktop' ? desktopConfig : undefined;
    const { lhr } = await lighthouse(url, flags, config, page);
    const scores = {};
    const failing = [];
    for (const id of categories) {
      const category = lhr.categories[id];
      scores[id] = Math.round(category.score * 100);
      for (const { id: audit, weight } of category.auditRefs) {
        const { score, scoreDisplayMode } = lhr.audits[audit];
        if (weight > 0 && scoreDisplayMode !== 'notApplicable' && score !== null && score < 1) failing.push(audit);
      }
    }
    return { scores, failing };
  } finally {
    await browser.close();
  }
}
