// The student of a student's file: its lab-student data block read, so that the programs run with the
// student's apparatus. The lab file itself has no such block.

import { apparatusOf, fromBase64, programArguments } from '../../core/kit/variant.js';
import { DEFAULT_LEVEL, LEVELS } from '../../core/quantities.js';

// The student of this file, from its lab-student data block: { name, seed, version, level, code, apparatus, args },
// or null in the lab file itself. A block that cannot be read is reported rather than silently giving the
// built-in apparatus. A block without a level (a kit made before kits had levels) is of level 3.
export function studentOfPage() {
  const block = document.getElementById('lab-student');
  if (!block) return null;
  const data = JSON.parse(block.textContent);
  const seed = fromBase64(data.seed);
  const level = data.level ?? DEFAULT_LEVEL;
  const code = data.code ?? '';
  if (typeof data.name !== 'string' || seed.length !== 32 || !LEVELS.includes(level) || typeof code !== 'string') throw new Error('the lab-student block is damaged');
  const apparatus = apparatusOf(seed);
  // The values come from the seed whatever the kit's version (a block without one is of version 1).
  return { name: data.name, seed, version: data.kit || 1, level, code, apparatus, args: programArguments(apparatus) };
}
