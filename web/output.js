import {SPECIAL_SIGNS, signName} from './codec.js';

// The first output shown in the pane is marked in the browser's performance
// timeline (bench/web_first_result.mjs reads it).
const FIRST_RESULT = 'raeval-first-result';
export const firstResultShown = () => performance.getEntriesByName(FIRST_RESULT).length > 0;
export function markFirstResult() {
  if (!firstResultShown()) performance.mark(FIRST_RESULT);
}

// Whether a run's result (engine_api.js) ends in an error: its output's
// last line is the error line.
export const endsInError = (result) => result.line > 0 || result.column > 0 || result.status !== 0;

// Appends text, each specially shown character (codec.js) as a sign drawn
// from its name; the character itself stays in the text.
export function appendText(parent, text) {
  if (!SPECIAL_SIGNS.test(text)) {
    parent.append(text);
    return;
  }
  let at = 0;
  const signs = new RegExp(SPECIAL_SIGNS.source, 'g');
  for (const match of text.matchAll(signs)) {
    if (match.index > at) parent.append(text.slice(at, match.index));
    const sign = document.createElement('span');
    sign.className = 'out-sign';
    sign.dataset.sign = signName(match[0].charCodeAt(0));
    sign.textContent = match[0];
    parent.append(sign);
    at = match.index + 1;
  }
  if (at < text.length) parent.append(text.slice(at));
}

// The output pane: the output file's text, its error line standing out. A
// long text is drawn a screenful at a time: the pane holds a spacer as tall
// as all its lines and only the lines in view, so that showing a result of
// a hundred thousand rows costs what showing a screenful does. Its lines
// wrap to the pane's width, as a short text's do, each character one
// column of the monospace font and a line broken at any character: a
// line's height is then the number of rows its length takes, known
// without drawing it.
const DRAWN_WHOLE_LINES = 2000;
const MARGIN_LINES = 40;

export class OutputView {
  constructor(element) {
    this.element = element;
    this.text = '';
    this.starts = null;  // each line's start, when drawn a screenful at a time
    this.rowStarts = null;  // then the row each line starts at, and the rows in all last
    this.columns = 0;  // the columns of a row then
    this.errorStart = -1;
    this.pending = false;
    element.addEventListener('scroll', () => this.drawSoon());
    // A pane of another width wraps the lines anew, the line at its top kept there.
    new ResizeObserver(() => {
      if (!this.starts || this.measureColumns() === this.columns) return;
      const top = this.lineAt(this.element.scrollTop / this.lineHeight);
      this.layOut();
      this.element.scrollTop = this.rowStarts[top] * this.lineHeight;
      this.drawInView();
    }).observe(element);
  }

  drawSoon() {
    if (!this.starts || this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => {
      this.pending = false;
      if (this.starts) this.drawInView();
    });
  }

  clear() {
    this.show('', false);
  }

  // text: what the pane shows; endsInError: its last line is the error
  // line. The pane opens on the error line, or else on the result: the
  // last table, below the echo of the input.
  show(text, endsInError) {
    this.text = text;
    this.element.textContent = '';
    this.errorStart = endsInError ? text.lastIndexOf('\n', text.length - 2) + 1 : -1;
    const starts = [0];
    for (let at = text.indexOf('\n'); at >= 0 && at + 1 < text.length && starts.length <= DRAWN_WHOLE_LINES;
      at = text.indexOf('\n', at + 1)) starts.push(at + 1);
    if (starts.length <= DRAWN_WHOLE_LINES) {
      this.starts = null;
      this.rowStarts = null;
      this.element.classList.remove('windowed');
      // An empty pane is at its top: asking where its text is would make
      // the browser lay out the page at once.
      if (!text) {
        this.element.scrollTop = 0;
        return;
      }
      const result = this.resultStart();
      this.append(this.element, 0, result);
      const marker = document.createElement('span');
      this.element.append(marker);
      this.append(this.element, result, text.length);
      this.element.scrollTop = endsInError ? this.element.scrollHeight
        : marker.getBoundingClientRect().top - this.element.getBoundingClientRect().top - 6;
      marker.remove();
      return;
    }
    for (let at = text.indexOf('\n', starts[starts.length - 1]); at >= 0 && at + 1 < text.length;
      at = text.indexOf('\n', at + 1)) starts.push(at + 1);
    this.starts = starts;
    this.element.classList.add('windowed');
    this.spacer = document.createElement('div');
    this.spacer.className = 'spacer';
    this.window = document.createElement('div');
    this.window.className = 'window';
    this.element.append(this.spacer, this.window);
    this.lineHeight = this.measureLine();
    this.layOut();
    const result = this.resultStart();
    let line = 0;
    while (line + 1 < starts.length && starts[line + 1] <= result) ++line;
    this.element.scrollTop = endsInError ? this.element.scrollHeight : this.rowStarts[line] * this.lineHeight;
    this.drawInView();
    // The spacer may have grown to hold the error line whole.
    if (endsInError) this.element.scrollTop = this.element.scrollHeight;
  }

  // The height of a row: half a block of two (an inline box would measure
  // its font's height, not its rows').
  measureLine() {
    const probe = document.createElement('div');
    probe.textContent = 'M\nM';
    this.window.append(probe);
    const height = probe.getBoundingClientRect().height / 2 || 18;
    probe.remove();
    return height;
  }

  // The columns a row of the window holds, at least 1.
  measureColumns() {
    const probe = document.createElement('span');
    probe.style.whiteSpace = 'pre';
    probe.textContent = 'M'.repeat(100);
    this.window.append(probe);
    const width = probe.getBoundingClientRect().width / 100;
    probe.remove();
    return Math.max(1, Math.floor(this.window.clientWidth / (width || 8)));
  }

  // The row each line starts at, its lines wrapped to the pane's columns.
  layOut() {
    const starts = this.starts;
    this.columns = this.measureColumns();
    const rowStarts = new Float64Array(starts.length + 1);
    for (let line = 0; line < starts.length; ++line) {
      const end = line + 1 < starts.length ? starts[line + 1] - 1 : this.text.length - (this.text.endsWith('\n') ? 1 : 0);
      rowStarts[line + 1] = rowStarts[line] + Math.max(1, Math.ceil((end - starts[line]) / this.columns));
    }
    this.rowStarts = rowStarts;
    this.spacer.style.height = `${rowStarts[starts.length] * this.lineHeight}px`;
  }

  // The line that the row (from 0, not a whole number perhaps) is of.
  lineAt(row) {
    let low = 0;
    let high = this.starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.rowStarts[middle] <= row) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  drawInView() {
    const {starts, rowStarts} = this;
    const first = Math.max(0, this.lineAt(this.element.scrollTop / this.lineHeight) - MARGIN_LINES);
    const rowsShown = Math.ceil(this.element.clientHeight / this.lineHeight) + MARGIN_LINES;
    let last = this.lineAt(this.element.scrollTop / this.lineHeight + rowsShown) + 1 + MARGIN_LINES;
    last = Math.min(starts.length, last);
    this.window.textContent = '';
    this.window.style.transform = `translateY(${rowStarts[first] * this.lineHeight}px)`;
    this.append(this.window, starts[first], last < starts.length ? starts[last] : this.text.length);
    // The last lines drawn: the pane reaches the end of the window, an
    // error line that wraps included.
    if (last === starts.length) {
      const end = rowStarts[first] * this.lineHeight + this.window.getBoundingClientRect().height;
      this.spacer.style.height = `${Math.max(rowStarts[starts.length] * this.lineHeight, Math.ceil(end))}px`;
    }
  }

  // Appends the text from..to, the error line as its own element.
  append(parent, from, to) {
    const error = this.errorStart;
    if (error < 0 || to <= error) {
      appendText(parent, this.text.slice(from, to));
      return;
    }
    appendText(parent, this.text.slice(from, Math.max(from, error)));
    const line = document.createElement('span');
    line.className = 'error-line';
    appendText(line, this.text.slice(Math.max(from, error), this.text.length - 1));
    parent.append(line, '\n');
  }

  // Where the result begins: the start of the text's last table, after the
  // echo of the input and its empty line; 0 when none is found.
  resultStart() {
    const end = this.text.endsWith('\n\n') ? this.text.length - 2 : this.text.length;
    const gap = this.text.lastIndexOf('\n\n', end - 1);
    return gap < 0 ? 0 : gap + 2;
  }

}
