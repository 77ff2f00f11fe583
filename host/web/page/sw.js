// The page works offline once loaded: every file it needs is kept in the cache when the worker is
// installed. Online, each file is fetched afresh (and the cache renewed); offline, the cache answers.
const CACHE = 'brinemark-@PROJECT_VERSION@';
// The page, its modules, the program, the icons and the data files, as the build lists them
// (host/web/page/CMakeLists.txt).
const FILES = '@BM_OFFLINE_FILES@'.split(' ');

// The page registers the worker once it has loaded every file, so the copies come from the
// browser's cache where it holds them, not from the network again. The page itself is kept from
// the address it was opened at (with its parameters, as the cache knows it), as "./" and as
// "index.html" both.
const PAGE = ['./', 'index.html'];

async function pageResponse() {
  const pages = await self.clients.matchAll({type: 'window', includeUncontrolled: true});
  const home = new URL('./', self.location).pathname;
  const opened = pages.map((client) => new URL(client.url))
                     .find((url) => url.pathname === home || url.pathname === home + 'index.html');
  const response = await fetch(new Request(opened ? opened.href : './', {cache: 'force-cache'}));
  if (!response.ok) throw new Error('the page did not load: ' + response.status);
  return response;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const rest = FILES.filter((file) => !PAGE.includes(file));
    const page = await pageResponse();
    await Promise.all([
      cache.addAll(rest.map((file) => new Request(file, {cache: 'force-cache'}))),
      ...PAGE.map((file) => cache.put(file, page.clone())),
    ]);
    await self.skipWaiting();
  })());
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
