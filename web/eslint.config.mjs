// ESLint's settings for the web edition, one block per runtime folder: the page (page/), the DOM-free core
// that the page, the commands and the tests share (core/), the Node.js commands (commands/), the workers and
// their Emscripten glue (worker/), and the build tools, tests and benchmarks (tools/, tests/, bench/). Each
// folder sees its runtime's globals only, and the import rules keep the layers apart: the core imports neither
// the page nor a command nor a tool, and the page imports no command.
// CTest's eslint test (label lint) runs it; by hand: `npx eslint` in web/. The class server's settings
// (server/eslint.config.mjs) take the rules common to all and the readable size from here.
import js from '@eslint/js';
import globals from 'globals';

export { globals };

// Imports that a folder may not make, as no-restricted-imports patterns on the import's text.
const notFrom = (folders) => folders.map((folder) => ({
  group: [`**/${folder}/**`, `./${folder}/**`],
  message: `this folder may not import from web/${folder}/ (see docs/contributing.md, "The web edition")`,
}));
// The size that a reader can hold: functions of at most 80 lines, at most 20 paths through one function.
export const readable = {
  'max-lines-per-function': ['error', { max: 80, skipBlankLines: true, skipComments: true }],
  complexity: ['error', 20],
  'max-lines': ['error', { max: 400, skipBlankLines: false, skipComments: false }],
};

// The rules for every file: ESLint's recommended ones and a few more.
export const common = [
  js.configs.recommended,
  {
    rules: {
      // == null stands for null or undefined.
      eqeqeq: ['error', 'always', { null: 'ignore' }],
      'prefer-const': 'error',
      'no-throw-literal': 'error',
      'no-unused-expressions': 'error',
      'no-useless-concat': 'error',
      'no-eval': 'error',
      'no-implied-eval': 'error',
      // The line discipline and the file-name rules match control characters on purpose.
      'no-control-regex': 'off',
    },
  },
];

export default [
  // io_library.js is an Emscripten library, with emcc's {{{ }}} macros in it: JavaScript only once linked.
  { ignores: ['worker/io_library.js', 'node_modules/'] },
  ...common,
  {
    // The page's modules, bundled by esbuild into the single file. Its Content-Security-Policy allows no eval
    // of any kind, new Function included.
    files: ['page/**/*.js'],
    languageOptions: { sourceType: 'module', globals: { ...globals.browser } },
    rules: {
      ...readable,
      'no-new-func': 'error',
      'no-restricted-imports': ['error', { patterns: notFrom(['commands', 'tools', 'tests', 'bench']) }],
    },
  },
  {
    // The core: plain logic that runs alike in the page, in Node.js and in a worker. It sees only the globals
    // that every one of them has (no document, no window, no Node.js modules).
    files: ['core/**/*.js'],
    languageOptions: { sourceType: 'module', globals: { ...globals['shared-node-browser'] } },
    rules: {
      ...readable,
      'no-new-func': 'error',
      'no-restricted-imports': ['error', {
        paths: [{ name: '@xterm/xterm', message: 'the terminal is the page\'s: the core has no DOM' }],
        patterns: [
          ...notFrom(['page', 'commands', 'tools', 'tests', 'bench', 'worker']),
          { group: ['node:*'], message: 'the core runs in the page too: no Node.js modules' },
        ],
      }],
    },
  },
  {
    // The Node.js commands: the class kit, its key and its check.
    files: ['commands/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node } },
    rules: {
      ...readable,
      'no-restricted-imports': ['error', { patterns: notFrom(['page', 'tools', 'tests', 'bench']) }],
    },
  },
  {
    // Scripts of the worker, not modules: the page joins messages.js, a program's Emscripten glue (with pre.js
    // inside) and worker.js into one worker's text, where each sees the others' names (declared with
    // /* global */ where used). pre.js's stream operations keep the parameters of Emscripten's signatures.
    files: ['worker/*.js'],
    ignores: ['worker/zip_worker.js', 'worker/check_worker.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.worker } },
    rules: { 'no-unused-vars': ['error', { vars: 'local', args: 'none' }] },
  },
  {
    // The class kit's zip worker and the check's worker: modules that esbuild bundles with what they import.
    files: ['worker/zip_worker.js', 'worker/check_worker.js'],
    languageOptions: { sourceType: 'module', globals: { ...globals.worker } },
    rules: {
      ...readable,
      'no-restricted-imports': ['error', { patterns: notFrom(['page', 'commands', 'tools', 'tests', 'bench']) }],
    },
  },
  {
    // Node.js scripts: the build tools, the benchmarks and the tests; the tests' functions that run in the page
    // (page.evaluate, waitForFunction) see the browser's globals.
    files: ['*.mjs', 'tools/*.mjs', 'bench/*.mjs', 'tests/**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
  {
    // The screen reader test carries the position heard so far through each step, the last one included; the
    // harness re-throws a wait's failure with the failure's message in its own.
    files: ['tests/**/*.mjs'],
    rules: { 'no-useless-assignment': 'off', 'preserve-caught-error': 'off' },
  },
];
