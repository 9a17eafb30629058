// The site's offline copy: every file of one build in one cache named after the build, so a
// second visit starts with the network off, and a new build (a new worker, since this file
// changes with the build) replaces the old copy whole once all of its files have arrived.
'use strict';
const VERSION = '@P8_SITE_VERSION@';
// [path, SHA-256 of its content] of every file of this build.
const FILES = @P8_SITE_FILES@;
const CACHE = 'pocket-eight-' + VERSION;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// One file of this build. The page has just loaded most of them, so the request revalidates the
// browser's own copy ('no-cache': a server that knows it unchanged answers 304 and nothing is
// sent again). A copy that is not this build's (a cache that kept an older one, a server half way
// through an update) is fetched once more past every cache; one that still differs fails the
// install, and the previous offline copy stays as it was.
async function fetchVerified(path, sha256) {
  for (const mode of ['no-cache', 'reload']) {
    const res = await fetch(new Request(path, { cache: mode }));
    if (!res.ok) throw new Error(`${path}: ${res.status}`);
    const body = await res.clone().arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) === sha256) return res;
  }
  throw new Error(`${path}: the server has another build's file`);
}

// Nothing goes into the cache before every file has arrived whole.
self.addEventListener('install', (event) => {
  event.waitUntil(
    Promise.all(FILES.map(([path, sha256]) => fetchVerified(path, sha256)))
      .then(async (responses) => {
        const cache = await caches.open(CACHE);
        await Promise.all(responses.map((res, i) => cache.put(FILES[i][0], res)));
      })
      .then(() => self.skipWaiting())
      .catch(async (e) => {
        await caches.delete(CACHE);
        throw e;
      }),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('pocket-eight-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

// This build's files from its cache; the page itself (kept as './') whatever its query
// (?args=...) or name (index.html).
self.addEventListener('fetch', (event) => {
  const req = event.request;
  const url = new URL(req.url);
  if (req.method !== 'GET' || url.origin !== location.origin) return;
  const isPage = req.mode === 'navigate' || url.pathname === new URL('index.html', location.href).pathname;
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache
        .match(isPage ? new URL('./', location.href).href : req, { ignoreSearch: isPage })
        .then((hit) => hit || cache.match(req, { ignoreSearch: true }))
        .then((hit) => hit || fetch(req)),
    ),
  );
});

// The page asks whether the offline copy is complete.
self.addEventListener('message', (event) => {
  if (event.data !== 'cached?' || !event.ports[0]) return;
  caches
    .open(CACHE)
    .then((cache) => Promise.all(FILES.map(([path]) => cache.match(path))))
    .then((hits) => event.ports[0].postMessage(hits.every(Boolean)));
});
