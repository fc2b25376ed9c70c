// The headers every response carries (a strict Content-Security-Policy among them), the policy of the
// student's page, and the check that a form or a WebSocket comes from a page of this server.

// The policy of the server's own pages: nothing but this server's scripts, styles and images (and data:
// images), no inline script, connections to this server only (its WebSocket included), forms posted here
// only, no framing.
const POLICY = {
  'default-src': ["'none'"],
  'script-src': ["'self'"],
  'style-src': ["'self'"],
  'img-src': ["'self'", 'data:'],
  'connect-src': ["'self'"],
  'form-action': ["'self'"],
  'frame-ancestors': ["'none'"],
  'base-uri': ["'none'"],
};

/** @type {(policy: Record<string, string[]>) => string} */
const policyText = (policy) => Object.entries(policy).map(([name, sources]) => `${name} ${sources.join(' ')}`).join('; ');

export const CONTENT_SECURITY_POLICY = policyText(POLICY);

// Headers for every response: the policy unless the route set its own, no guessing of types, no referrer
// beyond this server (links carry secrets), no framing, a window and resources of its own; no storing of
// anything but the static files; over TLS, HTTPS only for a year.
/**
 * @param {{secure: boolean}} options
 * @returns {(request: any, reply: any) => void}
 */
export const securityHeaders = ({ secure }) => (request, reply) => {
  if (!reply.hasHeader('content-security-policy')) reply.header('content-security-policy', CONTENT_SECURITY_POLICY);
  reply.header('x-content-type-options', 'nosniff');
  // same-origin rather than no-referrer: forms posted under no-referrer carry "Origin: null", and the
  // origin check below needs the real one; no other site ever gets a referrer.
  reply.header('referrer-policy', 'same-origin');
  reply.header('x-frame-options', 'DENY');
  reply.header('cross-origin-opener-policy', 'same-origin');
  reply.header('cross-origin-resource-policy', 'same-origin');
  if (!reply.hasHeader('cache-control')) reply.header('cache-control', 'no-store');
  if (secure) reply.header('strict-transport-security', 'max-age=31536000');
};

// The policy of the student's page: the server's, with the styles that the page's terminals and plots set
// from their scripts (as the lab file allows them).
export const LAB_POLICY = policyText({ ...POLICY, 'style-src': ["'self'", "'unsafe-inline'"] });

// Whether a request comes from a page of this server: its Origin header (else its Referer) names this
// host. A form needs one of them (browsers send Origin with every form they post); a WebSocket without an
// Origin comes from no browser and is let through (required: false), its session cookie still needed.
export function fromThisServer(/** @type {any} */ request, { required = true } = {}) {
  const source = request.headers.origin ?? request.headers.referer;
  if (source === undefined) return !required;
  try {
    return new URL(source).host === request.host;
  } catch {
    return false;
  }
}
