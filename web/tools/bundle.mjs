// Writes the web edition as one self-contained HTML file: the page, its styles and scripts, both programs'
// Emscripten glue and WebAssembly (base64) and the third-party notices, all inline. It fetches nothing, so it
// runs copied alone anywhere: opened from disk, from a USB stick or from any web host.
//
//   node tools/bundle.mjs [--test-hooks] PROGRAM_DIR NOTICES OUTPUT.html
//
// --test-hooks writes the test-only page that the browser tests open, with the page's internals reachable
// (LAB_TEST_HOOKS, page/test_hooks.js); without it, the page handed out, which has none of that code.
//
// PROGRAM_DIR holds beamshot.js/.wasm and springbox.js/.wasm, and landing.js/.wasm and replay.js/.wasm (the
// class check's shot solver and its replay of springbox results files, run in the check's worker).
// The page's scripts run under a Content-Security-Policy (a meta tag) that lists their SHA-256 hashes:
// nothing else runs, nothing is fetched, workers come only from the page's own Blob URLs and WebAssembly
// may be compiled.
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { build, transform } from 'esbuild';

const here = join(dirname(fileURLToPath(import.meta.url)), '..');
const page = join(here, 'page');
const worker = join(here, 'worker');
const xterm = join(here, 'node_modules', '@xterm', 'xterm');
const { values: { 'test-hooks': testHooks, 'class-page': classPageDir }, positionals } = parseArgs({
  options: { 'test-hooks': { type: 'boolean', default: false }, 'class-page': { type: 'string' } }, allowPositionals: true,
});
const [programDir, noticesFile, output] = positionals;
if (positionals.length !== 3) {
  console.error('usage: node tools/bundle.mjs [--test-hooks] [--class-page DIR] PROGRAM_DIR NOTICES OUTPUT.html');
  process.exit(2);
}
const read = (file) => readFileSync(file, 'utf8');

// Text inside a <script> or <style> element ends at the first "</script" (or "</style") and changes its
// parsing after "<!--": such text cannot be inlined as it is.
function inlinable(text, what) {
  if (/<\/(script|style)[\t\n\f\r />]|<!--/i.test(text)) throw new Error(`${what} holds text that would end its element early`);
  return text;
}

// The spreadsheet writer's code without its comments (its legal comments kept, for the notices at the end), as
// esbuild keeps that package's notes on its workings in the lab file otherwise. Whitespace is taken out with
// them, which also drops pure annotations: only that package, which relies on none, goes this way.
const WITHOUT_COMMENTS = {
  name: 'spreadsheet-writer-without-comments',
  setup(esbuild) {
    esbuild.onLoad({ filter: /[\\/]node_modules[\\/]write-excel-file[\\/].*\.[cm]?js$/ }, async ({ path }) => {
      const { code } = await transform(readFileSync(path, 'utf8'), { loader: 'js', minifyWhitespace: true, legalComments: 'inline' });
      return { contents: code, loader: 'js' };
    });
  },
};

// The settings of both bundles. The comments naming each bundled file give its path from web/, whatever folder
// the build runs in, so that the same sources make the same bytes.
const BUNDLE = {
  bundle: true,
  minifySyntax: true,
  format: 'iife',
  charset: 'utf8',
  legalComments: 'eof',
  plugins: [WITHOUT_COMMENTS],
  logLevel: 'warning',
  write: false,
  absWorkingDir: here,
  // The type checker's web/tsconfig.json is not the bundle's: its "strict" would add "use strict" to the page.
  tsconfigRaw: '{}',
};
// The page's script: the messages shared with the workers (a classic script, also read by them), then the
// page's modules and the npm packages they import, bundled by esbuild from app.js into one classic script.
// LAB_TEST_HOOKS is a constant: where it is false, esbuild drops the code it guards (dead code is dropped
// with minifySyntax, which leaves names and lines as they are).
const bundled = await build({ ...BUNDLE, entryPoints: [join(page, 'app.js')], define: { LAB_TEST_HOOKS: String(testHooks) } });
// The class kit's zip worker (worker/zip_worker.js with the parts of fflate it uses), bundled apart: a data block
// that the page runs as a worker from a Blob URL, as it runs the programs' workers.
const zipWorker = await build({ ...BUNDLE, entryPoints: [join(worker, 'zip_worker.js')] });
// The class check's worker: the shot solver's and the replay's Emscripten glue (defining labLanding and
// labReplay; their WebAssembly is in data blocks that the page hands the worker), then worker/check_worker.js
// with the check's code, bundled apart; a data block that the page runs as a worker from a Blob URL.
const checkWorker = await build({ ...BUNDLE, entryPoints: [join(worker, 'check_worker.js')] });
const checkWorkerText = [read(join(programDir, 'landing.js')), read(join(programDir, 'replay.js')), checkWorker.outputFiles[0].text].join('\n');
const scripts = [
  `'use strict';\n${read(join(worker, 'messages.js'))}\n${bundled.outputFiles[0].text}`,
].map((text, i) => inlinable(text, `script ${i}`));
const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
const policy = [
  "default-src 'none'",
  `script-src ${scripts.map(hash).join(' ')} 'wasm-unsafe-eval'`,
  'worker-src blob:',
  "style-src 'unsafe-inline'",
  'img-src data:',
  "connect-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

const styles = [read(join(xterm, 'css', 'xterm.css')), read(join(page, 'style.css'))].map((t) => inlinable(t, 'styles'));
const head = [
  `<meta http-equiv="Content-Security-Policy" content="${policy}">`,
  `<style>\n${styles.join('\n')}</style>`,
].join('\n');

// Data blocks: never run as scripts, read by the page as text.
const block = (id, type, text) => `<script id="${id}" type="${type}">\n${inlinable(text, id)}\n</script>`;
const data = [
  block('worker-messages', 'text/plain', read(join(worker, 'messages.js'))),
  block('worker-main', 'text/plain', read(join(worker, 'worker.js'))),
];
for (const program of ['beamshot', 'springbox']) {
  data.push(block(`${program}-glue`, 'text/plain', read(join(programDir, `${program}.js`))));
  data.push(block(`${program}-wasm`, 'application/octet-stream',
    readFileSync(join(programDir, `${program}.wasm`)).toString('base64').replace(/.{1,120}/g, '$&\n')));
}
data.push(block('zip-worker', 'text/plain', zipWorker.outputFiles[0].text));
data.push(block('check-worker', 'text/plain', checkWorkerText));
for (const checker of ['landing', 'replay']) {
  data.push(block(`${checker}-wasm`, 'application/octet-stream',
    readFileSync(join(programDir, `${checker}.wasm`)).toString('base64').replace(/.{1,120}/g, '$&\n')));
}
data.push(block('third-party-notices', 'text/plain', read(noticesFile)));
data.push(block('teachers-guide', 'text/plain', read(join(here, '..', 'docs', 'teachers.md'))));
const body = [...data, ...scripts.map((text) => `<script>${text}</script>`)].join('\n');

const html = read(join(page, 'index.html'));
if (!html.includes('<!-- head -->') || !html.includes('<!-- body -->')) throw new Error('index.html lacks its markers');
// The lab file has what is marked as the lab file's only; the class server's parts' markers go.
const labFile = html.replace(/<!-- \/?file-only -->|<!-- class-(notes|footer) -->/g, '');
writeFileSync(output, labFile.replace('<!-- head -->', () => head).replace('<!-- body -->', () => body));

// The class server's page (--class-page DIR): the same page without what only the lab file has (the
// programs, bringing work back from a zip, the teacher's part), its script and styles as files of their own
// (lab.js, lab.css, which the server's Content-Security-Policy allows from its own address), and lab.html with
// the marker <!-- lab-class --> where the server puts the student's name and class.
if (classPageDir) {
  const classBundle = await build({ ...BUNDLE, entryPoints: [join(page, 'class_app.js')], define: { LAB_TEST_HOOKS: String(testHooks) } });
  const parts = read(join(page, 'class_parts.html'));
  const part = (name) => {
    const start = parts.indexOf(`<!-- ${name} -->`);
    if (start < 0) throw new Error(`class_parts.html lacks ${name}`);
    const end = parts.indexOf('<!-- class-', start + 1);
    return parts.slice(start + `<!-- ${name} -->`.length + 1, end < 0 ? parts.length : end).replace(/\n$/, '');
  };
  const classHtml = html
    .replace(/<!-- file-only -->[\s\S]*?<!-- \/file-only -->/g, '')
    .replace('<!-- class-notes -->', () => part('class-notes'))
    .replace('<!-- class-footer -->', () => part('class-footer'))
    .replace('<!-- head -->', '<link rel="stylesheet" href="/lab/lab.css">')
    .replace('<!-- body -->', () => [
      '<!-- lab-class -->',
      block('third-party-notices', 'text/plain', read(noticesFile)),
      '<script src="/lab/lab.js"></script>',
    ].join('\n'));
  mkdirSync(classPageDir, { recursive: true });
  writeFileSync(join(classPageDir, 'lab.html'), classHtml);
  writeFileSync(join(classPageDir, 'lab.js'), `'use strict';\n${read(join(worker, 'messages.js'))}\n${classBundle.outputFiles[0].text}`);
  writeFileSync(join(classPageDir, 'lab.css'), styles.join('\n'));
}
