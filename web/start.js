// The page's start, made before anything else of the page loads: bundle.mjs
// puts this module in engine.js, the first script of the page's head, after
// the worker's whole code (raevalWorker). It starts the first engine worker
// and decides which example, if any, the page opens first as it is; the
// worker starts on that example's run, and the page's modules (page.js, the
// editor's code) are read once its output is drawn. The run is given in the
// worker's URL, not in a message: a message to a worker still starting waits
// for the page's main thread, which may then be busy. Until the page's
// engine client takes the worker over (engine_client.js), what the worker
// answers is kept for it, and the run's output is shown in the output pane
// as soon as it comes: the page's first result, painted before the page's
// modules are read.
//
// The checker's workers are made here too, on the code of checker.js, which
// is loaded when the page first asks for one (later_worker.js).
//
// What the page's modules read of this (the one global, raevalStart) is read
// in started.js and nowhere else.
import {examples} from 'raeval:examples';
import {latin1Bytes} from './codec.js';
import {LaterWorker} from './later_worker.js';
import {OutputView, endsInError, markFirstResult} from './output.js';
import {store} from './store.js';

const DEFAULT_EXAMPLE = examples.some((e) => e.name === 'employees.txt') ? 'employees.txt' : examples[0]?.name;

// The example the start opens, as it is: the one open when the page was last
// left, or the first when no other file was; null when another file was open
// last. Its text kept from earlier edits, if any, is what the editor gets.
function startingExample() {
  const last = store.current();
  if (last?.startsWith('example:') && examples.some((e) => 'example:' + e.name === last)) {
    return last.slice('example:'.length);
  }
  if (last?.startsWith('exercise:') || (last && store.original(last) !== null)) return null;
  return DEFAULT_EXAMPLE;
}

// The starting example as it is, when the page opens it so (not for a link,
// nor for an example whose edits are kept), or null.
function openedAsItIs(name) {
  const example = examples.find((e) => e.name === name);
  return location.hash.length > 1 || !example || store.text('example:' + name) !== null ? null : example;
}

// The worker's script: the engine's code (raevalWorker) from its text
// through a Blob URL, which works from any static host and from a page
// opened from disk alike.
const script = URL.createObjectURL(new Blob([`(${raevalWorker.toString()})()`], {type: 'text/javascript'}));

const example = startingExample();
const opened = openedAsItIs(example);
const run = opened && {type: 'run', input: opened.input, trace: true, id: 0};
// The request the worker starts on is the fragment of its script's URL
// (worker.js reads it), as JSON; its input a string of one character per
// byte.
const worker = new Worker(run ? script + '#' + encodeURIComponent(JSON.stringify(run)) : script);

// The page's modules (page.js: the editor, the tree, the exercises) are read
// once the first run's output is drawn: reading and starting them holds the
// main thread for tens of milliseconds, which the output need not wait for.
// Where the page starts on no run, or on a run that failed, they are read
// as soon as the page's HTML is; where the run's reply is slow, after
// PAGE_WAIT_MS at most.
const PAGE_WAIT_MS = 500;
let replied = false;
let pageRead = false;
function readPage() {
  if (pageRead) return;
  pageRead = true;
  const element = document.createElement('script');
  element.src = 'page.js';
  document.body.append(element);
}
document.addEventListener('DOMContentLoaded', () => {
  if (!run || replied) {
    readPage();
  } else {
    setTimeout(readPage, PAGE_WAIT_MS);
  }
});

// The worker's events (its replies, or its failure to start) until the
// client takes it over and handles them in order.
const early = [];
worker.onmessage = worker.onerror = worker.onmessageerror = (event) => {
  if (event.type !== 'message') event.preventDefault();
  early.push(event);
  const shown = event.type === 'message' && showFirstResult(event.data);
  replied = true;
  if (shown) {
    // Read once the output is drawn: the frame after this one.
    requestAnimationFrame(() => setTimeout(readPage));
  } else if (document.readyState !== 'loading') {
    readPage();
  }
};

// The output pane's view, made when first asked for: the pane is not yet
// parsed when this runs.
let outputView = null;
const outputPane = () => (outputView ??= new OutputView(document.getElementById('output')));

// The first run's output, shown in the pane as soon as it comes, where the
// pane is parsed: the page's modules, which take long to read and run (the
// editor's), show the same run again, with its tree and its place, once
// they take the worker over.
function showFirstResult(reply) {
  if (reply.id !== 0 || reply.type !== 'result' || reply.result.text === null || !document.getElementById('output')) {
    return false;
  }
  outputPane().show(reply.result.text, endsInError(reply.result));
  markFirstResult();
  return true;
}

globalThis.raevalStart = {
  examples,
  defaultExample: DEFAULT_EXAMPLE,
  example,
  worker,
  asked: run && {...run, input: latin1Bytes(run.input)},
  early,
  outputView: outputPane,
  newWorker: () => new Worker(script),
  newCheckerWorker: () => new LaterWorker('checker.js', 'raevalCheckerWorker'),
};
