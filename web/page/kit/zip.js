// The class kit's zip, packed in the page: workers (the page's zip-worker block) deflate the files, the page
// puts each into the zip as it comes back, so that the page stays responsive.

import { Zip } from 'fflate';

import { joinedBytes } from '../../core/bytes.js';

// The kit's zip: DEFLATE level 1. The shared rest of the students' files packs to about a third (13.6 MB for
// 30 students); level 6 gives 12.6 MB in about a fifth more time, and stored (level 0) the zip would be 39 MB,
// more than many e-mail and course platforms accept as one file.
const ZIP_LEVEL = 1;

// Packs files ({ name, make, withShared }: make() gives the file's bytes, or its start when the shared bytes
// follow it) into a zip: workers deflate them (the page's zip-worker block run from a Blob URL, as the
// programs' workers are), one per core up to four, each file to the first free one. onFile(name) once a file
// is packed; resolves to the zip's bytes. The workers end when the zip is made or cannot be.
export function packZip(files, shared, onFile) {
  const url = URL.createObjectURL(new Blob([document.getElementById('zip-worker').textContent], { type: 'text/javascript' }));
  const workers = [];
  const stop = () => {
    for (const worker of workers) worker.terminate();
    URL.revokeObjectURL(url);
  };
  return new Promise((resolve, reject) => {
    const fail = (error) => {
      stop();
      reject(error);
    };
    try {
      const count = Math.max(1, Math.min(files.length, navigator.hardwareConcurrency || 2, 4));
      while (workers.length < count) workers.push(new Worker(url));
      const zip = zipJoined((bytes) => {
        stop();
        resolve(bytes);
      }, fail);
      let sent = 0;
      let packed = 0;
      const send = (worker) => {
        const { name, make, withShared } = files[sent++];
        const start = make();
        worker.postMessage({ level: ZIP_LEVEL, name, start, withShared }, [start.buffer]);
      };
      const received = (worker, data) => {
        addDeflated(zip, data);
        onFile(data.name);
        if (sent < files.length) send(worker);
        if (++packed === files.length) zip.end();
      };
      for (const worker of workers) {
        worker.onmessage = ({ data }) => {
          if (data.error) {
            fail(new Error(data.error));
            return;
          }
          try {
            received(worker, data);
          } catch (error) {
            fail(error);
          }
        };
        worker.onerror = (event) => fail(new Error(event.message || 'the packing stopped'));
        worker.postMessage({ level: ZIP_LEVEL, shared });
        send(worker);
      }
    } catch (error) {
      fail(error);
    }
  });
}

// A zip that gives done(bytes), its chunks joined, once it ends, or fail(error).
function zipJoined(done, fail) {
  const chunks = [];
  return new Zip((error, chunk, final) => {
    if (error) {
      fail(error);
      return;
    }
    chunks.push(chunk);
    if (final) done(joinedBytes(chunks));
  });
}

// Puts a file that a worker deflated into the zip: its entry (fflate's ZipInputFile) with what the worker
// worked out, and the deflated bytes at once.
function addDeflated(zip, data) {
  const entry = {
    filename: data.name, size: data.size, crc: data.crc, compression: data.compression, flag: data.flag,
    ondata: null, terminate: () => {},
  };
  zip.add(entry);
  entry.ondata(null, data.data, true);
}
