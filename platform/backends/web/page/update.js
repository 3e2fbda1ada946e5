// A new version of the site is never taken into an open page unasked: the
// service worker of a new build waits (sw.js) until the user chooses
// "Reload" in the notice. A page whose site another tab's choice has changed
// under it loads no more program files, which would be the new build's
// under this page's scripts: it asks to be reloaded instead.
'use strict';
window.SuiteUpdate = (function () {
  const READY = 'A new version is ready: reload';
  const notice = window.SuiteNotice;
  const update = {
    READY,
    outdated: false,  // this page's build is no longer the site's
    waiting: null,    // the new build's worker, waiting for the user's choice
    chosen: false,    // the user chose to reload
    registration: null,
  };

  function reload() {
    update.chosen = true;
    if (update.waiting) update.waiting.postMessage('take-over');  // then controllerchange
    else location.reload();
  }
  function offer(worker) {
    if (worker) update.waiting = worker;
    notice.show(READY, { label: 'Reload', run: reload });
  }

  update.watch = function (registration) {
    update.registration = registration;
    const container = navigator.serviceWorker;
    let controlled = !!container.controller;
    container.addEventListener('controllerchange', () => {
      if (!controlled) {  // the first worker of a first visit: the same build
        controlled = true;
        return;
      }
      if (update.chosen) {
        location.reload();
        return;
      }
      update.outdated = true;  // another tab chose the new build
      offer(null);
    });
    if (registration.waiting && container.controller) offer(registration.waiting);
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      if (!worker) return;
      worker.addEventListener('statechange', () => {
        if (worker.state === 'installed' && container.controller) offer(worker);
      });
    });
  };

  // The site is another build than this page's (found before a program is
  // loaded): as when another tab chose it.
  update.stale = function () {
    update.outdated = true;
    offer(null);
  };

  // Looks for a new build now and then (back at the start screen, the tab
  // shown again): a tab left open for days learns of it.
  update.check = function () {
    if (update.registration) update.registration.update().catch(() => {});
  };
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') update.check();
  });

  return update;
})();
