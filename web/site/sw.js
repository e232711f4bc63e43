// The page offline: once loaded, its files are kept in the browser's cache
// and served from there when the network cannot be reached.
//
// Network first, the cache only as the fallback. oruweb.js and oruweb.wasm
// must come from the same build, and a page served from localhost is rebuilt
// and reloaded often: asking the server first gives every load that reaches
// it the whole build the server holds now, a rebuild included, with no
// version to keep in step with the files; each answer replaces the copy kept,
// so offline the page is the one last loaded. Served from the cache first, a
// rebuild would only show once every tab of the old one was closed.
'use strict';

const CACHE = 'oruweb-site';
// Everything the page loads, "./" being the page as the address bar names it.
const FILES = ['./', 'index.html', 'app.js', 'style.css', 'oruweb.js', 'oruweb.wasm'];

self.addEventListener('install', (event) => {
  // Kept before the worker takes over, so that the next load works offline
  // even if this one fetched nothing through the worker. Nothing here
  // depends on the build a page came from, so a new worker takes over at once.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, {cache: 'no-cache'}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  // Caches of other names are left over from earlier versions of this file.
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fromNetworkElseCache(request, event));
});

async function fromNetworkElseCache(request, event) {
  // Past the browser's HTTP cache, to the server itself: a server that sends
  // no caching headers but the files' times (python's http.server) leaves the
  // browser to guess how long a file stays fresh, and it may guess past a
  // rebuild. A navigation cannot be remade with other options; a reload asks
  // the server anyway.
  const asked = request.mode === 'navigate' ? request : new Request(request, {cache: 'no-cache'});
  try {
    const response = await fetch(asked);
    // Only a whole answer is kept (not an error page, nor a part of a file).
    if (response.status === 200) {
      const copy = response.clone();
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
    }
    return response;
  } catch (error) {
    // No network: the copy kept, headers and all (the module's
    // application/wasm with it), or the failure as it was.
    const kept = await caches.match(request, {ignoreSearch: true});
    if (kept) return kept;
    throw error;
  }
}
