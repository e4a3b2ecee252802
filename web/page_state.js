// What the page holds: the file open in the editor (its source, name, bytes
// and text as opened), the exercise open with it, whether its text is still
// going into the editor, the run going on and the last one finished, and what
// the browser keeps of it all (store.js). page.js and exercises.js show this
// state and change it only through its transitions (the methods below); they
// keep none of their own.
//
// Opening is one transition, begun at once when a person asks (the bytes of
// an upload may come later): from then on the file that was open is no
// longer run or shown, and of two openings the later one wins, whatever
// order their bytes come in.
import {bytesToText, textToBytes} from './codec.js';
import {store} from './store.js';

const SAVE_PAUSE_MS = 300;
const ANALYSE_PAUSE_MS = 120;
// The longest text kept at each pause in typing. Keeping a longer one holds
// up the typing for a noticeable time; it is kept when the page is hidden or
// left (a reload, a closed tab, another tab or application in front) and
// when another file is opened.
const SAVED_AT_PAUSES = 1 << 18;
// The text of a larger file is made by a worker.
const DECODED_HERE = 1 << 18;
// The editor takes a text this long in one part (editor.js).
const LOADED_AT_ONCE = 1 << 18;

export class PageState {
  // editor: {load(text) -> Promise<bool>, text(), length()}; engine: an
  // EngineClient; refused(): called when the browser would not keep a text;
  // firstRun: {bytes, reply} of a run asked for already, or null.
  constructor(editor, engine, refused, firstRun = null) {
    this.firstRun = firstRun;
    this.editor = editor;
    this.engine = engine;
    this.refused = refused;
    // The file open: where it came from (the key its text is kept under), its
    // name, its bytes and the text shown for them as opened. While the editor
    // holds that text, the opened bytes are what is run.
    this.file = {source: '', name: 'input.txt', bytes: new Uint8Array(0), text: ''};
    this.exercise = null;  // {key, id} of the exercise open, or null
    this.opening = 0;  // openings begun
    // While a file goes into the editor: {done, known, text}, text once
    // known; known resolves when it is, done when the opening has ended,
    // either way.
    this.loading = null;
    this.edited = false;  // true from an edit until its text is kept
    this.saveTimer = 0;
    this.running = null;  // {input, text, started, untraced, asked} while a run goes on
    this.lastRun = null;  // {result, input, output, elapsed, asked} of the last run finished
    this.explaining = null;  // the last run's error while it waits for its analysis
    this.analyseTimer = 0;
    this.linking = 0;  // links asked for
    // What the reference gives on a counterexample's tables, while that file
    // is open: {source, query, result, missing, excess} (exercises.js).
    this.expected = null;
  }

  // The counterexample about to be opened under source comes with what the
  // reference gives on it; any other opening forgets it.
  expectOn(source, expected) {
    this.expected = {source, ...expected};
  }

  // What the reference gives on the tables text shows, where they are the
  // counterexample's as opened: {query, result, missing, excess, checked},
  // checked whether text's query line is the one checked. Null otherwise.
  expectedFor(text) {
    const expected = this.expected;
    if (!expected || this.file.source !== expected.source) return null;
    const tables = (t) => t.slice(t.indexOf('\n') + 1);
    if (tables(text) !== tables(this.file.text)) return null;
    return {...expected, checked: text.slice(0, text.indexOf('\n')) === expected.query};
  }

  // The transitions of a run, the only writers of running, lastRun and
  // explaining. A run begins (its input, the editor's text it stands for,
  // whether a person asked for it); it ends finished, with its result and
  // output file, or dropped (stopped, failed, left for another file).
  beginRun(input, text, asked) {
    this.running = {input, text, started: performance.now(), untraced: false, asked};
  }

  // The run going on is made again without its trace (too deep for it).
  runUntraced() {
    this.running.untraced = true;
  }

  // Ends the run going on; returns it ({input, text, started, untraced,
  // asked}), or null when none went on.
  dropRun() {
    const run = this.running;
    this.running = null;
    return run;
  }

  // Ends the run going on with its result (engine_api.js) and output file's
  // bytes; returns the run as dropRun does. elapsed: the engine's time when
  // the result says it, else the page's.
  finishRun(result, output) {
    const run = this.dropRun();
    this.lastRun = {result, input: run.input, output, elapsed: result.elapsed ?? performance.now() - run.started,
      asked: run.asked};
    return run;
  }

  // What the last run showed is taken away.
  forgetRun() {
    this.lastRun = null;
    this.explaining = null;
  }

  // The last run's error waits for its analysis: {result, trace, query, text}.
  awaitExplanation(explaining) {
    this.explaining = explaining;
  }

  // The error waiting to be explained, taken: no longer waiting.
  takeExplanation() {
    const explaining = this.explaining;
    this.explaining = null;
    return explaining;
  }

  // After an edit, analysis is asked for at the next pause: run, once.
  analyseAfterPause(run) {
    clearTimeout(this.analyseTimer);
    this.analyseTimer = setTimeout(run, ANALYSE_PAUSE_MS);
  }

  // The analysis is asked for now: none waits for a pause.
  analysing() {
    clearTimeout(this.analyseTimer);
  }

  // A link is asked for: its number, which isLatestLink tells apart from
  // any asked for later.
  askLink() {
    return ++this.linking;
  }

  isLatestLink(made) {
    return made === this.linking;
  }

  // The exercise open with the file: {key, id}, or null (free practice).
  setExercise(exercise) {
    this.exercise = exercise;
  }

  // Resolves once no opening is under way.
  async settled() {
    while (this.loading) await this.loading.done;
  }

  // Opens a file: source is the key its text is kept under, bytes a
  // Uint8Array or a promise of one. The editor gets options.text when given,
  // else the text kept for the source, else the file's own; a text given
  // that is not the file's own is kept as its edits. options.anew: the file
  // is opened as it is now, its original kept and edits kept from before
  // forgotten. options.exercise: the exercise open with it ({key, id} or
  // null); without it the one open stays. options.original: the text as
  // first opened, kept again where the page keeps the source's original
  // (Back to an upload or a link). options.link: the fragment of the link
  // the file comes from, kept with it. Resolves to true once the editor
  // holds the file, false when a later opening took its place; rejects
  // when the bytes could not be read.
  async open(source, name, bytes, options = {}) {
    const opened = ++this.opening;
    if (this.file.source && this.file.source !== source) this.keep();
    if (this.expected?.source !== source) this.expected = null;
    clearTimeout(this.saveTimer);
    this.edited = false;
    if (options.exercise !== undefined) this.setExercise(options.exercise);
    let ended;
    let known;
    const loading = {done: new Promise((resolve) => { ended = resolve; }),
      known: new Promise((resolve) => { known = resolve; }), text: null};
    this.loading = loading;
    const end = (holds) => {
      if (this.loading === loading) this.loading = null;
      known();
      ended();
      return holds;
    };
    let fileBytes;
    try {
      fileBytes = await bytes;
    } catch (error) {
      end(false);
      throw error;
    }
    if (opened !== this.opening) return end(false);
    const text = await this.decode(fileBytes);
    if (opened !== this.opening || text === null) return end(false);
    if (options.original !== undefined && store.original(source) !== null) store.saveOriginal(source, options.original);
    if (options.anew) {
      store.forgetText(source);
      if (!store.saveOriginal(source, text)) store.forgetText(source);
    }
    if (options.link) store.saveLink(source, options.link);
    this.file = {source, name, bytes: fileBytes, text};
    store.setCurrent(source);
    loading.text = options.text ?? store.text(source) ?? text;
    known();
    if (!await this.editor.load(loading.text) || opened !== this.opening) return end(false);
    if (options.text !== undefined) {
      this.edited = true;
      this.keep();
    }
    return end(true);
  }

  // The text shown for a file's bytes; null when a later decoding took its place.
  async decode(bytes) {
    if (bytes.length <= DECODED_HERE) return bytesToText(bytes);
    const reply = await this.engine.request('decode', {type: 'decode', input: bytes});
    return reply?.text ?? null;
  }

  // After an edit: its text is kept at the next pause in typing.
  edit() {
    this.edited = true;
    clearTimeout(this.saveTimer);
    if (this.editor.length() <= SAVED_AT_PAUSES) this.saveTimer = setTimeout(() => this.keep(), SAVE_PAUSE_MS);
  }

  // Keeps the editor's text as the file's edits, or forgets them when the
  // text is the file's as opened; only after an edit, so that edits kept
  // from before stay kept until the text is changed.
  keep() {
    clearTimeout(this.saveTimer);
    if (this.loading || !this.edited) return;
    this.edited = false;
    const text = this.editor.text();
    if (text === this.file.text) store.forgetText(this.file.source);
    else if (!store.saveText(this.file.source, text)) this.refused();
  }

  // The bytes to run: those the editor's text stands for; while a file goes
  // in, its own bytes when its own text goes in whole at once (a file that
  // small goes in at once), else null: it is run once in.
  runnableBytes() {
    if (!this.loading) return this.inputBytes();
    const {text} = this.loading;
    return text !== null && text === this.file.text && text.length <= LOADED_AT_ONCE ? this.file.bytes : null;
  }

  // The bytes the editor's text stands for: the file's own while it shows them.
  inputBytes() {
    const text = this.editor.text();
    return text === this.file.text ? this.file.bytes : textToBytes(text);
  }

  // The query line's bytes.
  queryBytes() {
    const input = this.inputBytes();
    const end = input.indexOf(0x0a);
    return input.slice(0, end < 0 ? input.length : end);
  }

  // What Back restores: the file, the editor's text and the exercise open
  // with it; null while a file goes in whose text is not yet known.
  snapshot() {
    if (!this.file.source) return null;
    const text = this.loading ? this.loading.text : this.editor.text();
    if (text === null) return null;
    return {source: this.file.source, name: this.file.name, bytes: this.file.bytes, original: this.file.text,
      text, exercise: this.exercise};
  }

  // The edits kept for source, when it is not the file open, as Back
  // restores them; null when none are kept.
  keptEdits(source, name) {
    const text = store.text(source);
    const original = store.original(source);
    if (text === null || original === null || text === original) return null;
    return {source, name, bytes: textToBytes(original), original, text, exercise: this.exercise};
  }

  // The run the page asked for before this state was made (of the first
  // file, page.js), taken by the first run of the same bytes: its reply's
  // promise, or null.
  adoptRun(input) {
    const first = this.firstRun;
    this.firstRun = null;
    if (!first || first.bytes.length !== input.length || first.bytes.some((b, i) => b !== input[i])) return null;
    return first.reply;
  }

  // What the browser keeps, read before a file is open: the source open
  // when the page was last left, and a source's kept original.
  static lastSource() {
    return store.current();
  }

  static keptOriginal(source) {
    return store.original(source);
  }

  // The fragment of the link a source was opened from, or null.
  static keptLink(source) {
    return store.link(source);
  }
}
