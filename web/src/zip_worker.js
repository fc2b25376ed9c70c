// A worker that deflates the class kit's files for its zip (bundled apart by bundle.mjs into the page's
// zip-worker block): the page sends a file, the worker sends back its bytes deflated with what the zip's
// entry needs (CRC-32, size, method and flags), and the page puts them into the zip. A worker packs many files
// one after the other: its code is compiled once and stays fast from the second file on.
import { ZipDeflate } from 'fflate';

// Message: { level, name, bytes }. Answer: { name, crc, size, compression, flag, data } or { error }.
self.onmessage = ({ data: { level, name, bytes } }) => {
  try {
    const chunks = [];
    const file = new ZipDeflate(name, { level });
    file.ondata = (error, chunk) => {
      if (error) throw error;
      chunks.push(chunk);
    };
    file.push(bytes, true);
    const data = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
    let at = 0;
    for (const chunk of chunks) {
      data.set(chunk, at);
      at += chunk.length;
    }
    self.postMessage({ name, crc: file.crc, size: file.size, compression: file.compression, flag: file.flag, data }, [data.buffer]);
  } catch (error) {
    self.postMessage({ error: error.message });
  }
};
