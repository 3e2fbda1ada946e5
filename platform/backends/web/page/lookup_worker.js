// The data tool for the lookup box, in a worker of its own, so that the page
// stays responsive while it works (making the index takes seconds).
//
// The page sends, in turn:
//   { start: { wasm, dictionary: name -> bytes } }: the module made, the
//     dictionary's files laid out in its memory as --data reads them;
//   { put: { path: bytes } }: files written (the index kept from before);
//   { args, cwd, folder }: the data tool run with args (in cwd); the page's
//     folder given as [{ name, bytes, mode }] is laid out in /data first, in
//     place of what was there, and given back as it is after the run;
//   { read: [path] }: the bytes of those of the files that are there.
// Each is answered by { id, ... } or { id, error }. The page's folder and its
// lock stay with the page: the worker only sees the copy it is given.
'use strict';
importScripts('cardtool.js');

const DATA = '/open-data';
const HANZI = DATA + '/hanzi/lib/data/';
const STROKES = DATA + '/hanzi-writer-data';
const FOLDER = '/data';
// The files' time as the data tool sees it: the index is made for data of
// one size and time, so the same files always get the same one.
const FILE_TIME = Date.UTC(2000, 0, 1);

let tool = null;
const output = [];

async function start({ wasm, dictionary }) {
  tool = await self.create_cardtool({
    print: (line) => output.push(line),
    printErr: (line) => output.push('\u0000' + line),
    locateFile: (file) => file,
    wasmBinary: wasm,
  });
  const FS = tool.FS;
  FS.mkdirTree(HANZI.slice(0, -1));
  FS.mkdirTree(STROKES);
  FS.mkdir(FOLDER);
  for (const [name, data] of Object.entries(dictionary))
    if (name !== 'medians.txt') put(HANZI + name, data);
  // One CHARACTER.json a character, as the package has them (the index
  // takes the radicals the strokes mark, the lessons the strokes).
  const text = new TextDecoder().decode(dictionary['medians.txt']);
  for (const line of text.split('\n')) {
    const tab = line.indexOf('\t');
    if (tab > 0) FS.writeFile(STROKES + '/' + line.slice(0, tab) + '.json', line.slice(tab + 1));
  }
  return {};
}

function put(path, data) {
  tool.FS.writeFile(path, data);
  tool.FS.utime(path, FILE_TIME, FILE_TIME);
}

// The folder's files: [{ name, bytes, mode }].
function folderFiles() {
  const FS = tool.FS;
  const files = [];
  for (const name of FS.readdir(FOLDER)) {
    const path = FOLDER + '/' + name;
    if (name === '.' || name === '..') continue;
    const stat = FS.stat(path);
    if (FS.isFile(stat.mode)) files.push({ name, bytes: FS.readFile(path), mode: stat.mode });
  }
  return files;
}

function layFolder(files) {
  const FS = tool.FS;
  for (const old of folderFiles()) FS.unlink(FOLDER + '/' + old.name);
  for (const file of files) {
    FS.writeFile(FOLDER + '/' + file.name, file.bytes);
    FS.chmod(FOLDER + '/' + file.name, file.mode & 0o7777);
  }
}

// The data tool run: { code, out: its lines, problems: its messages, ms }.
function run({ args, cwd, folder }) {
  if (folder) layFolder(folder);
  tool.FS.chdir(cwd || '/');
  output.length = 0;
  let code;
  const started = performance.now();
  try {
    code = tool.callMain(args);
  } catch (e) {
    code = -1;
    output.push('\u0000cardtool: ' + (e.message || e));
  }
  const ms = performance.now() - started;
  const out = output.filter((l) => l[0] !== '\u0000');
  const problems = output.filter((l) => l[0] === '\u0000').map((l) => l.slice(1).replace(/^cardtool: /, ''));
  output.length = 0;
  return { code, out, problems, ms, folder: folder ? folderFiles() : null };
}

function read(paths) {
  const got = {};
  for (const path of paths)
    if (tool.FS.analyzePath(path).exists) got[path] = tool.FS.readFile(path);
  return got;
}

self.onmessage = async (event) => {
  const { id, job } = event.data;
  try {
    let answer;
    if (job.start) answer = await start(job.start);
    else if (job.put) {
      for (const [path, data] of Object.entries(job.put)) put(path, data);
      answer = {};
    } else if (job.read) answer = read(job.read);
    else answer = run(job);
    self.postMessage({ id, answer });
  } catch (e) {
    self.postMessage({ id, error: String((e && e.message) || e) });
  }
};
