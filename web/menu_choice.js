// A menu whose choice opens something. A closed menu changes its value at
// each press of an arrow key, so that a person stepping through it would
// open every entry in turn: a choice made by keys is taken when Enter is
// pressed or the menu is left; one made with the mouse, or in the menu's
// list, is taken at once.
//
// The Enter that takes a choice is the menu's alone: what is opened may
// take the focus at once (an exercise focuses the editor on its empty
// query line), and neither that press nor its repeats while the key is
// held may type into it.
const STEPPING_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown']);

// Until Enter is released (or the window left, where its release goes
// unseen), its presses (the key held) reach nothing.
function swallowEnterUntilReleased() {
  const swallow = (event) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  const release = (event) => {
    if (event.type === 'keyup' && event.key !== 'Enter') return;
    removeEventListener('keydown', swallow, true);
    removeEventListener('keypress', swallow, true);
    removeEventListener('keyup', release, true);
    removeEventListener('blur', release);
  };
  addEventListener('keydown', swallow, true);
  addEventListener('keypress', swallow, true);
  addEventListener('keyup', release, true);
  addEventListener('blur', release);
}

// Calls take(value) once per choice made in select.
export function onChoice(select, take) {
  let byKeys = false;  // the value was last changed by a key
  let waiting = false;  // a choice made by keys is not yet taken
  const commit = () => {
    byKeys = false;
    if (!waiting) return;
    waiting = false;
    take(select.value);
  };
  select.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      if (event.repeat) return;
      event.preventDefault();
      swallowEnterUntilReleased();
      commit();
    } else {
      byKeys = !event.altKey && (STEPPING_KEYS.has(event.key) || event.key.length === 1 && event.key !== ' ');
    }
  });
  select.addEventListener('pointerdown', () => {
    byKeys = false;
  });
  select.addEventListener('change', () => {
    waiting = true;
    if (!byKeys) commit();
  });
  select.addEventListener('blur', commit);
}
