// The site's offline copy: every file of one build in one cache named after the build, so a
// second visit starts with the network off, and a new build (a new worker, since this file
// changes with the build) replaces the old copy whole once all of its files have arrived.
'use strict';
const VERSION = '@P8_SITE_VERSION@';
const FILES = @P8_SITE_FILES@;
const CACHE = 'pocket-eight-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
      .then(() => self.skipWaiting()),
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

// This build's files from its cache; the page itself whatever its query (?args=...).
self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== location.origin) return;
  const navigate = req.mode === 'navigate';
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache
        .match(navigate ? new URL('./', location.href).href : req, { ignoreSearch: navigate })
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
    .then((cache) => Promise.all(FILES.map((f) => cache.match(f))))
    .then((hits) => event.ports[0].postMessage(hits.every(Boolean)));
});
