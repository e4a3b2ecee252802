// The page: an editor for the input file, the engine behind one client
// (engine_client.js), the output file as the command line writes it, and the
// operator tree of the query's reading. What the page holds is one state
// (page_state.js); this module wires the interface to the two and keeps
// nothing of its own.
//
// Everything that comes from a file, a sheet or a link is put on the page as
// text (textContent, never as HTML).
import {sheets as bundledSheets} from 'raeval:sheets';
import {jsonText, bytesToText, isBlank, latin1Bytes, queryLine, textToBytes} from './codec.js';
import {InputEditor} from './editor.js';
import {EngineClient} from './engine_client.js';
import {otherBytesNote} from './bytes_note.js';
import {Exercises, rowDifferences} from './exercises.js';
import {explain} from './explain.js';
import {LINK_LIMIT, makeLink, readLink} from './link.js';
import {onChoice} from './menu_choice.js';
import {appendText, endsInError, firstResultShown, markFirstResult} from './output.js';
import {PageState} from './page_state.js';
import {DEFAULT_EXAMPLE, bundledExamples, outputView as startedOutputView, startingExample} from './started.js';
import {OperatorTree} from './tree.js';

const $ = (id) => document.getElementById(id);
const examplesMenu = $('examples');
const runButton = $('run');
const stopButton = $('stop');
const downloadButton = $('download');
const output = $('output');
const outputPane = output.closest('.pane');
const place = $('place');
const explanation = $('explanation');
const treeElement = $('tree');
const showFileButton = $('show-file');
const resetButton = $('reset');
const notice = $('notice');
const expectedBox = $('expected');
const linkField = $('link');

const engine = new EngineClient();
// When the page opens an example as it is, its run was asked for before the
// page's modules ran (start.js); the first run of the same bytes takes its
// reply.
const {adopted} = engine;
const firstRun = adopted && {bytes: adopted.message.input, reply: adopted.reply};
const editor = new InputEditor($('editor-host'), {changed: onEdit, run: () => run(true)});
const outputView = startedOutputView();
const state = new PageState(editor, engine, () => showNotice('This browser would not keep the text ' +
  '(its storage is full or switched off): download the input to keep it.'), firstRun);

// Resolves once the browser has painted what the page holds now: in a task
// that the frame's callbacks, which run before its paint, queue. At once in
// a hidden page, which paints nothing.
function afterNextPaint() {
  if (document.visibilityState === 'hidden') return Promise.resolve();
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

// The editor's view, the longest part of the page's start, is built once
// the first result is painted: the first run's reply is shown as soon as it
// comes, and the editor is built in a task after that paint, the file
// already in it (editor.js). Without such a run, at once. Resolves once it
// is built.
const editorBuilt = firstRun ? firstRun.reply.then(afterNextPaint).then(() => editor.build())
  : Promise.resolve(editor.build());
// A step chosen shows its table, brought into view (where the panes are
// stacked, below the tree).
const tree = new OperatorTree(treeElement, {
  point: (node) => editor.point(node),
  choose: (node) => {
    if (showNodeTable(node)) bringIntoView();
  },
});

function onEdit() {
  state.edit();
  state.analyseAfterPause(analyse);
}

// Asks for the analysis of the editor's text; the latest asked is shown.
async function analyse() {
  state.analysing();
  const text = editor.text();
  // An edited text's bytes are made by the worker: for a large file that
  // takes long enough to hold up the typing.
  const reply = await engine.request('analysis', text === state.file.text
    ? {type: 'analyse', input: state.file.bytes} : {type: 'analyse', text});
  if (!reply) return;
  if (reply.type === 'analysis') editor.setAnalysis(reply.analysis, text);
  if (state.explaining?.text === text) explainError();
}

addEventListener('pagehide', () => state.keep());
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') state.keep();
});

function setRunning(on) {
  runButton.disabled = on;
  stopButton.disabled = !on;
  output.dataset.state = on ? 'running' : 'done';
}

function setPlace(text, isError = false) {
  place.className = isError ? 'place error' : 'place';
  place.textContent = text;
}

// What the last run showed is taken away: output, tree, explanation, marks.
function clearShown(treeNote = '') {
  editor.markError(null);
  outputView.clear();
  expectedBox.hidden = true;
  explanation.replaceChildren();
  explanation.removeAttribute('aria-busy');
  explained();
  state.forgetRun();
  tree.clear(treeNote);
  showFileButton.disabled = true;
  downloadButton.disabled = true;
}

// Runs the editor's text; an empty query line is asked for instead. asked:
// a person asked for this run (Run, Ctrl+Enter), whose result is then
// brought into view. One run at a time; while a file goes into the editor
// only its own text runs (page_state.js, runnableBytes), else nothing: the
// file runs once it is in.
async function run(asked = false) {
  const input = state.running ? null : state.runnableBytes();
  if (!input) return;
  clearShown('Running…');
  if (isBlank(queryLine(input))) {
    tree.clear();
    setRunning(false);
    setPlace('Line 1 is empty: write the query there, then press Run' +
      (state.exercise ? ' to see its result, or Check to check it.' : '.'));
    ++window.raevalPage.shown;
    return;
  }
  state.beginRun(input, state.loading?.text ?? editor.text(), asked);
  setRunning(true);
  setPlace('Running…');
  let reply = await (state.adoptRun(input) ?? engine.request('run', {type: 'run', input, trace: true}));
  if (reply?.type === 'stack-exceeded') {
    state.runUntraced();
    reply = await engine.request('run', {type: 'run', input, trace: false});
  }
  // Stopped, or left for another file: what did so shows its own state.
  if (!reply) return;
  if (reply.type === 'result') {
    finishRun(reply.result);
  } else if (reply.type === 'too-deep') {
    failRun('This query nests too deeply for the stack this browser gives the engine: the command ' +
        'line (raeval INPUT OUTPUT) runs it.');
    output.dataset.state = 'too-deep';
  } else {
    failRun('The engine could not run here: ' + reply.reason + '.');
  }
  ++window.raevalPage.runs;
  ++window.raevalPage.shown;
}

// Ends the run going on, if any, without a word: its reply is dropped.
function dropRun() {
  if (!state.dropRun()) return false;
  engine.cancel('run');
  setRunning(false);
  return true;
}

function stop() {
  if (!dropRun()) return;
  clearShown('Stopped.');
  output.dataset.state = 'stopped';
  setPlace('Stopped. Nothing was written.');
}

function failRun(message) {
  state.dropRun();
  outputView.clear();
  tree.clear();
  setRunning(false);
  setPlace(message, true);
}

// result: what Module.evaluate (engine_api.js) returns, with the output
// file's pieces joined and its text, from the worker.
function finishRun(result) {
  if (result.text === null) result.text = 'ERROR: Out of memory\n';
  // The engine's own time, in its worker: a run asked for before the page
  // was ready (start.js) took no time of the page's.
  const {input, text, untraced, asked} = state.finishRun(result, result.output ?? textToBytes(result.text));
  downloadButton.disabled = false;
  showOutputFile();
  const trace = result.trace;
  const queryEnd = input.indexOf(0x0a);
  editor.setTrace(trace, bytesToText(input.subarray(0, queryEnd < 0 ? input.length : queryEnd)), editor.text());
  if (trace && trace.nodes.length) tree.show(trace);
  else if (untraced) tree.clear('This query nests too deeply for this browser to keep its tree.');
  else tree.clear(result.line > 0 ? 'The tables could not be read: no query was run.' : '');
  showExpected(text);
  if (!endsInError(result)) {
    sayOtherBytes(input, text);
  } else {
    state.awaitExplanation({result, trace, query: queryLine(input), text});
    if (editor.analysedText === text) {
      explainError();
    } else {
      // The tables the file defines come with the analysis, asked for now.
      explanation.setAttribute('aria-busy', 'true');
      if (editor.text() === text) analyse();
      else explainError();
    }
  }
  setRunning(false);
  if (asked) bringIntoView();
  markFirstResult();
}

// A letter typed beyond ASCII in the query of input (whose text is text)
// never matches tables that write it in one byte: said above the output.
function sayOtherBytes(input, text) {
  const tables = text.includes('\n') ? text.slice(text.indexOf('\n') + 1) : '';
  const note = otherBytesNote(bytesToText(queryLine(input)), tables, 'this file\'s tables');
  if (!note) return;
  const line = document.createElement('p');
  line.className = 'other-bytes';
  line.textContent = note;
  explanation.append(line);
}

// What the reference gives on the smallest tables open (text: the text
// run), beside the student's result: the rows the query checked lacks
// marked in it, and the rows it has too many of listed, as the check lists
// them. Shown while the tables are those opened; the rows while the query
// is the one checked.
function showExpected(text) {
  const expected = state.expectedFor(text);
  expectedBox.hidden = !expected;
  if (!expected) return;
  const result = $('expected-result');
  result.replaceChildren();
  const missing = new Set(expected.checked ? expected.missing.map((r) => r.row) : []);
  const lines = expected.result.replace(/\n+$/, '').split('\n');
  lines.forEach((line, i) => {
    const end = i + 1 < lines.length ? '\n' : '';
    if (missing.has(line)) {
      const row = document.createElement('mark');
      row.className = 'row-missing';
      appendText(row, line);
      const label = document.createElement('span');
      label.className = 'row-label';
      label.textContent = ' missing from your result';
      result.append(row, label, end);
    } else {
      appendText(result, line + end);
    }
  });
  const rows = $('expected-rows');
  if (!expected.checked) {
    rows.replaceChildren('Your query has changed since it was checked: compare its result below with this one.');
  } else if (expected.missing.length || expected.excess.length) {
    rows.replaceChildren(rowDifferences(expected));
  } else {
    rows.replaceChildren('Your result holds the same rows, in another order.');
  }
}

// The result a person asked for, in view: the output pane from its top
// (where the place and the explanation are) to the output's end, or from
// its top where the window is too short for all of it.
function bringIntoView() {
  const top = outputPane.getBoundingClientRect().top;
  const bottom = output.getBoundingClientRect().bottom;
  if (top >= 0 && bottom <= innerHeight) return;
  window.scrollBy({top: top >= 0 && bottom - top <= innerHeight ? bottom - innerHeight + 8 : top});
}

// Who waits for the last run's error to be explained (or taken away).
const awaitingExplanation = [];
const explained = () => awaitingExplanation.splice(0).forEach((resolve) => resolve());

// Runs the file for Check: resolves once its error is explained, to
// {line, explained}: the error line and copies of the explanation's
// elements; to null when the run ended without an error.
async function runForCheck() {
  await run();
  if (explanation.hasAttribute('aria-busy')) await new Promise((resolve) => awaitingExplanation.push(resolve));
  if (!state.lastRun || !endsInError(state.lastRun.result)) return null;
  return {line: errorLineText(), explained: [...explanation.children].map((node) => node.cloneNode(true))};
}

// The last run's error, explained with the analysis of the text it ran,
// which may come after the run.
function explainError() {
  const {result, trace, query, text} = state.takeExplanation();
  const analysis = editor.analysedText === text ? editor.analysis : null;
  explanation.replaceChildren(...explain(errorLineText(), result, analysis, trace, query, editor.keywords));
  explanation.removeAttribute('aria-busy');
  explained();
  if (state.lastRun?.asked) bringIntoView();
}

function errorLineText() {
  const bytes = state.lastRun.output;
  return bytesToText(bytes.subarray(bytes.lastIndexOf(0x0a, bytes.length - 2) + 1, bytes.length - 1));
}

// Shows the last run's whole output file, its error's place and the time it took.
function showOutputFile() {
  const {result, input, output: bytes, elapsed} = state.lastRun;
  outputView.show(result.text, endsInError(result));
  output.setAttribute('aria-label', 'Output file');
  describePlace(result, input, elapsed);
  if (result.shownBytes < bytes.length) {
    place.textContent += ` The output file has ${bytes.length.toLocaleString('en')} bytes: shown ` +
        `are its first lines${endsInError(result) ? ' and its error line' : ''}; Download output saves it whole.`;
  }
  showFileButton.disabled = true;
  for (const row of treeElement.querySelectorAll('.node[aria-selected="true"]')) {
    row.setAttribute('aria-selected', 'false');
  }
}

// Shows a traced node's table as the command line prints a result; false
// while a run goes on, which shows nothing else.
function showNodeTable(node) {
  if (state.running) return false;
  output.dataset.state = 'running';
  const rowsKept = tree.trace.tracedRows;
  if (node.done) {
    outputView.show(jsonText(node.table), false);
    const what = OperatorTree.label(node);
    setPlace(node.rows > rowsKept
      ? `The table of ${what}: its first ${rowsKept} rows of ${node.rows.toLocaleString('en')}.`
      : `The table of ${what}, as the command line prints it.`);
  } else {
    outputView.clear();
    setPlace(state.lastRun && node === tree.trace.nodes[tree.trace.stopped]
      ? `Reading stopped in ${jsonText(node.label)}: ${errorLineText()}`
      : `${jsonText(node.label)} was not finished: reading stopped inside it.`, true);
  }
  output.setAttribute('aria-label', 'Table of ' + jsonText(node.label));
  showFileButton.disabled = false;
  output.dataset.state = 'done';
  return true;
}

function describePlace(result, input, elapsed) {
  if (result.line > 0) {
    setPlace(`Reading stopped at line ${result.line} of the input file.`, true);
    editor.markError(editor.lineRange(result.line), errorLineText(), true);
  } else if (result.column > 0) {
    setPlace(`Reading stopped at column ${result.column} of the query.`, true);
    editor.markError(editor.queryRange(result.column, result.column), errorLineText(), true);
  } else if (result.status !== 0) {
    setPlace('The engine ran out of memory.', true);
  } else {
    setPlace(elapsed < 1 ? 'Done in less than 1 ms.' : `Done in ${Math.round(elapsed)} ms.`);
  }
}

// Opens a file (page_state.js says how) and runs it once the editor holds
// it. From the moment it is asked for, the file that was open is neither
// run nor shown. Resolves to true once the editor holds it and its run is
// asked for, false when it could not be read or another took its place.
async function open(source, name, bytes, options = {}) {
  dropRun();
  linkField.hidden = true;
  const opening = state.open(source, name, bytes, options);
  clearShown();
  output.dataset.state = 'opening';
  setPlace(`Opening ${name}…`);
  exercises.show();
  // A file's own text runs as soon as it is known, while it goes into the
  // editor; any other text once it is in.
  const loading = state.loading;
  await loading.known;
  const early = state.loading === loading && state.runnableBytes() !== null;
  let ran = early ? run(options.asked) : null;
  try {
    if (!await opening) return false;
  } catch (error) {
    output.dataset.state = 'done';
    setPlace(`${name} could not be read: ${error.message}`, true);
    ++window.raevalPage.shown;
    return false;
  }
  showInMenu(source, name);
  resetButton.disabled = false;
  ran ??= run(options.asked);
  // The first file's run has the engine and the page to itself: the
  // analysis's and the checker's workers start, and the sheets are read,
  // once it is shown and the editor is built.
  if (!firstResultShown()) await ran;
  await editorBuilt;
  analyse();
  exercises.readBundled(bundledSheets);
  return true;
}

// Opens what a snapshot holds; where it leaves behind another text of the
// same file, which nothing else keeps, offers Back to that.
function goBack(to) {
  const left = state.snapshot();
  hideNotice();
  open(to.source, to.name, to.bytes, {text: to.text, exercise: to.exercise, original: to.original});
  if (left && left.source === to.source && left.text !== to.text) {
    showNotice(`Back to ${describe(to)}.`, backButton('back-to-edits', left));
  }
}

const describe = (snapshot) => (snapshot.text === snapshot.original ? `${snapshot.name} as opened`
  : `your edits of ${snapshot.name}`);

function backButton(id, to) {
  const button = document.createElement('button');
  button.type = 'button';
  button.id = id;
  button.textContent = 'Back to ' + (id === 'undo-open' ? to.name : describe(to));
  button.addEventListener('click', () => goBack(to));
  return button;
}

// Opens another file, and offers Back to the one it replaces. earlier: the
// edits of this same file that opening it anew sets aside, which Back also
// offers.
function openAnother(source, name, bytes, label, options = {}, earlier = null) {
  const before = state.snapshot();
  const opened = open(source, name, bytes, options);
  const controls = [];
  let text = `Opened ${label}.`;
  if (before && before.source !== source) {
    if (before.text !== before.original) text += ` Your edits of ${before.name} are kept.`;
    controls.push(backButton('undo-open', before));
  }
  if (earlier) {
    text += ` It replaces your earlier edits of ${earlier.name}, which Back brings back while this page is open.`;
    controls.push(backButton('back-to-edits', earlier));
  }
  if (controls.length) showNotice(text, ...controls);
  else hideNotice();
  return opened;
}

// Opens a file's bytes (or a promise of them) anew under source: the file's
// own text, never edits kept from an earlier opening, which are offered by
// Back instead.
// asked: its run is brought into view, as one a person asked for.
function openAnew(source, name, bytes, label, asked = false) {
  const shown = source === state.file.source ? state.snapshot() : null;
  const earlier = shown ? (shown.text !== shown.original ? shown : null) : state.keptEdits(source, name);
  openAnother(source, name, bytes, label, {anew: true, asked}, earlier);
}

function showNotice(text, ...controls) {
  notice.replaceChildren(text, ...controls.flatMap((control) => [' ', control]));
  notice.hidden = false;
}

function hideNotice() {
  notice.replaceChildren();
  notice.hidden = true;
}

// Reset: the file's text as first opened; undo in the editor brings the
// edits back.
resetButton.addEventListener('click', () => {
  if (state.loading) return;
  editor.replaceText(state.file.text);
  state.keep();
  editor.focus();
});

function saveBytes(bytes, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

const outputName = () => state.file.name.replace(/\.[^.]*$/, '') + '.out';
downloadButton.addEventListener('click', () => {
  if (state.lastRun) saveBytes(state.lastRun.output, outputName());
});

const downloadInput = () => {
  if (!state.loading) saveBytes(state.inputBytes(), state.file.name);
};
$('download-input').addEventListener('click', downloadInput);
const instead = document.createElement('button');
instead.type = 'button';
instead.id = 'download-instead';
instead.textContent = 'Download input';
instead.addEventListener('click', downloadInput);

// The field never shows a link of an earlier text while the new one is made,
// and of two presses the later one's link is shown.
async function copyLink() {
  const made = state.askLink();
  linkField.value = '';
  await state.settled();
  const {exercise, sheet} = exercises.linked();
  const link = await makeLink(location.href.split('#')[0], state.inputBytes(), exercise, sheet);
  if (!state.isLatestLink(made)) return;
  if (link.length > LINK_LIMIT) {
    linkField.hidden = true;
    showNotice(`This file makes a link of ${link.length.toLocaleString('en')} characters, longer than ` +
        `browsers and mail reliably carry (${LINK_LIMIT.toLocaleString('en')}). Send the file itself instead:`,
    instead);
    instead.focus();
    return;
  }
  linkField.value = link;
  linkField.hidden = false;
  linkField.focus();
  linkField.select();
  try {
    await navigator.clipboard.writeText(link);
    showNotice('The link is copied: it holds the whole file, which opens exactly as it is here.');
  } catch {
    showNotice('The link holds the whole file: copy it from the field below the toolbar.');
  }
}

// A short name for a link's fragment, to keep its edits under.
function fragmentKey(fragment) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < fragment.length; ++i) hash = Math.imul(hash ^ fragment.charCodeAt(i), 0x01000193);
  return (hash >>> 0).toString(16);
}

const exercises = new Exercises({
  engine,
  state,
  // An exercise chosen opens with the editor focused on its query line.
  open: async (source, name, bytes, label, quiet, exercise) => {
    if (quiet) return open(source, name, bytes, {exercise});
    if (await openAnother(source, name, bytes, label, {exercise}) && state.file.source === source) editor.focus();
  },
  // Check runs the query too; what it asked for is the verdict, above,
  // with the explanation of an error.
  run: runForCheck,
  openCounterexample: (name, bytes, expected) => {
    state.expectOn('counterexample:' + name, expected);
    openAnew('counterexample:' + name, name, bytes, name, true);
  },
  // The notice of the exercise's opening goes with it.
  closed: hideNotice,
  queryText: () => editor.queryLine(),
  markHint: (first, last, queryText) => editor.markHint(first, last, queryText),
  notice: (text) => {
    if (notice.hidden) showNotice(text);
    else notice.prepend(text + ' ');
  },
  // The tree is the query checked's: Check runs it.
  openStep: (first, last) => tree.open(first, last),
});

// The example menu names the file open: an example as itself, any other
// file by an entry of its own.
const ownFile = document.createElement('option');
ownFile.value = '';
ownFile.hidden = true;
examplesMenu.append(ownFile);
for (const example of bundledExamples) {
  const option = document.createElement('option');
  option.value = example.name;
  option.textContent = example.name.replace(/\.txt$/, '');
  examplesMenu.append(option);
}
function showInMenu(source, name) {
  if (source.startsWith('example:')) {
    examplesMenu.value = source.slice('example:'.length);
    return;
  }
  // An exercise's file is named in the Exercise menu alone.
  ownFile.textContent = source.startsWith('exercise:') ? 'None: an exercise is open'
    : source.startsWith('link:') ? `${name} (from a link)`
      : source.startsWith('counterexample:') ? `${name} (the smallest tables)` : `${name} (your file)`;
  examplesMenu.value = '';
}
function openExample(name, quiet) {
  const example = bundledExamples.find((e) => e.name === name);
  if (!example) return false;
  if (quiet) open('example:' + name, name, latin1Bytes(example.input), {exercise: null});
  else openAnother('example:' + name, name, latin1Bytes(example.input), name, {exercise: null});
  return true;
}
onChoice(examplesMenu, (name) => openExample(name, false));
$('upload').addEventListener('change', (event) => {
  const file = event.target.files[0];
  if (!file) return;
  // The opening begins now: the bytes follow.
  const bytes = file.arrayBuffer().then((buffer) => new Uint8Array(buffer));
  event.target.value = '';
  openAnew('upload:' + file.name, file.name, bytes, file.name);
});
runButton.addEventListener('click', () => run(true));
stopButton.addEventListener('click', stop);
$('copy-link').addEventListener('click', copyLink);
showFileButton.addEventListener('click', () => {
  if (state.lastRun && !state.running) showOutputFile();
});
document.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey) && !event.defaultPrevented) {
    event.preventDefault();
    run(true);
  } else if (event.key === 'Escape' && state.running && !event.defaultPrevented) {
    stop();
  }
});

// What the browser tests reach: the page's own mapping of bytes and text,
// the editor's text and its view (null until built), and how many runs and
// prompts it has shown.
window.raevalPage = {bytesToText: (bytes) => bytesToText(new Uint8Array(bytes)),
  text: () => editor.text(), get view() { return editor.view; }, runs: 0, shown: 0};

// The start: a link's file; else the file open when the page was last left;
// else the first example. What a person opens meanwhile wins over it.
async function start() {
  // The bundled sheets go into the menu once the first file has run; a link
  // to an exercise, or one left open, waits for them.
  const sheetsRead = () => exercises.readBundled(bundledSheets);
  const reloaded = performance.getEntriesByType('navigation')[0]?.type === 'reload';
  if (location.hash.length > 1) {
    try {
      const linked = await readLink(location.hash);
      if (linked) {
        await openLink(linked, sheetsRead, location.hash, reloaded);
        return;
      }
    } catch {
      showNotice('This link is damaged: its file could not be read. The page opened without it.');
    }
  }
  if (startingExample) {
    openExample(startingExample, true);
    return;
  }
  const last = PageState.lastSource();
  // A link's file open last comes back with its exercise and the edits kept.
  const fragment = last?.startsWith('link:') ? PageState.keptLink(last) : null;
  const kept = fragment && await readLink(fragment).catch(() => null);
  if (kept) {
    await openLink(kept, sheetsRead, fragment, true);
    return;
  }
  if (last?.startsWith('exercise:')) {
    const opening = state.opening;
    await sheetsRead();
    if (state.opening !== opening) return;
    const exercise = exercises.exerciseOf(last);
    if (exercise && exercises.choose(exercise.key, exercise.id, true)) return;
  }
  if (last && !last.startsWith('example:')) {
    const original = PageState.keptOriginal(last);
    if (original !== null) {
      open(last, last.startsWith('link:') ? 'linked.txt' : last.slice(last.indexOf(':') + 1), textToBytes(original));
      return;
    }
  }
  openExample(DEFAULT_EXAMPLE, true);
}

// A link (its fragment) opens exactly the file it holds, with its
// exercise; edits of the same link kept from before are offered by Back.
// Reopened (its tab reloaded, or the page opened without a fragment while
// the link's file was open last), it opens with the edits kept.
async function openLink(linked, sheetsRead, fragment, reopened) {
  const source = 'link:' + fragmentKey(fragment);
  let exercise = null;
  if (linked.exercise) {
    const opening = state.opening;
    await sheetsRead();
    exercise = await exercises.findLinked(linked.exercise, linked.sheet);
    if (state.opening !== opening) return;
    if (!exercise) showNotice('The exercise this link names could not be opened; its file is open.');
  }
  if (reopened) {
    open(source, 'linked.txt', linked.bytes, {exercise, link: fragment});
    return;
  }
  const earlier = state.keptEdits(source, 'linked.txt');
  open(source, 'linked.txt', linked.bytes, {anew: true, exercise, link: fragment});
  if (earlier) {
    showNotice('This link\'s file is open exactly as the link holds it. Your earlier edits of it are set ' +
        'aside, and Back brings them back while this page is open:',
      backButton('back-to-edits', earlier));
  }
}
start();

// Served over HTTP(S), the page keeps itself for offline use (sw.js) and
// can be installed (its manifest); opened from disk, it has nothing to keep,
// and a browser would refuse to read the manifest there.
if (location.protocol.startsWith('http')) {
  const manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'manifest.webmanifest';
  document.head.append(manifest);
  navigator.serviceWorker?.register('sw.js').catch(() => {});
}
