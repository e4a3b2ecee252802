// The input file's editor: CodeMirror, with what the engine itself read of
// the file. The editor reads nothing of the language on its own: colours come
// from the engine's tokens of the query line and its table headers (the
// analysis, made in a worker on every pause in typing), completion from the
// engine's keyword tables, the tables and attributes it found and the trace
// of the last run, and the error's place from where the engine stopped
// reading.
//
// The editor's text is the file's bytes as codec.js shows them (a NUL byte
// as ␀, a carriage return as ↵), one line per "\n". Engine columns count the
// query line's bytes after a leading byte-order mark; columnOffsets turns
// them into the editor's positions, so a mark shifts nothing.
import {Annotation, EditorState, StateEffect, StateField, Transaction} from '@codemirror/state';
import {Decoration, EditorView, highlightActiveLine, highlightSpecialChars,
  keymap, lineNumbers} from '@codemirror/view';
import {defaultKeymap, history, historyKeymap} from '@codemirror/commands';
import {bracketMatching} from '@codemirror/language';
import {search, searchKeymap} from '@codemirror/search';
import {autocompletion, closeCompletion, completionKeymap} from '@codemirror/autocomplete';
import {meanings} from 'raeval:meanings';
import {BYTE_ORDER_MARK, SPECIAL_SIGNS, isShownSpecially, signName} from './codec.js';

// A long file goes into the editor this many characters at a time, a task
// each, so that opening it never holds the page up for long.
const LOAD_CHUNK = 1 << 18;
// Marks the transactions that put a file in, which are no edits.
const loading = Annotation.define();

// The editor position of each byte of the query line after its byte-order
// mark: offsets[k] is where byte k (from 0) starts, offsets[size] the line's
// end. A column c (from 1) starts at offsets[c - 1].
export function columnOffsets(lineText) {
  const offsets = [];
  for (let i = lineText.startsWith(BYTE_ORDER_MARK) ? 1 : 0; i < lineText.length;) {
    const code = lineText.codePointAt(i);
    const size = isShownSpecially(code) || code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    for (let k = 0; k < size; ++k) offsets.push(i);
    i += code > 0xffff ? 2 : 1;
  }
  offsets.push(lineText.length);
  return offsets;
}

// The editor range [from, to) of the inclusive byte columns first..last.
function spanRange(offsets, first, last) {
  const end = offsets.length - 1;
  const from = offsets[Math.min(Math.max(first - 1, 0), end)];
  let to = offsets[Math.min(Math.max(last, first), end)];
  if (to <= from) to = Math.min(from + 1, offsets[end]);
  return [from, to];
}

const TOKEN_CLASSES = {
  'keyword': 'tok-keyword', 'condition-keyword': 'tok-condition', 'table': 'tok-table',
  'attribute': 'tok-attribute', 'name': 'tok-name', 'number': 'tok-literal', 'string': 'tok-literal',
  'unknown': 'tok-unknown',
};

const setTokens = StateEffect.define();
const tokenField = StateField.define({
  create: () => Decoration.none,
  update(decorations, transaction) {
    for (const effect of transaction.effects) if (effect.is(setTokens)) return effect.value;
    return decorations.map(transaction.changes);
  },
  provide: (field) => EditorView.decorations.from(field),
});

// A field of decorations that an effect sets and any change of the text
// clears; returns [its effect, the field].
function clearedOnEdit() {
  const set = StateEffect.define();
  const field = StateField.define({
    create: () => Decoration.none,
    update(decorations, transaction) {
      for (const effect of transaction.effects) if (effect.is(set)) return effect.value;
      return transaction.docChanged ? Decoration.none : decorations;
    },
    provide: (f) => EditorView.decorations.from(f),
  });
  return [set, field];
}

const [setPoint, pointField] = clearedOnEdit();
// The place a hint names (hints.js): kept until the text changes.
const [setHintPlace, hintField] = clearedOnEdit();

// The signs of a NUL byte, a carriage return and a byte that is not UTF-8
// (codec.js), drawn as their names in a box: no font needs to have them.
function drawSign(code, description) {
  if (!SPECIAL_SIGNS.test(String.fromCharCode(code))) return null;
  const sign = document.createElement('span');
  sign.className = 'byte-sign';
  sign.textContent = signName(code);
  sign.title = description;
  return sign;
}

const setError = StateEffect.define();
const errorField = StateField.define({
  create: () => Decoration.none,
  update(marks, transaction) {
    for (const effect of transaction.effects) if (effect.is(setError)) return effect.value;
    return marks.map(transaction.changes);
  },
  provide: (field) => EditorView.decorations.from(field),
});

// The editor works before its view is built: until build(), it keeps its
// state (a CodeMirror EditorState) itself and updates it as the view would,
// so that a file goes in, runs and is marked before any of the editor is
// drawn, and the view, once built, shows that state.
export class InputEditor {
  // parent: the element the editor goes in, once built; handlers:
  // {changed(), run()}.
  constructor(parent, handlers) {
    this.parent = parent;
    this.handlers = handlers;
    this.analysis = null;  // the engine's analysis of the text it was made for
    this.analysedText = null;  // that text
    // The engine's keyword tables, {forms, conditions}, from its first analysis.
    this.keywords = null;
    this.ranText = null;  // the text of the last run
    this.loads = 0;  // loads begun
    this.trace = null;  // {trace, query}: the last run's trace and its query line
    this.view = null;  // the EditorView, once built
    this.unbuilt = EditorState.create({doc: '', extensions: this.extensions()});  // the state until then
    this.focusOnBuild = false;
  }

  // Builds the view, in parent, on the editor's state; once only.
  build() {
    if (this.view) return;
    this.view = new EditorView({parent: this.parent, state: this.unbuilt});
    this.unbuilt = null;
    if (this.focusOnBuild) this.view.focus();
  }

  get state() {
    return this.view ? this.view.state : this.unbuilt;
  }

  // Applies a change to the editor's state (what CodeMirror's dispatch
  // takes), as the view would once it is built.
  dispatch(change) {
    if (this.view) {
      this.view.dispatch(change);
      return;
    }
    const transaction = this.unbuilt.update(change);
    this.unbuilt = transaction.state;
    this.updated([transaction]);
  }

  setState(state) {
    if (this.view) this.view.setState(state);
    else this.unbuilt = state;
  }

  // After the transactions of an update: an edit is reported.
  updated(transactions) {
    if (transactions.some((t) => t.docChanged && !t.annotation(loading))) this.handlers.changed();
  }

  extensions() {
    // Ctrl+Enter runs, and the completion list, its work done, closes.
    const run = (view) => {
      closeCompletion(view);
      this.handlers.run();
      return true;
    };
    return [
      EditorState.lineSeparator.of('\n'),
      lineNumbers(),
      // Long lines wrap, so that the tables below a long query stay in view.
      EditorView.lineWrapping,
      highlightSpecialChars({addSpecialChars: SPECIAL_SIGNS, render: drawSign}),
      // The browser's own selection and caret: CodeMirror's drawn ones
      // would take 2 KB of the page's first visit.
      history(),
      highlightActiveLine(),
      bracketMatching(),
      search({top: true}),
      autocompletion({override: [(context) => this.complete(context)], activateOnTyping: true}),
      keymap.of([{key: 'Mod-Enter', run}, ...completionKeymap, ...searchKeymap, ...historyKeymap,
        ...defaultKeymap]),
      tokenField,
      pointField,
      hintField,
      errorField,
      EditorView.contentAttributes.of({'id': 'editor', 'tabindex': '0', 'aria-labelledby': 'editor-label',
        'aria-describedby': 'editor-hint place', 'spellcheck': 'false', 'autocapitalize': 'off',
        'autocorrect': 'off'}),
      EditorView.updateListener.of((update) => this.updated(update.transactions)),
    ];
  }

  // The editor's text, made once for each state of the document: a large
  // file's text is asked for by the analysis, the keeping of edits and the
  // run after the same pause, and making it is not free.
  text() {
    const doc = this.state.doc;
    if (this.textOf?.doc !== doc) this.textOf = {doc, text: doc.toString()};
    return this.textOf.text;
  }

  length() {
    return this.state.doc.length;
  }

  // Puts text in the editor as a new file, with a fresh history; a long
  // text goes in a part per task. Resolves to false when another load took
  // its place before it was done.
  async load(text) {
    const load = ++this.loads;
    this.analysis = null;
    this.analysedText = null;
    this.trace = null;
    const cut = (from) => {
      if (from + LOAD_CHUNK >= text.length) return text.length;
      const newline = text.lastIndexOf('\n', from + LOAD_CHUNK);
      return newline >= from ? newline + 1 : from + LOAD_CHUNK;
    };
    let at = cut(0);
    this.setState(EditorState.create({doc: text.slice(0, at), extensions: this.extensions()}));
    // The document as the last part left it, null once it was typed into
    // meanwhile; while it is not, its text is the text given.
    let built = this.state.doc;
    while (at < text.length) {
      await new Promise((next) => setTimeout(next, 0));
      if (load !== this.loads) return false;
      if (this.state.doc !== built) built = null;
      const end = cut(at);
      this.dispatch({changes: {from: this.state.doc.length, insert: text.slice(at, end)},
        annotations: [Transaction.addToHistory.of(false), loading.of(true)]});
      if (built) built = this.state.doc;
      at = end;
    }
    if (built) this.textOf = {doc: built, text};
    return load === this.loads;
  }

  queryLine() {
    return this.state.doc.line(1).text;
  }

  // The engine's analysis (tokens, tables, error) of text; dropped when the
  // text has changed since.
  setAnalysis(analysis, text) {
    this.keywords = analysis.keywords;
    if (text !== this.text()) return;
    this.analysis = analysis;
    this.analysedText = text;
    const doc = this.state.doc;
    const ranges = [];
    const offsets = columnOffsets(doc.line(1).text);
    for (const token of analysis.tokens) {
      const className = TOKEN_CLASSES[token.kind];
      if (!className) continue;
      const [from, to] = spanRange(offsets, token.first, token.last);
      if (to > from) ranges.push(Decoration.mark({class: className}).range(from, to));
    }
    for (const table of analysis.tables) {
      if (table.line < 1 || table.line > doc.lines) continue;
      const line = doc.line(table.line);
      const at = line.text.indexOf(table.name);
      if (at >= 0 && table.name) {
        ranges.push(Decoration.mark({class: 'tok-table'}).range(line.from + at, line.from + at + table.name.length));
      }
    }
    ranges.sort((a, b) => a.from - b.from);
    this.dispatch({effects: setTokens.of(Decoration.set(ranges, true))});
    // The error the engine finds without evaluating rows is marked as it is
    // typed; a run's own error mark stays until the text changes.
    const error = analysis.error;
    if (error) {
      const range = error.line > 0 ? this.lineRange(error.line) : this.queryRange(error.column, error.column);
      this.markError(range, 'ERROR: ' + error.message);
    } else if (text !== this.ranText) {
      this.markError(null);
    }
  }

  // The last run's trace, its query line, and the text it ran.
  setTrace(trace, queryText, ranText) {
    this.trace = trace ? {trace, query: queryText} : null;
    this.ranText = ranText;
  }

  traceIsCurrent() {
    return this.trace !== null && this.trace.query === this.queryLine();
  }

  // Marks the error's place, [from, to) in the editor, with its message
  // as the mark's title; null takes the mark away. The mark follows edits.
  // reveal: the place is brought into the editor's view (reveal).
  markError(range, message, reveal = false) {
    let marks = Decoration.none;
    if (range) {
      const to = range[1] > range[0] ? range[1] : Math.min(range[0] + 1, this.state.doc.length);
      if (to > range[0]) {
        marks = Decoration.set([Decoration.mark({class: 'error-place', attributes: {title: message}}).range(range[0], to)]);
      }
    }
    if (marks.size === 0 && this.state.field(errorField).size === 0) return;
    this.dispatch({effects: setError.of(marks)});
    if (reveal && marks.size) this.reveal(range[0]);
  }

  // The editor range of the query's inclusive byte columns first..last.
  queryRange(first, last) {
    return spanRange(columnOffsets(this.queryLine()), first, last);
  }

  lineRange(number) {
    const doc = this.state.doc;
    if (number < 1 || number > doc.lines) return null;
    const line = doc.line(number);
    return [line.from, Math.max(line.to, line.from)];
  }

  // Highlights a traced node's span, in the editor's view; null takes the
  // highlight away.
  point(node) {
    let decorations = Decoration.none;
    if (node && this.traceIsCurrent()) {
      const [from, to] = this.queryRange(node.first, node.last);
      decorations = Decoration.set([Decoration.mark({class: 'span-mark'}).range(from, to)]);
      this.dispatch({effects: setPoint.of(decorations)});
      this.reveal(from);
      return;
    }
    this.dispatch({effects: setPoint.of(decorations)});
  }

  // Scrolls the editor, and nothing else, so that the position pos (a mark
  // the page made: an error's place, a step pointed at, a hint's place) is
  // in its view: the page itself stays where the student reads. A line far
  // down is placed a third of the way down; its height, estimated until it
  // is drawn, is measured again once it is.
  reveal(pos) {
    const view = this.view;
    if (!view) return;
    const place = (tries) => view.requestMeasure({
      read: () => {
        const scroller = view.scrollDOM;
        const block = view.lineBlockAt(Math.min(pos, view.state.doc.length));
        // The document's top within the scroller's content.
        const origin = view.documentTop - scroller.getBoundingClientRect().top + scroller.scrollTop;
        const top = origin + block.top;
        const shown = top >= scroller.scrollTop && top + Math.min(block.height, scroller.clientHeight / 2) <=
          scroller.scrollTop + scroller.clientHeight;
        return shown ? null : Math.max(0, top - scroller.clientHeight / 3);
      },
      write: (scrollTop) => {
        if (scrollTop === null) return;
        view.scrollDOM.scrollTop = scrollTop;
        if (tries > 1) requestAnimationFrame(() => place(tries - 1));
      },
    });
    place(3);
  }

  // Marks the query's inclusive byte columns first..last as the place a
  // hint names, in view, where the query line is still queryText (the
  // query checked); else, or with first null, takes the mark away. Returns
  // whether the place is marked.
  markHint(first, last, queryText) {
    if (first === null || this.queryLine() !== queryText) {
      this.dispatch({effects: setHintPlace.of(Decoration.none)});
      return false;
    }
    const [from, to] = this.queryRange(first, last);
    const mark = Decoration.mark({class: 'hint-place', attributes: {title: 'The place to change'}});
    this.dispatch({effects: setHintPlace.of(Decoration.set([mark.range(from, to)]))});
    this.reveal(from);
    return true;
  }

  focus() {
    if (this.view) this.view.focus();
    else this.focusOnBuild = true;
  }

  // Replaces the whole text, as an edit: undo brings the text before back.
  replaceText(text) {
    this.dispatch({changes: {from: 0, to: this.length(), insert: text}});
  }

  // The attribute names of a traced node's result.
  static attributesOf(node) {
    if (node.schema) return node.schema.map((attribute) => attribute.name);
    return [];
  }

  // The attributes of the operands of the innermost traced form whose
  // arguments the position stands in.
  attributesInScope(position) {
    if (!this.traceIsCurrent()) return [];
    const nodes = this.trace.trace.nodes;
    const offsets = columnOffsets(this.queryLine());
    let best = null;
    for (const node of nodes) {
      if (!node.children.length) continue;
      const [start, end] = spanRange(offsets, node.first, node.last);
      const operand = nodes[node.children[0]];
      const [, operandEnd] = spanRange(offsets, operand.first, operand.last);
      if (position < operandEnd || position > end || position < start) continue;
      if (!best || start >= best.start) best = {start, node};
    }
    if (!best) return [];
    const names = new Set();
    for (const child of best.node.children) {
      for (const name of InputEditor.attributesOf(nodes[child])) names.add(name);
    }
    return [...names];
  }

  // Whether the query line up to the caret (before) ends inside a
  // condition: in a condition keyword's parentheses, or after the first
  // comma of a SELECT's.
  static inCondition(before, keywords) {
    const conditions = new Set(keywords?.conditions ?? []);
    const open = [];  // per "(" not closed: [its keyword, commas since]
    for (const match of before.replace(/'[^']*'?/g, "''").matchAll(/([^\s(),']*)\s*\(|[),]/g)) {
      if (match[0] === ')') open.pop();
      else if (match[0] !== ',') open.push([match[1].replaceAll(' ', '').toUpperCase(), 0]);
      else if (open.length) ++open[open.length - 1][1];
    }
    const [keyword, commas] = open[open.length - 1] ?? ['', 0];
    return conditions.has(keyword) || (keyword === 'SELECT' && commas > 0);
  }

  complete(context) {
    const line = context.state.doc.line(1);
    if (context.pos > line.to) return null;
    const word = context.matchBefore(/[^\s(),']*/);
    if (!word || (word.from === word.to && !context.explicit)) return null;
    const options = [];
    const seen = new Set();
    // In a condition: its attributes, then the condition keywords; else
    // the tables first.
    const inCondition = InputEditor.inCondition(line.text.slice(0, context.pos - line.from), this.keywords);
    const offer = (label, type, detail, boost) => {
      if (seen.has(label)) return;
      seen.add(label);
      options.push({label, type, detail, boost, info: meanings[label]});
    };
    for (const name of this.attributesInScope(context.pos)) offer(name, 'variable', 'attribute', 3);
    for (const table of this.analysis?.tables ?? []) offer(table.name, 'class', 'table', inCondition ? 0 : 2);
    for (const keyword of this.keywords?.forms ?? []) offer(keyword, 'keyword', 'keyword', inCondition ? -1 : 1);
    for (const keyword of this.keywords?.conditions ?? []) offer(keyword, 'keyword', 'condition', inCondition ? 2 : 0);
    return {from: word.from, options, validFor: /^[^\s(),']*$/};
  }
}
