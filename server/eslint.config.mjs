// ESLint's settings for the class server, with the web edition's rules (web/eslint.config.mjs, whose npm
// packages ESLint comes from): the server's own modules (main.mjs, http/, lab/, programs/ and the files
// beside them), Node.js modules of readable size that import nothing of the tests or the benchmarks; the
// teacher's pages' scripts (pages/), plain browser scripts; the tests and benchmarks, Node.js scripts (the
// tests' functions that run in a page with the browser's globals too).
// scripts/lint.sh eslint runs it, after the web edition's; by hand: ../web/node_modules/.bin/eslint in server/.
import { common, globals, readable } from '../web/eslint.config.mjs';

export default [
  // clock_library.js is an Emscripten library, with emcc's {{{ }}} macros in it: JavaScript only once linked.
  { ignores: ['programs/clock_library.js', 'node_modules/'] },
  ...common,
  {
    files: ['**/*.js', '**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node } },
  },
  {
    files: ['*.js', '*.mjs', 'http/**/*.js', 'lab/**/*.js', 'programs/**/*.js'],
    rules: {
      ...readable,
      'no-restricted-imports': ['error', {
        patterns: [{ group: ['**/tests/**', '**/bench/**'], message: 'the server does not import its tests or benchmarks' }],
      }],
    },
  },
  {
    // The browser test's functions that run in the page (page.evaluate, waitForFunction) see the browser's
    // globals.
    files: ['tests/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    // Served at /static/NAME and loaded with <script defer>: scripts, not modules, in the teacher's browser.
    files: ['pages/**/*.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser } },
    rules: readable,
  },
];
