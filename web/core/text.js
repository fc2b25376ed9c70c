// Bytes and text as a person or a file name sees them: bytes in hex, a text's characters as a person sees them.

/**
 * The bytes in hex, two lower-case digits each.
 * @param {Iterable<number> | ArrayLike<number>} bytes
 * @returns {string}
 */
export const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

/**
 * The characters of a text as a person sees them (grapheme clusters: a letter with its accents, an emoji made
 * of several code points, a flag).
 * @param {string} text
 * @returns {string[]}
 */
export const graphemes = (text) => Array.from(new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text),
  (part) => part.segment);
