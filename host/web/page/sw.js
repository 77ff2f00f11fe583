// The page works offline once loaded: every file it needs is kept in the cache when the worker is
// installed. Online, each file is fetched afresh (and the cache renewed); offline, the cache answers.
const CACHE = 'brinemark-@PROJECT_VERSION@';
// The page, its modules, the program, the icons and the data files, as the build lists them
// (host/web/page/CMakeLists.txt).
const FILES = '@BM_OFFLINE_FILES@'.split(' ');

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
      caches.keys()
          .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
          .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(event.request);
      if (response.ok) await cache.put(event.request, response.clone());
      return response;
    } catch (error) {
      const cached = await cache.match(event.request, {ignoreSearch: true});
      if (cached) return cached;
      throw error;
    }
  })());
});
