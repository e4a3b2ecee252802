// The browser's keeping of the student's work (localStorage): the editor's
// text of each source (an example, an exercise, an uploaded file, a link),
// saved as it is typed; the original text of sources the page cannot make
// again (uploads, links), and a link's fragment, which names its exercise
// too; which source was open last; the sheets opened from a file, each
// byte one character, under their key ("file:NAME"); and which sheets'
// note for teachers was shown.
const PREFIX = 'raeval:';

function get(key) {
  try {
    return localStorage.getItem(PREFIX + key);
  } catch {
    return null;  // storage switched off: nothing is kept
  }
}

// False when the browser refused (storage full or switched off).
function put(key, value) {
  try {
    localStorage.setItem(PREFIX + key, value);
    return true;
  } catch {
    return false;
  }
}

function remove(key) {
  try {
    localStorage.removeItem(PREFIX + key);
  } catch {
    // nothing was kept
  }
}

export const store = {
  text: (source) => get('text:' + source),
  saveText: (source, text) => put('text:' + source, text),
  forgetText: (source) => remove('text:' + source),
  original: (source) => get('original:' + source),
  saveOriginal: (source, text) => put('original:' + source, text),
  link: (source) => get('link:' + source),
  saveLink: (source, fragment) => put('link:' + source, fragment),
  current: () => get('current'),
  setCurrent: (source) => put('current', source),
  sheet: (key) => get('sheet:' + key),
  saveSheet(key, bytes) {
    let text = '';
    for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode(...bytes.subarray(at, at + 8192));
    return put('sheet:' + key, text);
  },
  // The keys of the sheets kept.
  sheets() {
    try {
      return Object.keys(localStorage).filter((k) => k.startsWith(PREFIX + 'sheet:')).map((k) => k.slice(PREFIX.length + 6));
    } catch {
      return [];
    }
  },
  // Whether the sheet's note for teachers is yet to be shown: true once,
  // the first time it is asked (and, where nothing is kept, each time).
  noteSheet(key) {
    if (get('noted:' + key) !== null) return false;
    put('noted:' + key, '1');
    return true;
  },
  progress: (sheet) => JSON.parse(get('progress:' + sheet) ?? '{}'),
  saveProgress: (sheet, progress) => put('progress:' + sheet, JSON.stringify(progress)),
};
