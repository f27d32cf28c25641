// Keeps the site for offline use: every file is cached when the worker
// installs and served from the cache from then on. Each build names its
// cache by a hash of its files, so the next visit after a new build installs
// the new files and the old cache is deleted.
var cacheName = '@CACHE@';
var files = @FILES@;

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(cacheName).then(function(cache) {
    return cache.addAll(files.map(function(file) { return new Request(file, {cache: 'reload'}); }));
  }).then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.indexOf('quad3-') === 0 && name !== cacheName;
    }).map(function(name) { return caches.delete(name); }));
  }).then(function() { return self.clients.claim(); }));
});

self.addEventListener('fetch', function(event) {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.match(event.request, {cacheName: cacheName, ignoreSearch: true})
      .then(function(cached) { return cached || fetch(event.request); }));
});
