// Keeps the page's files so that it runs offline once loaded. The build writes the list and a
// version into the two lines below; a new version drops the old copies. Its files are fetched past
// the browser's HTTP cache: a host that lets the old build be cached for an hour would otherwise
// have the new worker keep the old files under the new version's name.
'use strict';
const VERSION = '@VERSION@';
const FILES = [@FILES@];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(VERSION).then(function (cache) {
    return cache.addAll(FILES.map(function (name) { return new Request(name, { cache: 'reload' }); }));
  })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n !== VERSION; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page's own files from the cache first; anything else as the network gives it.
self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') {
    return;
  }
  event.respondWith(caches.match(event.request, { ignoreSearch: true }).then(function (hit) {
    return hit || fetch(event.request);
  }));
});
