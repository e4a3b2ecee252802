// A menu whose choice opens something. A closed menu changes its value at
// each press of an arrow key, so that a person stepping through it would
// open every entry in turn: a choice made by keys is taken when Enter is
// pressed or the menu is left; one made with the mouse, or in the menu's
// list, is taken at once.
const STEPPING_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown']);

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
    if (event.key === 'Enter') commit();
    else byKeys = !event.altKey && (STEPPING_KEYS.has(event.key) || event.key.length === 1 && event.key !== ' ');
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
