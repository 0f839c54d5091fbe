// The site kept for offline play: every file of it cached when this worker installs, each
// request answered from that cache first. The cache's name carries a hash of all the files,
// so a new build is a new worker with a new cache, and the old cache goes when it takes over.
'use strict';

const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'quillon-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names
        .filter((name) => name.startsWith('quillon-') && name !== CACHE)
        .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return; // the review status and anything else off the site go to the network as usual
  }
  // The settings ride in the query string (?seed=7): the page is the same file for all.
  event.respondWith(
    caches.open(CACHE)
      .then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((kept) => kept || fetch(request)));
});
