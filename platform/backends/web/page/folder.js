// The one folder of the site, shared by every tab: its files are kept in
// IndexedDB (the database and records the page has always used: '/data',
// FILE_DATA, a record per file with its time stamp, mode and contents), or,
// where the learner chose one (disk.js), the learner's folder '/data' is a
// folder on this computer; each module (a program, the data tool) works on an
// in-memory copy of them. Folders of the page's own ('/course') stay in
// IndexedDB whatever backs '/data'.
//
// One lock, shared by all tabs of the site (Web Locks), guards the folder as
// the desktop's folder lock does: shared to read, exclusive to change. Whoever
// takes it first brings its copy up to date (only the files whose stamp
// changed are read); a change is written through at once and file by file:
// the files that differ from what was last read or written, in one
// transaction, and nothing else. A tab that ends while holding the lock lets
// go of it with its end; a transaction it did not finish leaves no trace.
'use strict';
window.SuiteFolder = (function () {
  const DB_NAME = '/data';
  const DB_VERSION = 21;
  const STORE = 'FILE_DATA';
  const LOCK = 'flashcards-folder';
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(LOCK) : null;

  const folder = {
    kept: true,          // false: the files live in this tab's memory only
    sharedLock: !!(navigator.locks && navigator.locks.request),
    problem: null,       // what went wrong keeping the files, for the page to say
    givenUp: false,      // the database was handed over to a newer version of the page
    onProblem: () => {},
    onChange: () => {},  // another tab changed files
    onSave: () => {},    // a copy wrote changes through: onSave(copy)
    saveDelay_ms: 0,     // tests: a save holds its lock this long before it writes
    saving: 0,           // saves in progress in this tab
    saves: 0,            // transactions written by this tab
  };

  // ---- Where the records live: IndexedDB, or a map in this tab's memory
  // (or a folder on disk: disk.js). Each does the same four things:
  //   open()
  //   stamps(prefix): name -> stamp of each file under prefix (a stamp
  //     changes whenever the file does)
  //   read(prefix, names): [{ stamp, mode, bytes } or null] in that order
  //   write(prefix, puts, removes): puts [{ name, bytes, mode, stamp, was,
  //     before }] and removes [{ name, was }] (was and before: the stamp and
  //     bytes the copy knows, or null);
  //     resolves to { stamps: name -> the stamp kept, when not the given
  //     one; asides: [{ name, copy }] changes kept beside a file changed
  //     meanwhile, not over it } or to nothing.
  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }
  function done(transaction) {
    return new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error || new Error('the transaction was aborted'));
    });
  }

  const indexed = {
    db: null,
    async open() {
      if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
      const r = indexedDB.open(DB_NAME, DB_VERSION);
      r.onupgradeneeded = () => {
        const store = r.result.objectStoreNames.contains(STORE)
          ? r.transaction.objectStore(STORE) : r.result.createObjectStore(STORE);
        if (!store.indexNames.contains('timestamp'))
          store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      r.onblocked = () => {};
      this.db = await request(r);
      // Another version of the page asks for the database: this one lets go,
      // and what its programs save from now on is refused, not kept unseen.
      this.db.onversionchange = () => {
        this.db.close();
        folder.givenUp = true;
      };
    },
    // The stamps of the files under prefix, without their contents.
    async stamps(prefix) {
      const transaction = this.db.transaction([STORE], 'readonly');
      const index = transaction.objectStore(STORE).index('timestamp');
      const stamps = new Map();
      await new Promise((resolve, reject) => {
        const r = index.openKeyCursor();
        r.onsuccess = () => {
          const cursor = r.result;
          if (!cursor) return resolve();
          const key = String(cursor.primaryKey);
          if (key.startsWith(prefix) && key.indexOf('/', prefix.length) < 0)
            stamps.set(key.slice(prefix.length), +cursor.key);
          cursor.continue();
        };
        r.onerror = () => reject(r.error);
      });
      return stamps;
    },
    async read(prefix, names) {
      const transaction = this.db.transaction([STORE], 'readonly');
      const store = transaction.objectStore(STORE);
      const entries = await Promise.all(names.map((n) => request(store.get(prefix + n))));
      return entries.map(record);
    },
    async write(prefix, puts, removes) {
      const transaction = this.db.transaction([STORE], 'readwrite', { durability: 'strict' });
      const store = transaction.objectStore(STORE);
      for (const p of puts)
        store.put({ timestamp: new Date(p.stamp), mode: p.mode, contents: p.bytes }, prefix + p.name);
      for (const r of removes) store.delete(prefix + r.name);
      await done(transaction);
    },
  };

  const memory = {
    records: new Map(),
    async open() {},
    async stamps(prefix) {
      const stamps = new Map();
      for (const [key, entry] of this.records) {
        if (key.startsWith(prefix)) stamps.set(key.slice(prefix.length), +entry.timestamp);
      }
      return stamps;
    },
    async read(prefix, names) { return names.map((n) => record(this.records.get(prefix + n))); },
    async write(prefix, puts, removes) {
      for (const p of puts)
        this.records.set(prefix + p.name, { timestamp: new Date(p.stamp), mode: p.mode, contents: p.bytes });
      for (const r of removes) this.records.delete(prefix + r.name);
    },
  };

  // A stored record as the copy reads it; null for none (or a folder's).
  function record(entry) {
    if (!entry || !entry.contents) return null;
    return { stamp: +entry.timestamp, mode: entry.mode, bytes: new Uint8Array(entry.contents) };
  }

  let backing = indexed;
  let opened = null;
  // The learner's folder '/data' on disk (disk.js sets it): { kind: 'disk',
  // name, backing, ready } or null for the records above.
  let place = null;
  const LEARNER = '/data/';
  const backingFor = (prefix) => (prefix === LEARNER && place ? place.backing : backing);
  // IndexedDB when the browser gives it (not in every private window, not
  // with site data blocked); this tab's memory otherwise.
  folder.open = function () {
    if (!opened) {
      opened = indexed.open().then(() => true, (error) => {
        backing = memory;
        folder.kept = false;
        folder.problem = error;
        return false;
      });
    }
    return opened;
  };

  // Where the learner's folder is, for the page's texts: kind 'browser',
  // 'memory' (this tab only) or 'disk' (with the folder's name).
  folder.place = () => (place ? { kind: 'disk', name: place.name }
                              : { kind: folder.kept ? 'browser' : 'memory', name: '' });
  // False while the chosen folder waits for the user to allow the page in.
  folder.ready = () => !place || place.ready;
  // disk.js: the place to use from now on (null: the records above).
  folder.usePlace = (chosen) => { place = chosen; };
  // Called under the lock before a copy is brought up to date, so that every
  // tab follows a place another tab chose (disk.js sets it).
  folder.followPlace = async () => {};
  // A change kept beside a file that changed on disk meanwhile (disk.js).
  folder.onAside = () => {};
  // "this browser" or "the folder NAME", for the page's texts.
  folder.where = () => (place ? 'the folder ' + place.name : 'this browser');

  // ---- The lock.
  // Resolves to the function that lets go of it, or to null when it was not
  // granted within wait_ms (0: no limit).
  function lock(exclusive, wait_ms) {
    if (!folder.sharedLock) return Promise.resolve(() => {});  // one tab's page, one module at a time
    return new Promise((resolve) => {
      const options = { mode: exclusive ? 'exclusive' : 'shared' };
      let timer = 0;
      if (wait_ms > 0) {
        const abort = new AbortController();
        options.signal = abort.signal;
        timer = setTimeout(() => abort.abort(), wait_ms);
      }
      navigator.locks.request(LOCK, options, () => {
        clearTimeout(timer);
        return new Promise((release) => resolve(release));
      }).catch(() => resolve(null));
    });
  }
  folder.lock = lock;

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // ---- A module's copy of the folder.
  class Copy {
    constructor(FS, dir) {
      this.FS = FS;
      this.dir = dir;
      this.prefix = dir + '/';
      this.known = new Map();  // name -> { stamp, bytes }: as last read or written
      this.held = null;        // { exclusive, release }
    }

    // The files in the copy: name -> { bytes, mode }.
    files() {
      const FS = this.FS;
      const files = new Map();
      for (const name of FS.readdir(this.dir)) {
        if (name === '.' || name === '..') continue;
        const stat = FS.stat(this.prefix + name);
        if (FS.isFile(stat.mode)) files.set(name, { bytes: FS.readFile(this.prefix + name), mode: stat.mode });
      }
      return files;
    }

    // Brings the copy up to date: what another module or tab wrote since.
    async refresh() {
      const FS = this.FS;
      const from = backingFor(this.prefix);
      const stamps = await from.stamps(this.prefix);
      const changed = [];
      for (const [name, stamp] of stamps) {
        const known = this.known.get(name);
        if (!known || known.stamp !== stamp) changed.push(name);
      }
      const entries = await from.read(this.prefix, changed);
      changed.forEach((name, i) => {
        const entry = entries[i];
        if (!entry || FS.isDir(entry.mode)) return;
        const path = this.prefix + name;
        if (FS.analyzePath(path).exists) FS.chmod(path, 0o666);
        FS.writeFile(path, entry.bytes);
        FS.chmod(path, entry.mode);
        this.known.set(name, { stamp: entry.stamp, bytes: entry.bytes.slice() });
      });
      for (const name of Array.from(this.known.keys())) {
        if (stamps.has(name)) continue;
        if (FS.analyzePath(this.prefix + name).exists) FS.unlink(this.prefix + name);
        this.known.delete(name);
      }
      return changed.length;
    }

    // Writes through what changed in the copy since it was last read or
    // written: the changed and new files, and the removal of files it had.
    async store() {
      const files = this.files();
      const puts = [];
      for (const [name, file] of files) {
        const known = this.known.get(name);
        if (known && sameBytes(known.bytes, file.bytes)) continue;
        const was = known ? known.stamp : null;
        puts.push({ name, bytes: file.bytes, mode: file.mode, was, before: known ? known.bytes : null,
                    stamp: Math.max(Date.now(), typeof was === 'number' ? was + 1 : 0) });
      }
      const removes = Array.from(this.known.keys()).filter((name) => !files.has(name))
        .map((name) => ({ name, was: this.known.get(name).stamp }));
      if (puts.length === 0 && removes.length === 0) return 0;
      folder.saving++;
      let result;
      try {
        if (folder.saveDelay_ms) await pause(folder.saveDelay_ms);
        result = (await backingFor(this.prefix).write(this.prefix, puts, removes)) || {};
      } finally {
        folder.saving--;
      }
      // A change kept beside the file leaves the copy's knowledge of the file
      // as it was: the next refresh reads the file that is there.
      const aside = new Set((result.asides || []).map((a) => a.name));
      for (const p of puts) {
        if (aside.has(p.name)) continue;
        const stamp = result.stamps && result.stamps.has(p.name) ? result.stamps.get(p.name) : p.stamp;
        this.known.set(p.name, { stamp, bytes: p.bytes.slice() });
      }
      for (const r of removes) this.known.delete(r.name);
      folder.saves++;
      folder.onSave(this);
      for (const a of result.asides || []) folder.onAside(a.name, a.copy);
      if (channel) channel.postMessage({ changed: puts.map((p) => p.name).concat(removes.map((r) => r.name)) });
      return puts.length + removes.length;
    }

    // The folder's lock, the copy brought up to date under it. A shared hold
    // that is to become exclusive lets go first, as the desktop's lock does:
    // what was read under it is read again.
    async take(exclusive, wait_ms = 0) {
      if (this.held) {
        if (this.held.exclusive || !exclusive) return true;
        this.held.release();
        this.held = null;
      }
      const release = await lock(exclusive, wait_ms);
      if (!release) return false;
      this.held = { exclusive, release };
      try {
        await folder.followPlace();
        await this.refresh();
      } catch (error) {
        report('The files in ' + whereOf(this) + ' cannot be read.', error);
      }
      return true;
    }

    async release() {
      const held = this.held;
      if (!held) return;
      try {
        if (held.exclusive) await this.store();
      } catch (error) {
        report('A file could not be kept in ' + whereOf(this) + '.', error);
      }
      this.held = null;
      held.release();
    }

    // After a change in the copy (a flush, a rename, a removal): written
    // through at once, under the exclusive lock. False when the browser
    // refused it (its storage full, the database taken by a newer version of
    // the page): the program's write then fails, as on a full disk.
    async changed() {
      try {
        if (this.held && this.held.exclusive) {
          await this.store();
          return true;
        }
        // A change made without the lock (none of the programs' own): kept
        // as it is, without reading the folder first.
        const release = await lock(true, 0);
        try { await this.store(); } finally { release(); }
        return true;
      } catch (error) {
        report('A file could not be kept in ' + whereOf(this) + '.', error);
        return false;
      }
    }

    // The copy made current once, for a program's start.
    async start() {
      await folder.open();
      if (await this.take(false)) await this.release();
    }

    // Runs body(copy) with the lock held and the copy current; a change it
    // makes is written through when it ends. One at a time, in turn.
    under(exclusive, body) {
      const run = async () => {
        await folder.open();
        await this.take(exclusive);
        try {
          return await body(this);
        } finally {
          await this.release();
        }
      };
      const result = (this.turn || Promise.resolve()).then(run);
      this.turn = result.catch(() => {});
      return result;
    }
  }

  const whereOf = (copy) => (copy.prefix === LEARNER ? folder.where() : 'this browser');

  function report(text, error) {
    folder.problem = error;
    folder.onProblem(text, error);
  }

  // A folder in plain memory with the few calls of a module's file system
  // that a copy makes: the page's own copy, which needs no module.
  folder.plainFS = function () {
    const FILE = 0o100000, TYPE = 0o170000;
    const files = new Map();  // path -> { bytes, mode }
    return {
      readdir(dir) {
        const prefix = dir + '/';
        const names = ['.', '..'];
        for (const path of files.keys()) {
          if (path.startsWith(prefix) && path.indexOf('/', prefix.length) < 0)
            names.push(path.slice(prefix.length));
        }
        return names;
      },
      stat(path) {
        const file = files.get(path);
        if (!file) throw new Error('no file ' + path);
        return { mode: file.mode, size: file.bytes.length };
      },
      isFile: (mode) => (mode & TYPE) === FILE,
      isDir: (mode) => (mode & TYPE) === 0o040000,
      readFile(path) { this.stat(path); return files.get(path).bytes.slice(); },
      writeFile(path, data) {
        const bytes = typeof data === 'string' ? new TextEncoder().encode(data) : new Uint8Array(data);
        const old = files.get(path);
        files.set(path, { bytes, mode: old ? old.mode : FILE | 0o666 });
      },
      unlink(path) { this.stat(path); files.delete(path); },
      analyzePath: (path) => ({ exists: files.has(path) }),
      chmod(path, mode) {
        const file = this.stat(path) && files.get(path);
        file.mode = (file.mode & ~0o7777) | (mode & 0o7777);
      },
    };
  };

  folder.copy = (FS, dir) => new Copy(FS, dir);
  // A word to every other tab (folder.onChange there).
  folder.tell = (message) => { if (channel) channel.postMessage(message); };
  if (channel) channel.onmessage = (event) => folder.onChange(event.data);
  return folder;
})();
