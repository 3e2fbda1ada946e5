// Loading the site's parts: a script once, a program's WebAssembly with its
// progress shown (the sizes from site.json where the server compresses).
'use strict';
window.SuiteLoad = (function () {
  // The sizes of the site's files (site.json), for the loading's progress;
  // and the build this page came with (its version).
  const sizes = {};
  const pageBuild = fetch('site.json').then((r) => (r.ok ? r.json() : null)).then((site) => {
    if (site) for (const [name, size] of Object.entries(site.files)) sizes[name] = size[0];
    return site ? site.version : null;
  }).catch(() => null);

  // Whether the site has this file (site.json lists it), without asking for
  // the file itself.
  const has = (name) => pageBuild.then(() => name in sizes);

  // Whether the site is still the build of this page, so that a program's
  // files fetched now fit its scripts (a server updated since, with no
  // service worker to keep the old build). Unknown counts as the same.
  async function sameBuild() {
    try {
      const [mine, now] = await Promise.all([pageBuild, fetch('site.json', { cache: 'no-store' })
        .then((r) => (r.ok ? r.json() : null)).then((site) => (site ? site.version : null))]);
      return !mine || !now || mine === now;
    } catch (e) {
      return true;
    }
  }

  // A file of this page's build, loaded after the page (the voice's script):
  // from that build's cache while the service worker keeps it (another tab
  // may have put the next build's worker in place, which serves its own
  // files); else from the site, and then only while the site is still this
  // build, asked once the file is in. Another build's file is never given:
  // that throws, with `stale` set, before anything of it runs.
  async function ownFile(url) {
    const version = await pageBuild;
    const cache = 'flashcards-' + version;  // the service worker's cache of that build (sw.js)
    try {
      if (version && window.caches && await caches.has(cache)) {
        const kept = await (await caches.open(cache)).match(url, { ignoreSearch: true });
        if (kept) return kept;
      }
    } catch (e) { /* no cache to read: the site's file, checked below */ }
    const response = await fetchOk(url);
    if (!await sameBuild()) throw staleBuild();
    return response;
  }
  function staleBuild() {
    const error = new Error('the site holds another build than this page\'s');
    error.stale = true;
    return error;
  }

  async function fetchOk(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    return response;
  }

  // A module's script (FILE.js), loaded once: its factory, create_FILE.
  const factories = {};
  function factory(file) {
    if (factories[file]) return Promise.resolve(factories[file]);
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = file + '.js';
      script.onload = () => resolve((factories[file] = window['create_' + file]));
      script.onerror = () => reject(new Error('cannot load ' + file + '.js'));
      document.head.appendChild(script);
    });
  }

  // A module's WebAssembly, fetched with its progress shown (the length is
  // known when the server sends it uncompressed).
  async function withProgress(url, shown) {
    const response = await fetchOk(url);
    const total = response.headers.get('Content-Encoding') ? sizes[url] || 0
        : +(response.headers.get('Content-Length') || 0) || sizes[url] || 0;
    if (!response.body || !response.body.getReader) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const chunks = [];
    let got = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      got += value.length;
      shown(got, total);
    }
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  return { fetchOk, factory, withProgress, sameBuild, ownFile, staleBuild, has };
})();
