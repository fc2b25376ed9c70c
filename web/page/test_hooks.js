// The test-only page's hooks: the page's parts reachable as window.lab, and every download recorded.
//
// LAB_TEST_HOOKS is a constant that bundle.mjs sets: true only in the test-only page that the browser tests
// open (bundle.mjs --test-hooks), where the page's parts are reachable as window.lab, terminals keep their
// transcripts and every download is also recorded (text as text, a zip in base64). In the page handed out it
// is false, and esbuild leaves the code it guards out: nothing in that page reaches its internals. Each use
// of this file's functions is guarded by it.

import { toBase64 } from '../core/base64.js';

const downloads = [];

// A download as its bytes in base64; text also as text, read as UTF-8 is read (a byte-order mark dropped).
export function recordDownload(name, bytes, type) {
  const raw = typeof bytes === 'string' ? new TextEncoder().encode(bytes) : bytes;
  const text = type.startsWith('text/') ? { text: new TextDecoder().decode(raw) } : {};
  downloads.push({ name, type, ...text, base64: toBase64(raw) });
}

// window.lab: the page's parts given, with the downloads.
export function exposeLab(parts) {
  window.lab = { ...parts, downloads };
}
