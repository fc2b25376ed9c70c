// ESLint's settings for the page's modules, the worker and its Emscripten glue, and the scripts of the build,
// the server, the benchmarks and the tests: the recommended rules and a few the code keeps already, each file
// with its runtime's globals.
// CTest's eslint test (label lint) runs it; by hand: `npx eslint` in web/.
import js from '@eslint/js';
import globals from 'globals';

export default [
  // io_library.js is an Emscripten library, with emcc's {{{ }}} macros in it: JavaScript only once linked.
  { ignores: ['worker/io_library.js', 'node_modules/'] },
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
  {
    // The page's modules, bundled by esbuild into the single file. Its Content-Security-Policy allows no eval
    // of any kind, new Function included.
    files: ['src/*.js'],
    languageOptions: { sourceType: 'module', globals: { ...globals.browser } },
    rules: { 'no-new-func': 'error' },
  },
  {
    // Scripts of the worker, not modules: the page joins messages.js, a program's Emscripten glue (with pre.js
    // inside) and worker.js into one worker's text, where each sees the others' names (declared with
    // /* global */ where used). pre.js's stream operations keep the parameters of Emscripten's signatures.
    files: ['worker/*.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.worker } },
    rules: { 'no-unused-vars': ['error', { vars: 'local', args: 'none' }] },
  },
  {
    // Node.js scripts; the tests' functions that run in the page (page.evaluate, waitForFunction) see the
    // browser's globals.
    files: ['*.mjs', 'bench/*.mjs', 'tests/**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
  {
    // The screen reader test carries the position heard so far through each step, the last one included; the
    // harness re-throws a wait's failure with the failure's message in its own.
    files: ['tests/**/*.mjs'],
    rules: { 'no-useless-assignment': 'off', 'preserve-caught-error': 'off' },
  },
];
