// The hints of a wrong answer in the check view, as the checker gives them
// (an answer's "hints" in its JSON report): as many levels as the sheet
// gives, each revealed on request, one after the other. Level 1 says where
// (the columns of the query line to change, and their text), marks that
// place in the editor and opens in the operator tree the step where the
// answer goes wrong on the smallest tables; level 2 what kind of mistake it
// is, with the rows and values of those tables and a link to each kind's
// entry in help.html; level 3 the repaired query, with how the checker's
// decision calls it right. What a level says is the checker's own sentence
// (its "texts"), shown as it stands wherever the page has nothing to mark
// or to set apart. Nothing here judges the answer or changes its points.

// Each level's button and the words that lead its text.
const LEVELS = [
  {ask: 'Where?', says: 'Where'},
  {ask: 'What kind?', says: 'What kind of mistake'},
  {ask: 'Show a repair', says: 'A repair'},
];

// The hints' element, its first level's button in it; null where hints is
// null. hints: the answer's "hints" ({levels, where, kind, kinds, repair,
// step, texts}, its strings as the page shows them). handlers: {mark(first,
// last): marks the query's columns in the editor and returns whether it
// could (the query is still the one checked), openStep(first, last): opens
// the step at those columns in the operator tree and returns whether it
// could (the tree is the query checked)}.
export function hintsElement(hints, handlers) {
  if (!hints || !(hints.levels > 0)) return null;
  const levels = Math.min(hints.levels, LEVELS.length);
  const box = document.createElement('section');
  box.className = 'hints';
  box.setAttribute('aria-label', 'Hints');
  const head = document.createElement('p');
  head.className = 'hints-head';
  head.textContent = levels === 1 ? 'A hint, if you want it:'
    : `Hints, one level at a time (this exercise gives ${levels}):`;
  box.append(head);
  const offer = (level) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'hint-next';
    button.dataset.level = String(level);
    button.textContent = LEVELS[level - 1].ask;
    button.addEventListener('click', () => {
      const shown = levelElement(hints, level, handlers);
      button.replaceWith(shown);
      if (level < levels) offer(level + 1).focus();
      else shown.focus();
    });
    box.append(button);
    return button;
  };
  offer(1);
  return box;
}

// Level's element: its leading words and what the checker says.
function levelElement(hints, level, handlers) {
  const part = document.createElement('div');
  part.className = 'hint';
  part.dataset.level = String(level);
  // Focused when it is the last level revealed, so that the keyboard
  // stays where the student is reading.
  part.tabIndex = -1;
  const line = document.createElement('p');
  const lead = document.createElement('strong');
  lead.textContent = LEVELS[level - 1].says + ': ';
  line.append(lead);
  part.append(line);
  const code = (text) => {
    const element = document.createElement('code');
    element.textContent = text;
    return element;
  };
  // The checker quotes the student's own text in backquotes: shown as code.
  const quoted = (text) => {
    const pieces = text.split('`');
    if (pieces.length % 2 === 0) return [text];
    return pieces.map((piece, i) => (i % 2 ? code(piece) : piece)).filter((piece) => piece !== '');
  };
  const says = hints.texts?.[level - 1]?.says ?? '';
  if (level === 1) {
    const where = hints.where;
    if (!where) {
      line.append(...quoted(`${says}.`));
      return part;
    }
    const columns = where.first === where.last ? `column ${where.first}` : `columns ${where.first}-${where.last}`;
    line.append(`${columns} of the query line, `, code(where.text), '.');
    const marked = handlers.mark(where.first, where.last);
    line.append(marked ? ' It is marked in the editor.'
      : ' The query has changed since it was checked: check it again to see the place marked.');
    const step = hints.step;
    if (marked && step && handlers.openStep(step.first, step.last)) {
      line.append(' The step where it goes wrong is open in the operator tree.');
    }
  } else if (level === 2) {
    line.append(...quoted(`${says}.`));
    // Each kind's entry in the help page: what it means and what to look at.
    const kinds = hints.kinds ?? [];
    if (kinds.length) {
      const more = document.createElement('p');
      more.className = 'hint-help';
      more.append('More on ');
      kinds.forEach((kind, i) => {
        const link = document.createElement('a');
        link.href = 'help.html#mistake-' + kind;
        link.target = '_blank';
        link.rel = 'noopener';
        link.textContent = kinds.length === 1 ? 'this kind of mistake' : `the ${ORDINALS[i] ?? i + 1} kind`;
        more.append(...(i === 0 ? [] : [i === kinds.length - 1 ? ' and ' : ', ']), link);
      });
      more.append(' in the help page.');
      part.append(more);
    }
  } else {
    const repair = hints.repair;
    if (!repair) {
      line.append(...quoted(`${says}.`));
      return part;
    }
    line.append('this query is right.');
    const query = code(repair.query);
    query.className = 'hint-repair';
    const right = document.createElement('p');
    right.className = 'hint-right';
    right.dataset.right = repair.right;
    right.textContent = `${repair.says}: ${repair.means}.`;
    part.append(query, right);
  }
  return part;
}

const ORDINALS = ['first', 'second', 'third'];
