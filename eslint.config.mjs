// The JavaScript's lint: ESLint's recommended rules, each file with the
// globals of where it runs.
import js from '@eslint/js';
import globals from 'globals';

// The service worker is a template that make_site.mjs fills in; its list of
// files is linted as an empty array of the placeholder's width, so that
// columns stay where they are.
const workerTemplate = {
  preprocess: (text) => [text.replace('@FILES@', '[     ]')],
  postprocess: (messages) => messages.flat(),
};

export default [
  js.configs.recommended,
  {
    files: ['**/*.mjs'],
    languageOptions: { globals: globals.node },
  },
  {
    // The browser drivers: the functions they hand to the page run there.
    files: ['tests/hosts/web/*.mjs', 'bench/web_bench.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    files: ['hosts/web/web_page.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    files: ['hosts/web/service_worker.js'],
    processor: workerTemplate,
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
];
