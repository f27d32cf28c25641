// Keeps the site for offline use. The build names each file with the SHA-256
// of its bytes, and the worker keeps and serves only those bytes: a response
// that is not the file, at install or later in the cache, is dropped and
// fetched again. Each build names its cache by a hash of its files, so the
// next visit after a new build installs the new files and the old cache goes.
var cacheName = '@CACHE@';
// [name, base64 SHA-256] for each file; the page itself is index.html, whatever
// address it was visited at.
var files = @FILES@;
var kPage = 'index.html';

function fileOf(request) {
  var path = new URL(request.url).pathname;
  var scope = new URL(self.registration.scope).pathname;
  if (path.indexOf(scope) !== 0) return null;
  var name = path.slice(scope.length) || kPage;
  return files.some(function(file) { return file[0] === name; }) ? name : null;
}

function expectedHash(name) {
  return files.find(function(file) { return file[0] === name; })[1];
}

function hashOf(response) {
  return response.clone().arrayBuffer().then(function(bytes) {
    return crypto.subtle.digest('SHA-256', bytes);
  }).then(function(digest) {
    return btoa(String.fromCharCode.apply(null, new Uint8Array(digest)));
  });
}

// The response when it is the file the build made, else null.
function checked(name, response) {
  if (!response || !response.ok) return Promise.resolve(null);
  return hashOf(response).then(function(hash) { return hash === expectedHash(name) ? response : null; });
}

// The file as the visit that installs the worker has just fetched it, from
// the browser's own cache, so that a first visit downloads it once; else,
// or when those are other bytes, from the network.
function fetchChecked(name) {
  var addresses = name === kPage ? ['./', kPage] : [name];
  var fromCache = addresses.reduce(function(found, address) {
    return found.then(function(response) {
      if (response) return response;
      return fetch(address, {cache: 'only-if-cached', mode: 'same-origin'})
          .then(function(cached) { return checked(name, cached); }, function() { return null; });
    });
  }, Promise.resolve(null));
  return fromCache.then(function(response) {
    return response || fetch(name, {cache: 'reload'}).then(function(fetched) { return checked(name, fetched); });
  });
}

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(cacheName).then(function(cache) {
    return Promise.all(files.map(function(file) {
      return fetchChecked(file[0]).then(function(response) {
        if (!response) throw new Error(file[0] + ' is not the file this build made');
        return cache.put(file[0], response);
      });
    }));
  }).then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.indexOf('quad3-') === 0 && name !== cacheName;
    }).map(function(name) { return caches.delete(name); }));
  }).then(function() { return self.clients.claim(); }));
});

// A kept file is served once its bytes are checked; a file whose kept bytes
// are wrong is fetched again and kept anew, and the network answers for it
// meanwhile, whatever it sends.
function serve(name, request) {
  return caches.open(cacheName).then(function(cache) {
    return cache.match(name).then(function(kept) { return checked(name, kept); }).then(function(good) {
      if (good) return good;
      return cache.delete(name).then(function() { return fetch(request, {cache: 'reload'}); })
          .then(function(response) {
            return checked(name, response.clone()).then(function(fresh) {
              return (fresh ? cache.put(name, fresh) : Promise.resolve()).then(function() { return response; });
            });
          });
    });
  });
}

self.addEventListener('fetch', function(event) {
  var name = event.request.method === 'GET' ? fileOf(event.request) : null;
  if (name) event.respondWith(serve(name, event.request));
});
