// A worker that deflates the class kit's files for its zip (bundled apart by bundle.mjs into the page's
// zip-worker block): the page sends a file, the worker sends back its bytes deflated with what the zip's
// entry needs (CRC-32 and size), and the page puts them into the zip. The students' files share all but their
// start: the shared rest is deflated once per worker, and each file's own start is deflated and joined to it.
import { Deflate, ZipPassThrough, deflateSync } from 'fflate';

import { joinedBytes } from '../core/bytes.js';

// The rest that the students' files share: its bytes and its own deflated stream.
let shared = { bytes: new Uint8Array(0), deflated: null };

// Messages: { level, shared } gives the shared rest; { level, name, start, withShared } asks for a file, its
// start followed by the shared rest or not. Answer: { name, crc, size, compression, flag, data } or { error }.
self.onmessage = ({ data: { level, shared: rest, name, start, withShared } }) => {
  try {
    if (rest) {
      shared = { bytes: rest, deflated: deflateSync(rest, { level }) };
      return;
    }
    const tail = withShared ? shared : { bytes: new Uint8Array(0), deflated: null };
    // The whole file's CRC-32 and size.
    const whole = new ZipPassThrough(name);
    whole.ondata = () => {};
    whole.push(start);
    whole.push(tail.bytes, true);
    // The start deflated; before the shared rest's stream, flushed to a byte boundary without ending the
    // stream. Two DEFLATE streams so joined are one stream of both: the rest's stream refers to nothing
    // before its own start.
    const chunks = [];
    const deflate = new Deflate({ level }, (chunk) => chunks.push(chunk));
    if (tail.deflated) {
      deflate.push(start);
      deflate.flush(true);
      chunks.push(tail.deflated);
    } else {
      deflate.push(start, true);
    }
    const bytes = joinedBytes(chunks);
    self.postMessage({ name, crc: whole.crc, size: whole.size, compression: 8, flag: speedFlag(level), data: bytes },
      [bytes.buffer]);
  } catch (error) {
    self.postMessage({ error: error.message });
  }
};

// The zip entry's note of how hard DEFLATE tried (bits 1 and 2 of its flags): 3 super fast (level 1), 2 fast
// (2 to 5), 1 maximum (9), 0 normal.
const speedFlag = (level) => (level === 1 ? 3 : level < 6 ? 2 : level === 9 ? 1 : 0);
