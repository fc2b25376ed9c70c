// The server's HTML: a template tag that escapes every value put into it unless it is HTML made by the tag
// itself, and the frame that every page shares (language, title, style sheet, skip link, the teacher's bar).

import escapeHtml from 'escape-html';

// Text that is HTML already: made by the html tag (its values escaped) or marked so with trusted().
class Html {
  /** @param {string} text */
  constructor(text) {
    this.text = text;
  }

  toString() {
    return this.text;
  }
}

// A value as HTML: Html as it is, arrays joined, nothing for null, undefined and false, any other value
// escaped as text.
/** @type {(value: unknown) => string} */
const piece = (value) => {
  if (value instanceof Html) return value.text;
  if (Array.isArray(value)) return value.map(piece).join('');
  if (value == null || value === false) return '';
  return escapeHtml(String(value));
};

/**
 * HTML from a template literal, each value escaped (html`<p>${name}</p>`).
 * @param {TemplateStringsArray} strings
 * @param {...unknown} values
 */
export const html = (strings, ...values) => new Html(strings[0] + values.map((v, i) => piece(v) + strings[i + 1]).join(''));

// Markup the server made itself and trusts (a QR code's SVG), taken as it is.
export const trusted = (/** @type {string} */ text) => new Html(text);

/**
 * A whole page: its title, its main content (its h1 included), the teacher's bar for a teacher's page, page
 * scripts (paths of served .js files: no script is inline), a class for the body, and a path to go on to
 * at once.
 * @param {{title: string, main: Html, teacher?: boolean, scripts?: string[], bodyClass?: string, refresh?: string}} page
 */
export function page({ title, main, teacher = false, scripts = [], bodyClass = '', refresh = '' }) {
  return html`<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${title} – Class server</title>
<link rel="stylesheet" href="/static/style.css">
<link rel="icon" href="data:,">
${refresh ? html`<meta http-equiv="refresh" content="0; url=${refresh}">\n` : ''}${scripts.map((src) => html`<script src="${src}" defer></script>\n`)}</head>
<body${bodyClass ? html` class="${bodyClass}"` : ''}>
<a class="skip" href="#main">Skip to the content</a>
${teacher ? teacherBar() : ''}<main id="main" tabindex="-1">
${main}
</main>
</body>
</html>
`.text;
}

// The teacher's bar: the way back to the classes, the password, signing out.
const teacherBar = () => html`<header class="bar">
<nav aria-label="Teacher">
<a href="/teacher">Classes</a>
<a href="/teacher/password">Password</a>
<form method="post" action="/teacher/sign-out"><button type="submit">Sign out</button></form>
</nav>
</header>
`;

// A short page of its own for an error: the status's title and a sentence.
export const messagePage = (/** @type {string} */ title, /** @type {string} */ message) => page({
  title,
  main: html`<h1>${title}</h1>
<p>${message}</p>
<p><a href="/">To the sign-in page</a></p>`,
});
