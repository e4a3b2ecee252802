// The page's service worker, for a page served over HTTP(S): the page's files
// (FILES) are kept in the browser's cache when the page is first opened, and
// served from there, so that the page works, and can be installed, with the
// network off; the files the page loads only when it needs them (LATER, the
// checker's engine) are kept once it has loaded them, so that a first visit
// downloads no more than it uses. bundle.mjs fills in the files and a version
// made from the contents of both; a new version replaces the old cache.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const LATER = @LATER@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(VERSION).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((key) => key !== VERSION).map((key) => caches.delete(key))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith(caches.open(VERSION).then(async (cache) => {
    const kept = await cache.match(event.request, {ignoreSearch: true});
    if (kept) return kept;
    const response = await fetch(event.request);
    if (response.ok && LATER.some((name) => new URL(name, self.location.href).pathname === url.pathname)) {
      await cache.put(url.pathname, response.clone());
    }
    return response;
  }));
});
