// Exercises in the page: the bundled sheets (examples/sheets/*.sheet) and
// sheets a teacher hands out as files, read and checked by the checker's
// own core in a worker of their own. A sheet in the page is for practice:
// anyone who opens it can read its references. Hidden instances are checked
// too, but their tables and rows never reach the page's view unless the
// sheet says "counterexample shown" for them; grading stays with
// raeval-check.
//
// Everything from a sheet is put on the page as text. The engine's JSON
// strings are turned into the text the page shows for their bytes as they
// arrive (codec.js): a sheet's bytes, Latin-1 or UTF-8, come back exact
// from that text (textToBytes), in an exercise's file and a counterexample
// alike. The verdicts' names and words are the engine's own (the sheet's
// "verdicts").

// value, from the engine's JSON, with each string as the page shows it.
const shownJson = (value) => (typeof value === 'string' ? jsonText(value)
  : Array.isArray(value) ? value.map(shownJson)
    : value && typeof value === 'object' ? Object.fromEntries(Object.entries(value).map(([k, v]) => [k, shownJson(v)]))
      : value);
import {bytesToText, isBlank, jsonText, latin1Bytes, legibleText, queryLine, textToBytes} from './codec.js';
import {otherBytesNote} from './bytes_note.js';
import {hintsElement} from './hints.js';
import {onChoice} from './menu_choice.js';
import {appendText} from './output.js';
import {store} from './store.js';

const $ = (id) => document.getElementById(id);


// The rows an answer lacks and those it has too many of ({missing,
// excess} of the report, each [{row, count}]), as the check lists them.
export function rowDifferences({missing, excess}) {
  const part = document.createDocumentFragment();
  for (const [rows, what] of [[missing, 'Missing from your result'], [excess, 'In excess in your result']]) {
    if (!rows || !rows.length) continue;
    const label = document.createElement('span');
    label.textContent = what + ': ';
    const shown = document.createElement('code');
    shown.className = 'rows';
    appendText(shown, rows.map((r) => r.row + (r.count > 1 ? ` (${r.count} times)` : '')).join('\n'));
    part.append(label, shown, ' ');
  }
  return part;
}

export class Exercises {
  // handlers: {engine (an EngineClient), state (the PageState, whose
  // exercise is the one open), open(source, name, bytes, label, quiet,
  // exercise), run() (resolves to {line, explained} of the run's error
  // line and its explanation's elements, or null), openCounterexample(name,
  // bytes, expected) (expected: {query, result, missing, excess}, what the
  // reference gives on them and how the answer checked differs),
  // closed() (the exercise was closed), queryText() (the editor's query
  // line), markHint(first, last, queryText) (marks the query's columns where
  // its line is still queryText, returning whether it did; first null takes
  // the mark away), openStep(first, last) (opens the node of the operator
  // tree at those columns, returning whether it did), notice(text) (says
  // text first in the page's notice)}.
  constructor(handlers) {
    this.handlers = handlers;
    this.state = handlers.state;
    this.menu = $('exercise');
    this.panel = $('exercise-panel');
    this.verdict = $('verdict');
    this.checkButton = $('check');
    this.sheets = new Map();  // key: {name, bytes, described}
    this.shown = null;  // the exercise the panel shows, as "KEY\nID", or null
    this.checking = false;
    this.bundledRead = null;  // resolved once the bundled sheets are in the menu
    onChoice(this.menu, (value) => {
      const [key, id] = value.split('\n');
      if (key && id) this.choose(key, id);
      else this.leave();
    });
    this.checkButton.addEventListener('click', () => this.check());
    $('upload-sheet').addEventListener('change', async (event) => {
      const file = event.target.files[0];
      if (!file) return;
      // A file opened while the sheet is read wins over its first exercise.
      const opening = this.state.opening;
      const bytes = new Uint8Array(await file.arrayBuffer());
      event.target.value = '';
      const key = 'file:' + file.name;
      let described;
      try {
        described = await this.read(key, file.name, bytes);
      } catch (error) {
        this.refuse(file.name, `The sheet ${file.name} could not be read: ${error.message}`);
        return;
      }
      if (!described) return;
      if (described.error) {
        this.refuse(file.name, `The sheet ${file.name} is refused: line ${described.error}`);
        return;
      }
      // Kept as the edits are, so that a reload comes back to its exercise.
      const kept = store.saveSheet(key, bytes);
      this.fillMenu();
      const first = described.exercises[0];
      if (first && this.state.opening === opening) this.choose(key, first.id);
      if (!kept) {
        this.handlers.notice(`This browser would not keep the sheet ${file.name} (its storage is full or ` +
          'switched off): after a reload, open it again with Open a sheet… to come back to its exercises.');
      }
    });
  }

  // Asks the checker's worker (engine_client.js): resolves to its reply, or
  // to null when a later question of the topic took its place; rejects with
  // an Error when the worker failed to answer.
  async ask(topic, message) {
    const reply = await this.handlers.engine.request(topic, message);
    if (reply?.type === 'failed') throw new Error(reply.reason);
    return shownJson(reply);
  }

  // The engine's words for a verdict of the sheet kept under key.
  says(key, verdict) {
    return this.sheets.get(key)?.described.verdicts.find((v) => v.name === verdict)?.says ?? verdict;
  }

  // Whether a verdict is the best the checker gives (the highest precedence
  // of its table): the one that marks an exercise done.
  isBest(key, verdict) {
    const verdicts = this.sheets.get(key)?.described.verdicts ?? [];
    return verdicts.length > 0 && verdicts.reduce((a, b) => (b.precedence > a.precedence ? b : a)).name === verdict;
  }

  // Reads a sheet and keeps it under key: resolves to what the page shows
  // of it, or {error}; to null when a later reading of the key took its place.
  async read(key, name, bytes) {
    const answer = await this.ask('sheet:' + key, {type: 'sheet', sheet: bytes});
    if (!answer) return null;
    const described = answer.sheet;
    if (!described.error) this.sheets.set(key, {name, bytes, described});
    return described;
  }

  // Takes the bundled sheets ([{name, text, described}], each byte of text
  // one character, described what the checker's engine made of it when the
  // page was built), once: the menu lists their exercises then, and the
  // checker's engine is loaded only when an exercise is open. The sheets
  // opened from a file that the browser keeps are read then too, by that
  // engine: resolves once they are in the menu as well.
  readBundled(sheets) {
    if (!this.bundledRead) {
      for (const sheet of sheets) {
        this.sheets.set('bundled:' + sheet.name, {name: sheet.name, bytes: latin1Bytes(sheet.text),
          described: shownJson(sheet.described)});
      }
      const kept = store.sheets().filter((key) => key.startsWith('file:') && !this.sheets.has(key));
      this.bundledRead = Promise.all(kept.map((key) =>
        this.read(key, key.slice('file:'.length), latin1Bytes(store.sheet(key))).catch(() => null)))
        .then(() => this.fillMenu());
      this.fillMenu();
      this.prepareChecker();
    }
    return this.bundledRead;
  }

  // The exercise a source names ("exercise:KEY/ID"), once the sheets are
  // read: {key, id}, or null where its sheet is not known (a sheet from a
  // file that was not kept: the page then says how to open it again).
  exerciseOf(source) {
    const name = source.slice('exercise:'.length);
    const [key, id] = [name.slice(0, name.lastIndexOf('/')), name.slice(name.lastIndexOf('/') + 1)];
    if (this.sheets.has(key)) return {key, id};
    if (key.startsWith('file:')) {
      this.handlers.notice(`The sheet ${key.slice('file:'.length)} was not kept by this browser: open it ` +
        'again with Open a sheet… to come back to its exercise, your edits with it.');
    }
    return null;
  }

  // With an exercise open, once the page's first file has run, the
  // checker's engine is loaded, so that a Check does not wait for it.
  prepareChecker() {
    if (this.state.exercise && this.bundledRead) this.handlers.engine.prepare('check');
  }

  fillMenu() {
    this.menu.replaceChildren();
    const none = document.createElement('option');
    none.value = '';
    none.textContent = 'None: free practice';
    this.menu.append(none);
    for (const [key, sheet] of this.sheets) {
      const group = document.createElement('optgroup');
      group.label = sheet.described.title || sheet.name;
      const progress = store.progress(key);
      for (const exercise of sheet.described.exercises) {
        const option = document.createElement('option');
        option.value = key + '\n' + exercise.id;
        option.textContent = (this.isBest(key, progress[exercise.id]) ? '✓ ' : '') + exercise.id;
        group.append(option);
      }
      this.menu.append(group);
    }
    const exercise = this.state.exercise;
    this.menu.value = exercise ? exercise.key + '\n' + exercise.id : '';
    if (this.menu.selectedIndex < 0) this.menu.value = '';
  }

  // A sheet's text as the page flows it: the lines of a paragraph joined,
  // so that they wrap to the window; blank lines, and lines that begin
  // with a blank or a dash (a list, a table), stay.
  static paragraphs(text) {
    return text.trim().replace(/([^\n])\n(?=[^\s-])/g, '$1 ');
  }

  // The exercise's file to start from: an empty query line, a comment, and
  // the tables of its first visible instance.
  static startingFile(described, exercise) {
    const instance = exercise.instances.map((i) => described.instances[i]).find((i) => i.visible);
    const comment = `Exercise ${exercise.id}` + (instance ? `, on the tables of ${instance.name}` : '');
    return '\n' + comment + '\n' + (instance ? instance.tables : '');
  }

  // A counterexample's file, its rows written as the sheet writes them: a
  // row of the instance's tables (their text, when shown) as it stands
  // there, any other with ", " between its values.
  static sheetRows(input, tables) {
    const values = (line) => {
      const found = [];
      let quoted = false;
      let from = 0;
      for (let i = 0; i <= line.length; ++i) {
        if (line[i] === '\'') quoted = !quoted;
        else if (i === line.length || line[i] === ',' && !quoted) {
          found.push(line.slice(from, i).trim());
          from = i + 1;
        }
      }
      return found;
    };
    const written = new Map();
    for (const line of tables.split('\n')) written.set(values(line).join(','), line);
    const lines = input.split('\n');
    return lines.map((line, i) => {
      if (i < 3 || line === '' || lines[i - 1] === '') return line;
      return written.get(values(line).join(',')) ?? values(line).join(', ');
    }).join('\n');
  }

  // Opens the exercise with its starting file, or (without openFile) for
  // the file open. False when there is no such exercise.
  choose(key, id, quiet = false, openFile = true) {
    const sheet = this.sheets.get(key);
    const exercise = sheet?.described.exercises.find((e) => e.id === id);
    if (!exercise) return false;
    if (!openFile) {
      this.state.setExercise({key, id});
      this.show();
      return true;
    }
    const file = Exercises.startingFile(sheet.described, exercise);
    this.handlers.open(`exercise:${key}/${id}`, `${id}.txt`, textToBytes(file), `the exercise ${id}`, quiet, {key, id});
    return true;
  }

  // The open exercise, as a link names it: {exercise: "SHEET/ID"} of a
  // bundled sheet; {exercise: ID, sheet: {name, bytes}} of any other.
  linked() {
    if (!this.state.exercise) return {exercise: null, sheet: null};
    const {key, id} = this.state.exercise;
    if (key.startsWith('bundled:')) return {exercise: key.slice('bundled:'.length) + '/' + id, sheet: null};
    const {name, bytes} = this.sheets.get(key);
    return {exercise: id, sheet: {name, bytes}};
  }

  // The exercise a link names, {key, id}, its sheet read where it is not
  // yet; null when it cannot be opened. sheet: the sheet the link brings,
  // {name, bytes}, or null for a bundled one.
  async findLinked(name, sheet) {
    const found = (key, id) => (this.sheets.get(key)?.described.exercises.some((e) => e.id === id) ? {key, id} : null);
    if (!sheet) {
      const at = name.lastIndexOf('/');
      return found('bundled:' + name.slice(0, at), name.slice(at + 1));
    }
    const key = 'file:' + sheet.name;
    let described;
    try {
      described = await this.read(key, sheet.name, sheet.bytes);
    } catch {
      return null;
    }
    if (!described || described.error) return null;
    this.fillMenu();
    return found(key, name);
  }

  // Closes the exercise: the file open stays, for free practice.
  leave() {
    this.state.setExercise(null);
    this.show();
    this.handlers.closed();
  }

  // Shows the state's exercise: its menu entry and panel, or none. The
  // panel of the exercise already shown keeps its verdict.
  show() {
    const exercise = this.state.exercise;
    const sheet = exercise && this.sheets.get(exercise.key);
    const described = sheet?.described.exercises.find((e) => e.id === exercise.id);
    const shown = described ? exercise.key + '\n' + exercise.id : null;
    this.menu.value = shown ?? '';
    if (shown === this.shown && (shown !== null || this.panel.hidden)) return;
    this.shown = shown;
    if (!described) {
      this.panel.hidden = true;
      this.verdict.replaceChildren();
      delete this.verdict.dataset.verdict;
      return;
    }
    this.showPanel(sheet.described.title || sheet.name, described, sheet.described.text);
    // The note for teachers, with the first exercise of each sheet shown in
    // this browser only.
    $('teacher-note').hidden = !store.noteSheet(exercise.key);
    this.prepareChecker();
  }

  // A sheet refused: the panel says why, and no exercise is open.
  refuse(name, why) {
    this.state.setExercise(null);
    this.shown = null;
    this.menu.value = '';
    this.showPanel(name, null);
    this.say(why, 'refused');
  }

  // Shows the panel of an exercise (null: of a sheet refused), with the
  // sheet's introduction (sheetText) above the exercise's own text.
  // A sheet's words are shown as a person reads them: a Latin-1 sheet's
  // letters as letters (codec.js, legibleText).
  showPanel(title, exercise, sheetText = '') {
    this.panel.hidden = false;
    $('exercise-title').replaceChildren();
    appendText($('exercise-title'), legibleText(exercise ? `${title}: ${exercise.id}` : title));
    for (const [id, text] of [['sheet-text', sheetText], ['exercise-text', exercise ? exercise.text : '']]) {
      $(id).replaceChildren();
      appendText($(id), legibleText(Exercises.paragraphs(text)));
      $(id).hidden = !text;
    }
    this.checkButton.disabled = !exercise;
    $('teacher-note').hidden = true;
    this.verdict.replaceChildren();
    delete this.verdict.dataset.verdict;
  }

  say(text, verdict) {
    this.verdict.replaceChildren(text);
    this.verdict.dataset.verdict = verdict;
  }

  // Checks the query, and runs the file, so that the output and the tree
  // are those of the query checked. A file still going into the editor is
  // waited for: its query is the one checked. The Check button keeps the
  // focus while it checks, and a press meanwhile is ignored.
  async check() {
    const exercise = this.state.exercise;
    if (!exercise || this.checking) return;
    const same = (other) => other?.key === exercise.key && other?.id === exercise.id;
    this.checking = true;
    this.checkButton.setAttribute('aria-disabled', 'true');
    this.verdict.dataset.verdict = 'checking';
    this.verdict.replaceChildren('Checking…');
    this.handlers.markHint(null);
    let answer;
    let ran = null;
    let queryText = null;
    try {
      await this.state.settled();
      if (!same(this.state.exercise)) return;
      queryText = this.handlers.queryText();
      ran = this.handlers.run();
      // No answer yet: nothing is checked, and nothing is kept as a verdict.
      answer = isBlank(queryLine(this.state.inputBytes())) ? {empty: true}
        : await this.ask('check', {type: 'check', sheet: this.sheets.get(exercise.key).bytes,
          exercise: textToBytes(exercise.id), query: this.state.queryBytes()});
    } catch (error) {
      answer = {report: {error: error.message}};
    } finally {
      this.checking = false;
      this.checkButton.removeAttribute('aria-disabled');
    }
    if (!answer || !same(this.state.exercise)) return;
    if (answer.empty) {
      this.say(`${this.says(exercise.key, 'missing')}: line 1 is empty. Write your query there, then press Check.`,
        'missing');
      return;
    }
    const report = answer.report;
    if (report.error) {
      this.say('The check could not be made: ' + report.error, 'refused');
      return;
    }
    const result = report.submissions[0].answers[0];
    const progress = store.progress(exercise.key);
    if (!this.isBest(exercise.key, progress[exercise.id])) progress[exercise.id] = result.verdict;
    store.saveProgress(exercise.key, progress);
    this.fillMenu();
    this.showVerdict(exercise.key, result, queryText);
    this.explainWithVerdict(result, await ran);
  }

  // An error of the answer explained beside its verdict, where the run of
  // the file in the editor (ran: {line, explained} of its error, or null)
  // stopped with the same error line as an instance did.
  explainWithVerdict(result, ran) {
    if (!ran || this.verdict.querySelector('.verdict-head') === null) return;
    const index = result.instances.findIndex((i) => i.error?.line === ran.line);
    const item = index < 0 ? null : this.verdict.querySelectorAll('li')[index];
    if (!item || !ran.explained.length) return;
    const why = document.createElement('div');
    why.className = 'verdict-explained';
    why.append(...ran.explained);
    item.append(why);
  }

  // The answer's verdict, with what explains it, and its hints where the
  // sheet gives them (queryText: the query line checked, whose columns a
  // hint names).
  showVerdict(key, result, queryText) {
    const box = this.verdict;
    box.replaceChildren();
    this.handlers.markHint(null);
    box.dataset.verdict = result.verdict;
    box.classList.toggle('best', this.isBest(key, result.verdict));
    const head = document.createElement('p');
    head.className = 'verdict-head';
    head.textContent = `${this.says(key, result.verdict)}: ${result.points} of ` +
      `${result.pointsPossible} points.`;
    box.append(head);
    if (result.outOfTime) {
      // The checker's clock, a safety net, stopped it: what follows is no
      // grade, in the checker's words.
      const note = document.createElement('p');
      note.textContent = result.outOfTime;
      box.append(note);
    }
    const list = document.createElement('ul');
    for (const instance of result.instances) {
      const item = document.createElement('li');
      item.append(`${instance.visible ? 'Instance' : 'Hidden instance'} ${instance.instance}: ` +
        `${this.says(key, instance.verdict)}. `);
      item.append(this.details(key, instance));
      list.append(item);
    }
    box.append(list);
    // Right on every table the student sees, wrong on one they do not: the
    // tables they see lack the rows that tell the two queries apart.
    const hiddenOnly = result.instances.some((i) => !i.visible && !this.isBest(key, i.verdict)) &&
      result.instances.every((i) => !i.visible || this.isBest(key, i.verdict));
    // The deciding checker's smallest database on which the two part, where
    // it found one the student may see.
    const found = result.decision?.counterexample;
    const allRight = result.instances.every((i) => this.isBest(key, i.verdict));
    // What the decision found of an answer right on every instance, as the
    // checker's report says its test ("right up to 5 rows: no database of up
    // to 5 rows in all tells it from the reference; ..."), and the lines
    // that follow (what to do with it, where the checker says).
    const test = result.decisionTest;
    if (this.isBest(key, result.verdict) && test) {
      const line = document.createElement('p');
      line.className = 'right-kind';
      line.dataset.kind = result.decision?.kind ?? '';
      line.textContent = `${test.verdict}: ${test.details[0] ?? ''}.`;
      box.append(line);
      for (const detail of test.details.slice(1)) {
        const more = document.createElement('p');
        more.className = 'right-detail';
        more.textContent = `${detail}.`;
        box.append(more);
      }
    }
    const bytes = result.verdict === 'wrong-result' && this.otherBytes(key);
    if (bytes) {
      const line = document.createElement('p');
      line.className = 'other-bytes';
      line.textContent = bytes;
      box.append(line);
    }
    if (hiddenOnly || (allRight && found)) {
      const lead = document.createElement('p');
      lead.className = 'hidden-only';
      lead.textContent = hiddenOnly
        ? 'Your query is right on the sheet\'s tables you can see (those the exercise opened with, whatever ' +
          'your edits), and wrong on a hidden instance: those tables lack ' +
          'the rows on which your query and the expected one part. ' + (found
          ? 'These are the smallest tables on which they do:'
          : 'Think of rows they do not have (a value at the edge of a condition, a duplicate, a row that ' +
            'matches nothing) and add them to the tables in the editor to see where the two differ.')
        : 'Your query is right on the sheet\'s tables, but not on every database: these are the smallest ' +
          'tables on which it and the expected one part:';
      if (found) lead.append(' ', this.counterexampleButton(key, 'decided', found));
      box.append(lead);
    }
    const hints = hintsElement(result.hints, {
      mark: (first, last) => this.handlers.markHint(first, last, queryText),
      openStep: (first, last) => this.handlers.openStep(first, last),
    });
    if (hints) box.append(hints);
  }

  // Where the query holds a letter beyond ASCII (typed, so in UTF-8) and
  // the sheet's tables hold bytes that are not UTF-8 (a Latin-1 sheet):
  // the words that say the two never match; else null.
  otherBytes(key) {
    const query = bytesToText(queryLine(this.state.inputBytes()));
    const tables = this.sheets.get(key)?.described.instances.map((i) => i.tables ?? '').join('') ?? '';
    return otherBytesNote(query, tables, 'this sheet\'s tables');
  }

  // The button that opens a counterexample's file (its rows written as the
  // sheet writes them) and runs it.
  counterexampleButton(key, instanceName, c) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'open-counterexample';
    button.textContent = c.instanceRows
      ? `Open the smallest tables that show it (${c.rows} of ${c.instanceRows} rows)`
      : 'Open the smallest tables that show it';
    const tables = this.sheets.get(key)?.described.instances.find((i) => i.name === instanceName)?.tables ?? '';
    const file = Exercises.sheetRows(c.input, tables);
    // What the reference gives on them, and the rows the answer checked
    // lacks and has too many of there.
    const expected = {query: c.input.slice(0, c.input.indexOf('\n')), result: c.referenceResult,
      missing: c.missing, excess: c.excess};
    button.addEventListener('click', () =>
      this.handlers.openCounterexample(`counterexample-${instanceName}.txt`, textToBytes(file), expected));
    return button;
  }

  // What the report holds for an instance's verdict, in words, as the
  // verdict says: an error, the rule broken, the limit passed, other
  // columns (wrong-schema), or other rows.
  details(key, instance) {
    const part = document.createDocumentFragment();
    if (instance.error) {
      appendText(part, `${instance.error.line} (column ${instance.error.column}).`);
    } else if (instance.rule) {
      part.append(instance.rule + '.');
    } else if (instance.limit) {
      // The clock's words are the checker's (the report's details).
      const clock = instance.details?.[0] ?? '';
      part.append(instance.limit === 'clock' ? `${clock.charAt(0).toUpperCase()}${clock.slice(1)}.`
        : `It passed the ${instance.limit} limit.`);
    } else if (instance.verdict === 'wrong-schema') {
      appendText(part, `Your columns: ${instance.answerSchema}; expected: ${instance.referenceSchema}.`);
    } else if (instance.answerRows !== null && !this.isBest(key, instance.verdict)) {
      const rows = (n) => (n === 1 ? '1 row' : `${n} rows`);
      part.append(instance.answerRows === instance.referenceRows
        ? `Your query gives ${rows(instance.answerRows)}, as many as the expected result, but the rows differ. `
        : `Your query gives ${rows(instance.answerRows)}, the expected result ${rows(instance.referenceRows)}. `);
      part.append(rowDifferences(instance));
      if (instance.counterexample) part.append(this.counterexampleButton(key, instance.instance, instance.counterexample));
    }
    return part;
  }
}
