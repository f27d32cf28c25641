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
    // The tests' and benchmarks' modules drive a browser: the functions they
    // hand to the page run there.
    files: ['tests/**/*.mjs', 'bench/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    // The page's scripts, which the browser loads as classic scripts.
    files: ['hosts/**/*.js'],
    ignores: ['**/service_worker.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    files: ['**/service_worker.js'],
    processor: workerTemplate,
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
];
