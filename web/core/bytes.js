// Chunks of bytes joined into one array: the zip's chunks as fflate gives them, and a deflated file's parts.

// The chunks one after another in a new array.
/**
 * @param {Uint8Array[]} chunks
 * @returns {Uint8Array}
 */
export function joinedBytes(chunks) {
  const bytes = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}
