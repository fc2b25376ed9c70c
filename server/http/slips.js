// The slips to hand out: a printable A4 sheet with a slip per student, the name, the short code, the full
// link and the link as a QR code (inline SVG, named for screen readers).

import escapeHtml from 'escape-html';
import QRCode from 'qrcode';

import { html, page, trusted } from './html.js';

// A link as a QR code in SVG, with the role and name of an image; medium error correction survives a
// crease in the paper.
async function qrCode(/** @type {string} */ url, /** @type {string} */ label) {
  const svg = await QRCode.toString(url, { type: 'svg', margin: 2, errorCorrectionLevel: 'M' });
  return trusted(svg.replace(/^<svg /, `<svg class="qr" role="img" aria-label="${escapeHtml(label)}" `));
}

/**
 * The slips page of a class.
 * @param {any} stored the class
 * @param {any[]} students
 * @param {string} base the server's address
 */
export async function slipsPage(stored, students, base) {
  const slips = await Promise.all(students.map(async (s, i) => {
    const url = `${base}/s/${s.link}`;
    return html`<section class="slip" aria-labelledby="slip-${i}">
<h2 id="slip-${i}">${s.name}</h2>
<p>Open this link or scan the code to start the lab:</p>
<p class="link">${url}</p>
${await qrCode(url, `QR code of ${s.name}'s link`)}
<p>Or open ${base}/ and type your code: <strong class="code">${s.code}</strong></p>
<p class="class-name">${stored.name}</p>
</section>
`;
  }));
  return page({
    title: `Slips of ${stored.name}`,
    teacher: true,
    bodyClass: 'slips-page',
    main: html`<h1>Slips of ${stored.name}</h1>
<p class="no-print">Print this page (A4) and cut along the dashed lines: one slip per student. Each link signs its student in, so hand each slip to its student only.</p>
<div class="slips">
${slips}</div>`,
  });
}
