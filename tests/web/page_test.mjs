// The page as a person uses it, in headless Chromium: each test opens the
// page afresh (a browser context of its own, nothing kept from another
// test) and sets up the state it is about, so that a failure is reported by
// the test in which it happens. No assertion is on time: speed lives in
// bench/web.sh.
//
// The page's output must be the native command line's (RAEVAL), byte for
// byte. Screenshots go to RAEVAL_ARTEFACTS.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, readdirSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {expect, test as base} from '@playwright/test';
import {serve} from '../../bench/web_browser.mjs';
import {expectAccessible as expectAccessibleIn} from './accessible.mjs';

const webDir = process.env.RAEVAL_WEB_DIR;
const sourceDir = process.env.RAEVAL_SOURCE_DIR;
const raeval = process.env.RAEVAL;
const artefacts = process.env.RAEVAL_ARTEFACTS ?? tmpdir();
const pageUrl = pathToFileURL(join(webDir, 'index.html')).href;
const work = mkdtempSync(join(tmpdir(), 'raeval-browser-'));
const source = (path) => readFileSync(join(sourceDir, path), 'utf8');
const employees = source('examples/employees.txt');
const employeesOutput = source('examples/employees.expected');
const employeesQuery = 'PROJECT(SELECT(Emp, GT(age, 30)), name, dept)';
const withQuery = (query) => employees.replace(employeesQuery, query);

// The native command line's output file for input.
function nativeOutput(input) {
  const inPath = join(work, `native-${process.pid}.in`);
  const outPath = join(work, `native-${process.pid}.out`);
  writeFileSync(inPath, input);
  execFileSync(raeval, [inPath, outPath]);
  return readFileSync(outPath);
}

// The page served over HTTP by a test, whose requests stay in its folder.
const hosted = {origin: null};

// Every page of a test is watched: a script error, or a request that leaves
// the page's folder, fails the test.
const test = base.extend({
  context: async ({context}, use) => {
    const errors = [];
    const foreign = [];
    const watch = (page) => {
      page.on('pageerror', (error) => errors.push(String(error)));
      page.on('request', (request) => {
        const url = request.url();
        if (!/^(file|blob|data):/.test(url) && !(hosted.origin && url.startsWith(hosted.origin))) foreign.push(url);
      });
    };
    context.pages().forEach(watch);
    context.on('page', watch);
    await use(context);
    expect(errors, 'no script errors').toEqual([]);
    expect(foreign, 'nothing fetched from outside the folder').toEqual([]);
  },
});

// The page's state, read as the tests need it.
const editorText = (page) => page.evaluate(() => window.raevalPage.text());
const shownText = (page, bytes) => page.evaluate((b) => window.raevalPage.bytesToText(b), [...bytes]);
const shownCount = (page) => page.evaluate(() => window.raevalPage?.shown ?? 0);

// Settled: a run (or the prompt for a query) shown, its error explained,
// the editor built.
async function settled(page, after = 0) {
  await page.waitForFunction((before) => window.raevalPage?.shown > before && window.raevalPage.view &&
    ['done', 'stopped', 'too-deep'].includes(document.querySelector('#output').dataset.state) &&
    !document.querySelector('#explanation').hasAttribute('aria-busy'), after);
}

// Does action, then waits until what it set off is shown.
async function andSettled(page, action) {
  const before = await shownCount(page);
  await action();
  await settled(page, before);
}

async function openPage(page, url = pageUrl) {
  await page.goto(url);
  await settled(page);
}

const upload = (page, name, buffer) => andSettled(page, () =>
  page.locator('#upload').setInputFiles({name, mimeType: 'text/plain', buffer: Buffer.from(buffer)}));

async function runQuery(page, text) {
  await page.evaluate((t) => {
    const view = window.raevalPage.view;
    view.dispatch({changes: {from: 0, to: view.state.doc.length, insert: t}});
  }, text);
  await andSettled(page, async () => {
    await page.locator('#editor').focus();
    await page.keyboard.press('Control+Enter');
  });
}

async function setQuery(page, query) {
  await page.evaluate((q) => {
    const view = window.raevalPage.view;
    view.dispatch({changes: {from: 0, to: view.state.doc.line(1).to, insert: q}});
  }, query);
}

const shot = (page, name, fullPage = false) => page.screenshot({path: join(artefacts, name + '.png'), fullPage});

// Desktop and phone: the same state at 390 px wide too.
async function shots(page, name) {
  await shot(page, name + '-1280', true);
  await page.setViewportSize({width: 390, height: 844});
  await shot(page, name + '-390', true);
  await page.setViewportSize({width: 1280, height: 800});
}

// axe-core's rules on the page as it stands: no violation.
const expectAccessible = (page) => expectAccessibleIn(page, sourceDir);

// The page scrolls sideways: its content is wider than the window.
const scrollsSideways = (page) => page.evaluate(() => document.documentElement.scrollWidth > innerWidth);

// Moves the focus by Tab alone (Shift+Tab with back) to an element that
// matches selector; false when it never gets there.
async function tabTo(page, selector, back = false) {
  for (let presses = 0; presses < 150; ++presses) {
    if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return true;
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  return false;
}

// Holds the bytes of files handed to the page (an upload) until released.
async function holdFileBytes(page) {
  await page.evaluate(() => {
    const real = Blob.prototype.arrayBuffer;
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    Blob.prototype.arrayBuffer = function arrayBuffer() { return held.then(() => real.call(this)); };
    window.releaseFiles = () => {
      Blob.prototype.arrayBuffer = real;
      release();
    };
  });
}

const verdictOf = async (page) => {
  await page.locator('#check').click();
  await page.waitForFunction(() => !['checking', undefined].includes(document.querySelector('#verdict').dataset.verdict));
  return page.locator('#verdict').getAttribute('data-verdict');
};

async function openExercise(page, value) {
  await page.waitForFunction(() => document.querySelectorAll('#exercise option').length > 1);
  await andSettled(page, () => page.locator('#exercise').selectOption(value));
}

test('the first example runs on opening, and its tree shows the reading', async ({page}) => {
  await openPage(page);
  expect(await page.locator('#output').textContent()).toBe(employeesOutput);
  await shot(page, '1-example');
  await expectAccessible(page);
  // Emp has 5 rows, 4 of them over thirty, 3 distinct name and department
  // pairs among those.
  const nodes = page.locator('#tree .node');
  const rows = await nodes.evaluateAll((all) => all.map((n) =>
    [n.querySelector('.label').textContent, n.dataset.rows, n.dataset.span]));
  const selectFirst = employeesQuery.indexOf('SELECT') + 1;
  expect(rows).toEqual([
    ['PROJECT  name, dept', '3', `1-${employeesQuery.length}`],
    ['SELECT  GT(age, 30)', '4', `${selectFirst}-${employeesQuery.indexOf('))') + 2}`],
    ['Emp', '5', `${employeesQuery.indexOf('Emp') + 1}-${employeesQuery.indexOf('Emp') + 3}`]]);
  await nodes.nth(1).hover();
  await expect(page.locator('#editor .span-mark')).toHaveText('SELECT(Emp, GT(age, 30))');
  await nodes.nth(1).click();
  const selectTable = 'Emp(id int, name char(20), age int, dept char(8))\n1,\'Ann\',34,\'Sales\'\n' +
    '3,\'Carla\',45,\'IT\'\n4,\'Dan\',31,\'Sales\'\n5,\'Ann\',34,\'Sales\'\n\n';
  expect(nativeOutput(withQuery('SELECT(Emp, GT(age, 30))')).toString().endsWith('\n\n' + selectTable)).toBe(true);
  expect(await page.locator('#output').textContent()).toBe(selectTable);
  await shot(page, '1-example-select-chosen');
  await expectAccessible(page);
  // By keyboard: down to Emp, Enter.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  expect(await page.locator('#output').textContent()).toMatch(/^Emp\(id int, name char\(20\), age int, dept char\(8\)\)\n1,'Ann',34/);
  await page.locator('#show-file').click();
  expect(await page.locator('#output').textContent()).toBe(employeesOutput);
});

// Where the page's panes are: [x, y, width, height] of the editor's box,
// the tree and the output.
function paneBoxes() {
  return ['#editor-host', '#tree', '#output'].map((selector) => {
    const box = document.querySelector(selector).getBoundingClientRect();
    return [box.x, box.y, box.width, box.height];
  });
}

for (const [width, height] of [[1280, 800], [390, 844]]) {
  test(`the first result is shown before the editor is built, nothing moves as it is built, and the editor works at once (${width} px)`, async ({page}) => {
    await page.setViewportSize({width, height});
    await page.addInitScript(`(${(boxes) => {
      // What the page shows when the output pane first holds text.
      new MutationObserver((records, observer) => {
        const output = document.querySelector('#output');
        if (!output?.textContent) return;
        observer.disconnect();
        window.firstShown = {output: output.textContent, editorBuilt: document.querySelector('.cm-editor') !== null,
          boxes: boxes()};
      }).observe(document, {childList: true, subtree: true, characterData: true});
      // What moved in the panes, by the browser's layout shifts.
      window.panesMoved = [];
      new PerformanceObserver((list) => {
        for (const source of list.getEntries().flatMap((entry) => entry.sources)) {
          const node = source.node?.nodeType === Node.ELEMENT_NODE ? source.node : source.node?.parentElement;
          if (node?.closest('main')) window.panesMoved.push(node.id || node.className);
        }
      }).observe({type: 'layout-shift', buffered: true});
    }})(${paneBoxes})`);
    await openPage(page);
    // The output came first, the editor's box empty; built, the editor holds
    // the example where that box was, and nothing in the panes has moved.
    const first = await page.evaluate(() => window.firstShown);
    expect(first.output).toBe(employeesOutput);
    expect(first.editorBuilt).toBe(false);
    expect(await page.evaluate(() => performance.getEntriesByName('raeval-first-result').length)).toBe(1);
    expect(await editorText(page)).toBe(employees);
    // (Less than half a pixel: the height of an empty line and of a line of
    // text differ in their last fraction of a pixel.)
    const boxes = await page.evaluate(paneBoxes);
    expect(Math.max(...boxes.flat().map((at, i) => Math.abs(at - first.boxes.flat()[i])))).toBeLessThan(0.5);
    expect(await page.evaluate(() => window.panesMoved)).toEqual([]);
    expect(await page.locator('#output').textContent()).toBe(employeesOutput);
    expect(await page.locator('#tree .node').count()).toBe(3);
    await shot(page, `0-first-result-built-${width}`, true);
    // Typed into at once and run by keyboard: the typed query's output.
    const query = 'PROJECT(Emp, name)';
    await page.locator('#editor').focus();
    await page.keyboard.press('Control+Home');
    for (let i = 0; i < employeesQuery.length; ++i) await page.keyboard.press('Delete');
    await page.keyboard.type(query);
    await andSettled(page, () => page.keyboard.press('Control+Enter'));
    expect(await editorText(page)).toBe(withQuery(query));
    expect(await page.locator('#output').textContent()).toBe(nativeOutput(withQuery(query)).toString());
    await expectAccessible(page);
  });
}

test('an example chosen from the menu runs; stepping through the menu with arrow keys opens only the entry taken', async ({page}) => {
  await openPage(page);
  await andSettled(page, () => page.locator('#examples').selectOption('select.txt'));
  expect(await page.locator('#output').textContent()).toBe(source('examples/select.expected'));
  // Arrow keys step through the closed menu; Enter takes the entry.
  const shown = await shownCount(page);
  await page.locator('#examples').focus();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  expect(await shownCount(page)).toBe(shown);
  expect((await editorText(page)).startsWith('SELECT(')).toBe(true);
  const taken = await page.locator('#examples').inputValue();
  await andSettled(page, () => page.keyboard.press('Enter'));
  expect(await shownCount(page)).toBe(shown + 1);
  expect(await editorText(page)).toBe(source(`examples/${taken}`));
  // Leaving the menu takes an entry stepped to as well.
  await page.keyboard.press('ArrowUp');
  await andSettled(page, () => page.locator('#run').focus());
  expect(await editorText(page)).toBe(source(`examples/${await page.locator('#examples').inputValue()}`));
});

test('opening, choosing and Run in quick succession never run or show an earlier text', async ({page}) => {
  await openPage(page);
  const mine = Buffer.from('PROJECT(T, n)\nmine\nT(n int)\n7\n');
  // Run pressed while an upload's bytes are still being read runs the
  // upload, not the text that was open.
  await holdFileBytes(page);
  await page.evaluate(() => {
    window.outputsShown = [];
    new MutationObserver(() => {
      const output = document.querySelector('#output');
      if (output.dataset.state === 'done' && output.textContent) window.outputsShown.push(output.textContent);
    }).observe(document.querySelector('#output'), {attributes: true, childList: true, subtree: true});
  });
  await page.locator('#upload').setInputFiles({name: 'mine.txt', mimeType: 'text/plain', buffer: mine});
  await page.locator('#run').click();
  await page.locator('#editor').focus();
  await page.keyboard.press('Control+Enter');
  expect(await page.locator('#output').getAttribute('data-state')).toBe('opening');
  expect(await page.locator('#place').textContent()).toBe('Opening mine.txt…');
  await andSettled(page, () => page.evaluate(() => window.releaseFiles()));
  const mineOutput = nativeOutput(mine).toString();
  expect(await page.locator('#output').textContent()).toBe(mineOutput);
  expect(await page.evaluate(() => window.outputsShown)).toEqual([mineOutput]);
  // Of an upload and an example chosen while its bytes are read, the later
  // one stays open, whichever is read first.
  await holdFileBytes(page);
  await page.locator('#upload').setInputFiles({name: 'late.txt', mimeType: 'text/plain', buffer: mine});
  await andSettled(page, () => page.locator('#examples').selectOption('union.txt'));
  await page.evaluate(() => window.releaseFiles());
  await andSettled(page, () => page.locator('#run').click());
  expect(await editorText(page)).toBe(source('examples/union.txt'));
  expect(await page.locator('#output').textContent()).toBe(source('examples/union.expected'));
  // An exercise and then an example, chosen at once: the example.
  await page.waitForFunction(() => document.querySelectorAll('#exercise option').length > 1);
  await page.locator('#exercise').selectOption('bundled:employees\nfloors');
  await andSettled(page, () => page.locator('#examples').selectOption('minus.txt'));
  await andSettled(page, () => page.locator('#run').click());
  expect(await editorText(page)).toBe(source('examples/minus.txt'));
  expect(await page.locator('#output').textContent()).toBe(source('examples/minus.expected'));
  expect(await page.locator('#exercise-panel').isHidden()).toBe(true);
});

test('a misspelled table: the error line, its place marked, the tree, the explanation in view', async ({page}) => {
  await openPage(page);
  const typo = withQuery('PROJECT(SELECT(Epm, GT(age, 30)), name, dept)');
  await runQuery(page, typo);
  expect(await page.locator('#output').textContent()).toBe(nativeOutput(typo).toString());
  await expect(page.locator('#output .error-line')).toHaveText('ERROR: Table not found');
  // Reading stops after the name, at its last letter, column 18.
  await expect(page.locator('#place')).toHaveText('Reading stopped at column 18 of the query.');
  await expect(page.locator('#editor .error-place')).toHaveText('m');
  const stopped = await page.locator('#tree .node.stopped').evaluateAll((all) => all.map((n) =>
    [n.querySelector('.label').textContent, n.dataset.span]));
  expect(stopped).toEqual([['Epm', '16-18']]);
  // What the student asked for is in view: the error line and its explanation.
  const inView = (selector) => page.evaluate((s) => {
    const box = document.querySelector(s).getBoundingClientRect();
    return box.top >= 0 && box.bottom <= innerHeight;
  }, selector);
  expect(await inView('#output .error-line')).toBe(true);
  expect(await inView('#explanation p.explained')).toBe(true);
  await shot(page, '2-misspelled-table-1280');
  await expectAccessible(page);
  await page.setViewportSize({width: 390, height: 844});
  await page.evaluate(() => scrollTo(0, 0));
  await andSettled(page, () => page.locator('#run').click());
  expect(await inView('#output .error-line')).toBe(true);
  expect(await inView('#explanation p.explained')).toBe(true);
  await shot(page, '2-misspelled-table-390');
});

test('the result is in view after a run of a long file: the output opens on it, below the echo', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:sailors\nred-boats');
  await setQuery(page, 'PROJECT(Sailors, sname)');
  await andSettled(page, () => page.locator('#run').click());
  const firstVisible = await page.evaluate(() => {
    const output = document.querySelector('#output');
    const box = output.getBoundingClientRect();
    let at = output.textContent.lastIndexOf('\n\n', output.textContent.length - 3) + 2;
    const texts = document.createTreeWalker(output, NodeFilter.SHOW_TEXT);
    while (texts.nextNode() && at >= texts.currentNode.length) at -= texts.currentNode.length;
    const range = document.createRange();
    range.setStart(texts.currentNode, at);
    range.setEnd(texts.currentNode, at + 1);
    const line = range.getBoundingClientRect();
    return line.top >= box.top && line.bottom <= box.bottom && box.bottom <= innerHeight;
  });
  expect(firstVisible).toBe(true);
  await shots(page, '3-result-in-view');
});

test('completion offers the operand\'s attributes, and closes when Ctrl+Enter runs', async ({page}) => {
  await openPage(page);
  await runQuery(page, withQuery('PROJECT(Emp, na'));
  await page.locator('#editor').focus();
  await page.evaluate(() => window.raevalPage.view.dispatch({selection: {anchor: 15}}));
  await page.keyboard.press('Control+Space');
  await page.waitForSelector('.cm-tooltip-autocomplete li');
  const offered = await page.locator('.cm-tooltip-autocomplete li').evaluateAll((all) => all.map((li) => li.textContent));
  expect(offered[0]).toBe('nameattribute');
  // The kinds are drawn by the page as letters, not taken from a font's symbols.
  const icons = await page.locator('.cm-tooltip-autocomplete .cm-completionIcon').evaluateAll((all) =>
    [...new Set(all.map((icon) => getComputedStyle(icon, '::after').content))]);
  expect(icons.every((content) => /^"[A-Z]"$/.test(content))).toBe(true);
  await shot(page, '4-completion');
  await expectAccessible(page);
  await andSettled(page, () => page.keyboard.press('Control+Enter'));
  expect(await page.locator('.cm-tooltip-autocomplete').count()).toBe(0);
  // Taking a completion, undoing and redoing it.
  await page.keyboard.press('Control+Space');
  await page.locator('.cm-tooltip-autocomplete li').first().click();
  expect((await editorText(page)).startsWith('PROJECT(Emp, name\n')).toBe(true);
  await page.keyboard.press('Control+z');
  expect((await editorText(page)).startsWith('PROJECT(Emp, na\n')).toBe(true);
  await page.keyboard.press('Control+y');
  await page.keyboard.type(')');
  expect((await editorText(page)).startsWith('PROJECT(Emp, name)\n')).toBe(true);
  const parens = await page.locator('#editor .cm-matchingBracket').evaluateAll((all) => all.map((m) => m.textContent));
  expect(parens.join('')).toBe('()');
  await expect(page.locator('#editor .tok-keyword').first()).toHaveText('PROJECT');
});

test('a long query line wraps: the tables below it stay in view, the gutter clear', async ({page}) => {
  await openPage(page);
  const long = 'PROJECT(SELECT(Emp, AND(GT(age, 30), OR(EQ(dept, \'Sales\'), EQ(dept, \'IT\')))), name, dept, age, id)';
  await runQuery(page, withQuery(long));
  const layout = await page.evaluate(() => {
    const scroller = document.querySelector('.cm-scroller');
    const gutter = document.querySelector('.cm-gutters').getBoundingClientRect();
    const first = document.querySelector('.cm-line').getBoundingClientRect();
    return {sideways: scroller.scrollWidth > scroller.clientWidth, clear: first.left >= gutter.right};
  });
  expect(layout).toEqual({sideways: false, clear: true});
  await shots(page, '5-long-line-wraps');
});

test('Ctrl+F searches the file, and Escape gives the editor back', async ({page}) => {
  await openPage(page);
  await page.locator('#editor').focus();
  await page.evaluate(() => window.raevalPage.view.dispatch({selection: {anchor: 0}}));
  await page.keyboard.press('Control+f');
  await page.waitForSelector('.cm-search input[name="search"]');
  expect(await page.evaluate(() => document.activeElement?.getAttribute('name'))).toBe('search');
  await page.keyboard.type('Carla');
  await page.keyboard.press('Enter');
  const found = await page.evaluate(() => {
    const {state} = window.raevalPage.view;
    const {from, to} = state.selection.main;
    return {text: state.sliceDoc(from, to), line: state.doc.lineAt(from).text};
  });
  expect(found).toEqual({text: 'Carla', line: '3, \'Carla\', 45, \'IT\''});
  await expectAccessible(page);
  await page.keyboard.press('Escape');
  expect(await page.locator('.cm-search').count()).toBe(0);
  expect(await page.evaluate(() => document.activeElement?.id)).toBe('editor');
});

const nested = (depth) => {
  let query = 'Emp';
  for (let d = 0; d < depth; ++d) {
    query = [`SELECT(${query}, GT(age, ${d}))`, `RENAME(${query}, E${d}(id, name, age, dept))`,
      `PROJECT(${query}, id, name, age, dept)`][d % 3];
  }
  return withQuery(query);
};

test('the tree of a query nested 30 deep fits the pane with every count whole; one nested 1000 deep folds', async ({page}) => {
  await openPage(page);
  await upload(page, 'nested-30.txt', nested(30));
  const nodes = page.locator('#tree .node');
  await expect(nodes).toHaveCount(31);
  // Each row's count is drawn inside the pane, however long its label.
  const cut = await page.evaluate(() => {
    const pane = document.querySelector('#tree').getBoundingClientRect();
    return [...document.querySelectorAll('#tree .count')].filter((count) =>
      count.getBoundingClientRect().right > pane.right).length;
  });
  expect(cut).toBe(0);
  expect(await page.evaluate(() => document.querySelector('#tree').scrollWidth <= document.querySelector('#tree').clientWidth)).toBe(true);
  await nodes.nth(20).click();
  await shots(page, '6-tree-nested-30');
  await upload(page, 'nested-1000.txt', nested(1000));
  await expect(nodes).toHaveCount(1001);
  await nodes.first().focus();
  await page.keyboard.press('ArrowLeft');
  await expect(page.locator('#tree .node:not([hidden])')).toHaveCount(1);
  await page.keyboard.press('ArrowRight');
  await expect(page.locator('#tree .node:not([hidden])')).toHaveCount(1001);
});

test('a file of one\'s own with CRLF line ends and a NUL byte: output, download and signs', async ({page}) => {
  await openPage(page);
  const file = Buffer.from('SELECT(T, EQ(s, \'a\0b\'))\r\nCRLF and NUL\r\nT(n int, s char(5))\r\n1, \'a\0b\'\r\n2, \'ab\'\r\n');
  await upload(page, 'crlf.txt', file);
  // Carriage returns that end lines are dropped when lines are read; the NUL stays.
  const expected = Buffer.from('SELECT(T, EQ(s, \'a\0b\'))\nCRLF and NUL\nT(n int, s char(5))\n' +
    '1, \'a\0b\'\n2, \'ab\'\n\nT(n int, s char(5))\n1,\'a\0b\'\n\n');
  expect(expected.equals(nativeOutput(file))).toBe(true);
  expect(await page.locator('#output').textContent()).toBe(await shownText(page, expected));
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#download').click()]);
  expect(readFileSync(await download.path()).equals(expected)).toBe(true);
  expect(await editorText(page)).toBe(await shownText(page, file));
  // The signs are drawn as their names, in the editor and in the output.
  const signs = await page.locator('#editor .byte-sign').allTextContents();
  expect(signs).toEqual(['NUL', 'CR', 'CR', 'CR', 'NUL', 'CR', 'CR']);
  const outputSigns = await page.locator('#output .out-sign').evaluateAll((all) => all.map((s) => s.dataset.sign));
  expect(outputSigns).toEqual(['NUL', 'NUL', 'NUL']);
  await shots(page, '7-crlf-nul-signs');
});

test('a file opened again under its name opens as it is now, and Back brings the earlier edits', async ({page}) => {
  await openPage(page);
  const first = 'PROJECT(T, n)\nmine, first\nT(n int)\n1\n';
  const second = 'PROJECT(T, n)\nmine, second\nT(n int)\n2\n';
  await upload(page, 'mine.txt', first);
  await page.locator('#editor').focus();
  await page.evaluate(() => {
    const view = window.raevalPage.view;
    view.dispatch({selection: {anchor: view.state.doc.line(2).to}});
  });
  await page.keyboard.type(' edited');
  const edited = 'PROJECT(T, n)\nmine, first edited\nT(n int)\n1\n';
  expect(await editorText(page)).toBe(edited);
  await upload(page, 'mine.txt', second);
  expect(await editorText(page)).toBe(second);
  await expect(page.locator('#notice')).toContainText('earlier edits of mine.txt');
  await andSettled(page, () => page.locator('#back-to-edits').click());
  expect(await editorText(page)).toBe(edited);
  await page.locator('#reset').click();
  expect(await editorText(page)).toBe(first);
  await page.keyboard.press('Control+z');
  expect(await editorText(page)).toBe(edited);
});

test('the nesting cases of the end-to-end suite give the command line\'s output', async ({page}) => {
  await openPage(page);
  const dir = mkdtempSync(join(work, 'nesting-'));
  execFileSync(process.env.RAEVAL_E2E_RUNNER, ['--extract', dir, join(sourceDir, 'tests/e2e/nesting.test')]);
  const cases = readdirSync(dir).sort((a, b) => a.localeCompare(b, 'en', {numeric: true}));
  expect(cases.length).toBeGreaterThan(0);
  const differing = [];
  for (const name of cases) {
    const input = readFileSync(join(dir, name));
    await upload(page, name, input);
    // The browser's stack, not the engine, sets this limit; the page says so.
    if (await page.locator('#output').getAttribute('data-state') === 'too-deep') continue;
    if (await page.locator('#output').textContent() !== await shownText(page, nativeOutput(input))) differing.push(name);
  }
  expect(differing).toEqual([]);
});

test('Stop ends a runaway query, the page takes keys meanwhile, and runs again at once', async ({page}) => {
  await openPage(page);
  // A SELECT over a product of three 3,000-row tables whose condition never
  // holds reads all 2.7e10 triples, one at a time.
  const rows = Array.from({length: 3000}, (_, i) => String(i)).join('\n');
  const high = Array.from({length: 3000}, (_, i) => String(5000 + i)).join('\n');
  await page.locator('#upload').setInputFiles({name: 'endless.txt', mimeType: 'text/plain', buffer: Buffer.from(
    `SELECT(PRODUCT(PRODUCT(A, RENAME(A, W(w))), B), LT(y, x))\nendless\nA(x int)\n${rows}\n\nB(y int)\n${high}\n`)});
  await page.waitForSelector('#output[data-state="running"]');
  await page.locator('#editor').focus();
  await page.evaluate(() => {
    const view = window.raevalPage.view;
    view.dispatch({selection: {anchor: view.state.doc.line(2).to}});
  });
  await page.keyboard.type(' typed');
  expect((await editorText(page)).split('\n')[1]).toBe('endless typed');
  expect(await page.locator('#output').getAttribute('data-state')).toBe('running');
  expect(await page.locator('#download').isDisabled()).toBe(true);
  await shot(page, '8-runaway-running');
  await page.locator('#stop').focus();
  await page.keyboard.press('Enter');
  await page.waitForSelector('#output[data-state="stopped"]');
  expect(await page.locator('#run').isEnabled()).toBe(true);
  await andSettled(page, () => page.locator('#examples').selectOption('select.txt'));
  expect(await page.locator('#output').textContent()).toBe(source('examples/select.expected'));
});

test('memory running out ends with the command line\'s error line, explained', async ({page}) => {
  await openPage(page);
  const rows = Array.from({length: 3000}, (_, i) => String(i)).join('\n');
  await upload(page, 'runaway.txt', `PROJECT(PRODUCT(PRODUCT(A, A), PRODUCT(A, A)), x)\nrunaway\nA(x int)\n${rows}\n`);
  expect((await page.locator('#output').textContent()).endsWith('\nERROR: Out of memory\n')).toBe(true);
  await expect(page.locator('#explanation p.explained')).toHaveAttribute('data-message', 'Out of memory');
});

test('an edit survives a reload, and another example sets nothing aside for good', async ({page}) => {
  await openPage(page);
  await page.locator('#editor').focus();
  await page.evaluate(() => {
    const view = window.raevalPage.view;
    view.dispatch({selection: {anchor: view.state.doc.line(2).to}});
  });
  await page.keyboard.type(', edited by hand');
  const edited = employees.replace('by name and department', 'by name and department, edited by hand');
  await page.waitForFunction(() => localStorage.getItem('raeval:text:example:employees.txt') !== null);
  await page.reload();
  await settled(page);
  expect(await editorText(page)).toBe(edited);
  expect(await page.locator('#examples').inputValue()).toBe('employees.txt');
  await andSettled(page, () => page.locator('#examples').selectOption('select.txt'));
  await expect(page.locator('#notice')).toContainText('Your edits of employees.txt are kept');
  await andSettled(page, () => page.locator('#undo-open').click());
  expect(await editorText(page)).toBe(edited);
  expect(await page.locator('#examples').inputValue()).toBe('employees.txt');
  await page.locator('#reset').click();
  expect(await editorText(page)).toBe(employees);
  await page.keyboard.press('Control+z');
  expect(await editorText(page)).toBe(edited);
});

const bomFile = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]),
  Buffer.from('SELECT(T, GT(c, 1))\r\nBOM, CR and NUL\nT(a int, s char(3))\n1, \'x\0y\'\n2, \'b\'\r\n')]);

test('a file with a byte-order mark: the error\'s place and the spans count after the mark', async ({page}) => {
  await openPage(page);
  await upload(page, 'bom.txt', bomFile);
  const native = nativeOutput(bomFile);
  expect(native.toString('latin1').endsWith('ERROR: Construct error: scheme mismatch\n')).toBe(true);
  expect(await page.locator('#output').textContent()).toBe(await shownText(page, native));
  // SELECT( is 7 bytes, T 8, the comma 9, the blank 10, GT 11 and 12, ( 13: c is column 14.
  await expect(page.locator('#place')).toHaveText('Reading stopped at column 14 of the query.');
  await expect(page.locator('#editor .error-place')).toHaveText('c');
  const spans = await page.locator('#tree .node').evaluateAll((all) => all.map((n) => n.dataset.span));
  expect(spans).toContain('8-8');
  await page.locator('#tree .node').filter({hasText: 'T'}).last().hover();
  await expect(page.locator('#editor .span-mark')).toHaveText('T');
  await expect(page.locator('#explanation')).toContainText('T has no attribute c; its attributes are a, s.');
});

test('a link carries the whole file: opened again, the same bytes, and the edits kept offered by Back', async ({page, context}) => {
  await openPage(page);
  await upload(page, 'bom.txt', bomFile);
  await page.locator('#copy-link').click();
  await page.waitForFunction(() => document.querySelector('#link').value.includes('#f='));
  const link = await page.locator('#link').inputValue();
  const linked = await context.newPage();
  await openPage(linked, link);
  const [input] = await Promise.all([linked.waitForEvent('download'), linked.locator('#download-input').click()]);
  expect(readFileSync(await input.path()).equals(bomFile)).toBe(true);
  const [out] = await Promise.all([linked.waitForEvent('download'), linked.locator('#download').click()]);
  expect(readFileSync(await out.path()).equals(nativeOutput(bomFile))).toBe(true);
  await linked.locator('#editor').focus();
  await linked.evaluate(() => {
    const view = window.raevalPage.view;
    view.dispatch({selection: {anchor: view.state.doc.line(2).to}});
  });
  await linked.keyboard.type(' edited');
  const edits = await editorText(linked);
  await linked.waitForFunction((text) => Object.keys(localStorage).some((key) =>
    key.startsWith('raeval:text:link:') && localStorage.getItem(key) === text), edits);
  await linked.close();
  const again = await context.newPage();
  await openPage(again, link);
  expect(await editorText(again)).toBe(await shownText(again, bomFile));
  await expect(again.locator('#notice')).toContainText('exactly as the link holds it');
  await andSettled(again, () => again.locator('#back-to-edits').click());
  expect(await editorText(again)).toBe(edits);
});

test('a file too big for a link is refused, with its download offered; the field never shows an earlier link', async ({page}) => {
  await openPage(page);
  await page.evaluate(() => {
    const real = Response.prototype.arrayBuffer;
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    Response.prototype.arrayBuffer = function arrayBuffer() { return held.then(() => real.call(this)); };
    window.releaseLink = () => {
      Response.prototype.arrayBuffer = real;
      release();
    };
  });
  await page.locator('#copy-link').click();
  expect(await page.locator('#link').inputValue()).toBe('');
  await page.evaluate(() => window.releaseLink());
  await page.waitForFunction(() => document.querySelector('#link').value.includes('#f='));
  const big = Buffer.from('PROJECT(R, n)\nbig\nR(n int)\n' +
    Array.from({length: 20000}, (_, i) => String((i * 7919) % 100003)).join('\n') + '\n');
  await upload(page, 'big.txt', big);
  await page.locator('#copy-link').click();
  await expect(page.locator('#notice')).toContainText('longer than');
  expect(await page.locator('#link').isHidden()).toBe(true);
  const [instead] = await Promise.all([page.waitForEvent('download'), page.locator('#download-instead').click()]);
  expect(readFileSync(await instead.path()).equals(big)).toBe(true);
});

test('each message is explained, with a link to its advice in help.html', async ({page}) => {
  await openPage(page);
  const help = readFileSync(join(webDir, 'help.html'), 'utf8');
  const tables = employees.split('\n').slice(1).join('\n');
  const deep = (n) => 'PROJECT('.repeat(n) + 'Emp' + ', id)'.repeat(n);
  const withTables = (query) => query + '\n' + tables;
  const explained = [
    ['Table name error', 'x\nx\nEmp: id int\n'],
    ['Table scheme error', 'x\nx\nEmp(id int, name char (20))\n'],
    ['Input> Not int or string', 'x\nx\nEmp(id int, name char(5))\n2, Bob\n'],
    ['Input> End of string', 'x\nx\nEmp(id int, name char(5))\n2, \'Bob\n'],
    ['Input> Integer out of range', 'x\nx\nEmp(id int)\n3000000000\n'],
    ['Table not found', withTables('PROJECT(Emp2, name)'), 'Emp2 is not a table of this file; the tables are Emp, Dept.'],
    [': Wrong parameter', withTables('JOIN(Emp, Dept)'), 'JOIN is not an operator'],
    ['Query nested too deeply', withTables(deep(1001))],
    ['Construct error: end of string reached', withTables('SELECT(Emp, EQ(age))')],
    ['Construct error: end of string reached 2', withTables('SELECT(Emp, EQ(\')\', age))')],
    ['Construct error: end of string reached 3', withTables('SELECT(Emp)')],
    ['Construct error: end of string reached 4', withTables('SELECT(Emp, EQ)')],
    ['Construct error: scheme mismatch', withTables('SELECT(Emp, GT(agee, 30))'),
      'Emp has no attribute agee; its attributes are id, name, age, dept.'],
    ['Construct error: invalid token', withTables('SELECT(Emp, XOR(GT(age, 30), EQ(dept, \'IT\')))'), 'XOR is not'],
    ['Construct error: integer out of range', withTables('SELECT(Emp, GT(age, 3000000000))')],
    ['Construct error: nested too deeply', withTables('SELECT(Emp, ' + 'NOT('.repeat(1001) + 'EQ(age, 1)' + ')'.repeat(1001) + ')')],
    ['Scheme Mismatch_1 at union', withTables('UNION(Emp, Dept)'), 'The first is'],
    ['Scheme Mismatch_2 at union', withTables('UNION(PROJECT(Emp, dept), Dept)')],
    ['Scheme Mismatch_1 at minus', withTables('MINUS(Dept, PROJECT(Emp, name))')],
    ['Scheme Mismatch_2 at minus', withTables('MINUS(Dept, PROJECT(Emp, dept))')],
    ['End of string reached', withTables('PROJECT(Emp, name')],
    ['End of string reached 1', withTables('RENAME(Emp, Staff')],
    ['End of string reached 2', withTables('RENAME(Emp, Staff(a, b')],
    ['End of string reached 3', withTables('SELECT(Emp, EQ(name, \'Ann\')')],
    ['Scheme Mismatch at project', withTables('PROJECT(Emp, Name)'), 'Emp has no attribute Name'],
    ['Scheme Mismatch at rename', withTables('RENAME(Dept, D(code))'), 'Dept has 2 (code, floor)'],
    ['Row too short at project', 'PROJECT(S, name)\nx\nS(id int, name char(5))\n1, \'Ann\'\n2\n'],
    ['Row too short at select', 'SELECT(S, EQ(name, \'Ann\'))\nx\nS(id int, name char(5))\n1, \'Ann\'\n2\n'],
    // The name at fault is the one the engine read: in a PROJECT, the
    // first of its names that is no attribute, or the empty one.
    ['Scheme Mismatch at project', withTables('PROJECT(Emp, name, Dept, id)'), 'Emp has no attribute Dept;'],
    ['Scheme Mismatch at project', withTables('PROJECT(Emp, name,,dept)'),
      'A name is empty where an attribute of Emp should come; its attributes are id, name, age, dept.'],
  ];
  const wrong = [];
  for (const [message, input, words] of explained) {
    const native = nativeOutput(Buffer.from(input)).toString('latin1');
    const raised = native.slice(native.lastIndexOf('\n', native.length - 2) + 1, -1);
    await upload(page, 'explained.txt', input);
    // The browser's stack, not the engine, may set the limit here.
    if (await page.locator('#output').getAttribute('data-state') === 'too-deep') continue;
    const paragraph = page.locator('#explanation p.explained');
    const said = await paragraph.count() ? await paragraph.textContent() : '';
    const key = await paragraph.count() ? await paragraph.getAttribute('data-message') : '';
    const anchor = await paragraph.count() ? (await paragraph.locator('a').getAttribute('href')).split('#')[1] : '';
    const advised = new RegExp(`<section id="${anchor}">\\n(?:(?!</section>)[^])*<p class="advice"><strong>What to do:</strong> \\S`);
    if (!(raised.endsWith(message) && key === message && advised.test(help) && (!words || said.includes(words)) &&
      await page.locator('#output .error-line').textContent() === raised)) {
      wrong.push(`${message}: raised "${raised}", explained as ${key}: ${said} (#${anchor})`);
    }
  }
  expect(wrong).toEqual([]);
  // Two messages are not raised above: memory running out has a test of
  // its own, and the page never reads a file part way and then fails.
  const notRaisedHere = ['m-out-of-memory', 'm-cannot-read-input-file'];
  const entries = help.match(/<section id="m-[^"]*">/g) ?? [];
  const advice = help.match(/<p class="advice"><strong>What to do:<\/strong> \S/g) ?? [];
  for (const id of notRaisedHere) expect(entries).toContain(`<section id="${id}">`);
  expect(entries.length).toBe(new Set(explained.map(([message]) => message)).size + notRaisedHere.length);
  expect(advice.length).toBe(entries.length);
});

test('help.html reads as a document at a desktop\'s width and at a phone\'s', async ({page}) => {
  await page.goto(pathToFileURL(join(webDir, 'help.html')).href);
  for (const width of [1280, 390]) {
    await page.setViewportSize({width, height: 800});
    const layout = await page.evaluate(() => {
      const main = document.querySelector('main').getBoundingClientRect();
      const sections = [...document.querySelectorAll('main section')].map((s) => s.getBoundingClientRect());
      return {width: main.width, stacked: sections.every((s, i) => i === 0 || s.top >= sections[i - 1].bottom),
        tallest: Math.max(...sections.map((s) => s.height)), sideways: document.documentElement.scrollWidth > innerWidth};
    });
    expect(layout.stacked).toBe(true);
    expect(layout.sideways).toBe(false);
    expect(layout.tallest).toBeLessThan(800);
    await shot(page, `9-help-${width}`);
  }
  await expectAccessible(page);
});

test('at a phone\'s width, an error explained and a counterexample open keep the page from scrolling sideways', async ({page}) => {
  await page.setViewportSize({width: 390, height: 844});
  await openPage(page);
  await runQuery(page, withQuery('SELECT(Emp, GT(agee, 30))'));
  expect(await scrollsSideways(page)).toBe(false);
  await shot(page, '10-phone-error-explained', true);
  await openExercise(page, 'bundled:employees\nover-thirty');
  await setQuery(page, 'PROJECT(Emp, name, dept)');
  expect(await verdictOf(page)).toBe('wrong-result');
  await expect(page.locator('#verdict .open-counterexample')).toBeVisible();
  expect(await scrollsSideways(page)).toBe(false);
  // Opened, it names itself in the example menu with a long label.
  await andSettled(page, () => page.locator('#verdict .open-counterexample').click());
  await expect(page.locator('#examples option:checked')).toHaveText('counterexample-tutorial.txt (the smallest tables)');
  expect(await scrollsSideways(page)).toBe(false);
  await shot(page, '10-phone-counterexample', true);
});

test('nothing from a file or a link runs: a crafted file, opened through a link, is text', async ({page, context}) => {
  await openPage(page);
  await upload(page, 'evil.txt', 'PROJECT(Evil, s)\n<script>window.injected = 1</script>\n' +
    'Evil(s char(200))\n\'<img src="http://127.0.0.1:9/x.png" onerror="window.injected = 2">\'\n' +
    '\'<script>window.injected = 3</script>\'\n');
  await page.locator('#copy-link').click();
  await page.waitForFunction(() => document.querySelector('#link').value.includes('#f='));
  const evil = await context.newPage();
  await openPage(evil, await page.locator('#link').inputValue());
  await evil.locator('#tree .node').first().click();
  expect(await evil.evaluate(() => window.injected)).toBe(undefined);
  expect(await evil.locator('#output img, #tree img, #editor img, #output script').count()).toBe(0);
  await expect(evil.locator('#output')).toContainText('<img src=');
  // The content security policy: nothing from outside the folder, even when asked for.
  expect(await evil.evaluate(() => fetch('http://127.0.0.1:9/').then(() => 'fetched', () => 'refused'))).toBe('refused');
});

test('an exercise opens with an empty query line that prompts rather than fails', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nover-thirty');
  await expect(page.locator('#exercise-text')).toContainText('over thirty');
  const file = await editorText(page);
  expect(file.startsWith('\nExercise over-thirty')).toBe(true);
  expect(file).toContain('Emp(id int, name char(20), age int, dept char(8))\n1, \'Ann\'');
  await expect(page.locator('#place')).toHaveText('Line 1 is empty: write the query there, then press Run to see its result, or Check to check it.');
  expect(await page.locator('#output').textContent()).toBe('');
  expect(await page.locator('#tree .node').count()).toBe(0);
  expect(await page.locator('#place').getAttribute('class')).toBe('place');
  await shots(page, '11-exercise-opened');
  await expectAccessible(page);
});

test('None: free practice closes the exercise: its panel, verdict and Check go, the file stays', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nover-thirty');
  await setQuery(page, 'PROJECT(Emp, name, dept)');
  expect(await verdictOf(page)).toBe('wrong-result');
  const text = await editorText(page);
  await page.locator('#exercise').selectOption('');
  await expect(page.locator('#exercise-panel')).toBeHidden();
  expect(await editorText(page)).toBe(text);
  // Copy link makes a link without the exercise.
  await page.locator('#copy-link').click();
  await page.waitForFunction(() => document.querySelector('#link').value.includes('#f='));
  expect(await page.locator('#link').inputValue()).not.toContain('&x=');
  await shot(page, '12-free-practice');
});

test('an exercise checked wrong: the rows missing, or as many rows that differ, said plainly', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nover-thirty');
  await setQuery(page, 'PROJECT(SELECT(Emp, GT(age, 40)), name, dept)');
  expect(await verdictOf(page)).toBe('wrong-result');
  const missing = await page.locator('#verdict').textContent();
  expect(missing).toContain('Instance tutorial: Wrong result. Your query gives 1 row, the expected result 3 rows. ' +
    'Missing from your result: \'Ann\',\'Sales\'\n\'Dan\',\'Sales\'');
  expect(missing).not.toContain('In excess');
  // Under 35 rather than over 30: three rows, as the reference has, but not the same.
  await setQuery(page, 'PROJECT(SELECT(Emp, LT(age, 35)), name, dept)');
  expect(await verdictOf(page)).toBe('wrong-result');
  const differ = await page.locator('#verdict').textContent();
  expect(differ).toContain('Your query gives 3 rows, as many as the expected result, but the rows differ.');
  expect(await page.locator('#verdict .hidden-only').count()).toBe(0);
  await shot(page, '13-same-count-rows-differ', true);
  // Over 29 rather than 30: right on the tutorial's tables, where no one is
  // 30, wrong on the hidden payroll, where Eli is.
  await setQuery(page, 'PROJECT(SELECT(Emp, GT(age, 29)), name, dept)');
  expect(await verdictOf(page)).toBe('wrong-result');
  await expect(page.locator('#verdict')).toContainText('Instance tutorial: Right.');
  await expect(page.locator('#verdict .hidden-only')).toContainText('Your query is right on the sheet\'s tables you can see ' +
    '(those the exercise opened with, whatever your edits), and wrong on a hidden instance');
  await shot(page, '13-hidden-only', true);
  // The deciding checker's smallest tables, made of the visible values: one
  // employee of 30, whom the answer keeps and the reference does not.
  await andSettled(page, () => page.locator('#verdict .hidden-only .open-counterexample').click());
  const decided = await editorText(page);
  expect(decided.startsWith('PROJECT(SELECT(Emp, GT(age, 29)), name, dept)\n')).toBe(true);
  expect(decided).toMatch(/\n[0-9]+, '[A-Za-z]+', 30, '[A-Za-z]+'\n/);
  expect(await page.locator('#output').textContent()).toBe(nativeOutput(decided).toString());
  await shot(page, '13-hidden-only-decided', true);
});

test('by keyboard alone: Check, the counterexample in the sheet\'s own rows, Back, Copy link, Reset, Open a file', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nover-thirty');
  const exerciseFile = await editorText(page);
  await setQuery(page, 'PROJECT(Emp, name, dept)');
  expect(await tabTo(page, '#check')).toBe(true);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !['checking', undefined].includes(document.querySelector('#verdict').dataset.verdict));
  expect(await page.locator('#verdict').getAttribute('data-verdict')).toBe('wrong-result');
  expect(await page.evaluate(() => document.activeElement?.id)).toBe('check');
  const verdict = await page.locator('#verdict').textContent();
  expect(verdict).toContain('In excess in your result: \'Bob\',\'IT\'');
  expect(verdict).not.toContain('Missing from');
  await expectAccessible(page);
  expect(await tabTo(page, '#verdict .open-counterexample')).toBe(true);
  await andSettled(page, () => page.keyboard.press('Space'));
  const counter = await editorText(page);
  // Bob's row alone, written as the sheet writes it.
  expect(counter.startsWith('PROJECT(Emp, name, dept)\n')).toBe(true);
  expect(counter).toContain('\n2, \'Bob\', 28, \'IT\'\n');
  expect(counter).not.toContain('\'Ann\'');
  expect((await page.locator('#output').textContent()).endsWith('Emp(name char(20), dept char(8))\n\'Bob\',\'IT\'\n\n')).toBe(true);
  await expect(page.locator('#tree .node')).toHaveCount(2);
  await shots(page, '14-counterexample');
  expect(await tabTo(page, '#undo-open', true)).toBe(true);
  await andSettled(page, () => page.keyboard.press('Enter'));
  expect(await editorText(page)).toBe(exerciseFile.replace(/^[^\n]*/, 'PROJECT(Emp, name, dept)'));
  expect(await tabTo(page, '#copy-link', true)).toBe(true);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => document.querySelector('#link').value.includes('&x='));
  expect(await tabTo(page, '#reset', true)).toBe(true);
  await page.keyboard.press('Enter');
  expect(await editorText(page)).toBe(exerciseFile);
  await page.keyboard.press('Control+z');
  expect((await editorText(page)).startsWith('PROJECT(Emp, name, dept)\n')).toBe(true);
  expect(await tabTo(page, '#upload', true)).toBe(true);
  // Space on the file input presses it, which is what opens the file dialog.
  await page.evaluate(() => {
    window.uploadPressed = new Promise((resolve) => document.querySelector('#upload').addEventListener('click', (event) => {
      event.preventDefault();
      resolve(true);
    }, {once: true}));
  });
  await page.keyboard.press('Space');
  expect(await page.evaluate(() => window.uploadPressed)).toBe(true);
});

test('Back brings an exercise back whole; a check that fails says so; progress is kept', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nover-thirty');
  await setQuery(page, 'PROJECT(Emp, name, dept)');
  await openExercise(page, 'bundled:employees\nfloors');
  await expect(page.locator('#exercise-title')).toHaveText(/: floors$/);
  await andSettled(page, () => page.locator('#undo-open').click());
  expect(await page.locator('#exercise').inputValue()).toBe('bundled:employees\nover-thirty');
  await expect(page.locator('#exercise-title')).toHaveText(/: over-thirty$/);
  expect((await editorText(page)).startsWith('PROJECT(Emp, name, dept)\n')).toBe(true);
  await setQuery(page, employeesQuery);
  expect(await verdictOf(page)).toBe('right');
  await expect(page.locator('#verdict .right-kind')).toHaveText(
    'right, proved: no database the sheet allows, however large, tells it from the reference.');
  await settled(page);
  expect((await page.locator('#output').textContent()).endsWith('Emp(name char(20), dept char(8))\n\'Ann\',\'Sales\'\n' +
    '\'Carla\',\'IT\'\n\'Dan\',\'Sales\'\n\n')).toBe(true);
  await shots(page, '15-exercise-right');
  await expectAccessible(page);
  // A query nested as deep as the engine allows is checked in the page as
  // the command line checks it: its error is the answer's, not the check's.
  const dir = mkdtempSync(join(work, 'nesting-'));
  execFileSync(process.env.RAEVAL_E2E_RUNNER, ['--extract', dir, join(sourceDir, 'tests/e2e/nesting.test')]);
  await setQuery(page, readFileSync(join(dir, 'nesting-14'), 'latin1').split('\n')[0].replaceAll('Deep', 'Emp'));
  expect(await verdictOf(page)).toBe('error');
  await expect(page.locator('#verdict')).not.toHaveText(/could not be made/);
  await setQuery(page, employeesQuery);
  expect(await verdictOf(page)).toBe('right');
  await page.reload();
  await settled(page);
  await page.waitForFunction(() => document.querySelectorAll('#exercise option').length > 1);
  const marked = await page.locator('#exercise option').allTextContents();
  expect(marked).toContain('✓ over-thirty');
  expect(marked).toContain('floors');
});

test('a right answer says which kind of right: proved, or on every database up to the rows tried', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nover-thirty');
  await setQuery(page, employeesQuery);
  expect(await verdictOf(page)).toBe('right');
  await expect(page.locator('#verdict .right-kind')).toHaveAttribute('data-kind', 'proved');
  await shots(page, 'kind-proved');
  // A MINUS is tried on every database up to the checker's size, no further.
  await openExercise(page, 'bundled:employees\nnot-it');
  await setQuery(page, 'MINUS(PROJECT(Emp, id, name), PROJECT(SELECT(Emp, EQ(dept, \'IT\')), id, name))');
  expect(await verdictOf(page)).toBe('right');
  await expect(page.locator('#verdict .right-kind')).toHaveText('right up to 5 rows: no database of up to 5 ' +
    'rows in all tells it from the reference; larger ones were not tried.');
  await shots(page, 'kind-up-to');
  await expectAccessible(page);
  // A wrong answer says no kind of right.
  await setQuery(page, 'MINUS(PROJECT(Emp, id, name), PROJECT(SELECT(Emp, EQ(dept, \'Sales\')), id, name))');
  expect(await verdictOf(page)).toBe('wrong-result');
  expect(await page.locator('#verdict .right-kind').count()).toBe(0);
});

test('a link copied with an exercise open opens the exercise with the file', async ({page, context}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nover-thirty');
  await setQuery(page, employeesQuery);
  await page.locator('#copy-link').click();
  await page.waitForFunction(() => document.querySelector('#link').value.includes('&x='));
  const opened = await context.newPage();
  await openPage(opened, await page.locator('#link').inputValue());
  await opened.waitForFunction(() => document.querySelector('#exercise').value === 'bundled:employees\nover-thirty');
  await expect(opened.locator('#exercise-panel')).toBeVisible();
  expect((await editorText(opened)).startsWith(employeesQuery + '\n')).toBe(true);
});

test('a crafted sheet is shown as text, opened and through a link, and fetches nothing', async ({page, context}) => {
  await openPage(page);
  const evilSheet = Buffer.from('=== sheet <img src="http://127.0.0.1:9/t.png" onerror="window.injected = 5">\n' +
    '--- text\n<script>window.injected = 6</script>\n\n=== instance one visible\n' +
    'T(s char(80))\n\'<img src=x onerror="window.injected = 7">\'\n\n' +
    '=== exercise all\n--- text\n<b onmouseover="window.injected = 8">bold</b><script>window.injected = 9</script>\n' +
    '--- reference T\n');
  await andSettled(page, () => page.locator('#upload-sheet').setInputFiles({name: 'evil.sheet', mimeType: 'text/plain', buffer: evilSheet}));
  await expect(page.locator('#exercise-text')).toContainText('<script>');
  await page.locator('#exercise-title').hover();
  await page.locator('#exercise-text').hover();
  expect(await page.evaluate(() => window.injected)).toBe(undefined);
  expect(await page.locator('#exercise-panel img, #exercise-panel b, #exercise-panel script, #output img').count()).toBe(0);
  await expect(page.locator('#exercise-title')).toContainText('<img src=');
  await setQuery(page, 'T');
  await page.locator('#copy-link').click();
  await page.waitForFunction(() => document.querySelector('#link').value.includes('&s='));
  const linked = await context.newPage();
  await openPage(linked, await page.locator('#link').inputValue());
  await linked.waitForFunction(() => document.querySelector('#exercise').value === 'file:evil.sheet\nall');
  expect((await editorText(linked)).startsWith('T\n')).toBe(true);
  expect(await verdictOf(linked)).toBe('right');
  expect(await linked.evaluate(() => window.injected)).toBe(undefined);
  expect(await linked.locator('#exercise-panel img, #exercise-panel b, #exercise-panel script').count()).toBe(0);
});

test('a teacher\'s sheet saved in Latin-1 keeps its bytes: in the exercise\'s file and in its counterexample', async ({page}) => {
  await openPage(page);
  const sheet = Buffer.from('=== sheet Latin-1\n\n=== instance one visible\nT(n int, s char(10))\n' +
    '1, \'caf\xe9\'\n2, \'tea\'\n\n=== exercise cafe\n--- text\nThe rows of T.\n--- reference T\n', 'latin1');
  await andSettled(page, () => page.locator('#upload-sheet').setInputFiles({name: 'latin1.sheet', mimeType: 'text/plain', buffer: sheet}));
  const inputBytes = async () => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#download-input').click()]);
    return readFileSync(await download.path());
  };
  const opened = await inputBytes();
  expect(opened.includes(Buffer.from('1, \'caf\xe9\'\n', 'latin1'))).toBe(true);
  expect(opened.includes(Buffer.from('\xc3\xa9', 'latin1'))).toBe(false);
  await setQuery(page, 'SELECT(T, EQ(n, 2))');
  expect(await verdictOf(page)).toBe('wrong-result');
  await andSettled(page, () => page.locator('#verdict .open-counterexample').click());
  const counter = await inputBytes();
  expect(counter.includes(Buffer.from('1, \'caf\xe9\'\n', 'latin1'))).toBe(true);
  expect(counter.includes(Buffer.from('\xc3\xa9', 'latin1'))).toBe(false);
  expect(await page.locator('#output').textContent()).toBe(await shownText(page, nativeOutput(counter)));
  await shots(page, '16-latin1-counterexample');
});

test('served over HTTP, the page keeps itself: with the network off it opens and runs', async ({page, context}) => {
  const server = await serve(webDir);
  hosted.origin = server.url;
  try {
    await page.goto(server.url + 'index.html');
    await settled(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await settled(page);
    const manifest = await page.evaluate(() => fetch('manifest.webmanifest').then((r) => r.json()));
    expect(manifest.start_url).toBe('index.html');
    await context.setOffline(true);
    await page.reload();
    await settled(page);
    expect(await page.locator('#output').textContent()).toBe(employeesOutput);
    await andSettled(page, () => page.locator('#examples').selectOption('select.txt'));
    expect(await page.locator('#output').textContent()).toBe(source('examples/select.expected'));
  } finally {
    await context.setOffline(false);
    server.close();
  }
});

test('served over HTTP, a first visit loads no checker: an exercise opened loads it, and it is kept offline', async ({page, context}) => {
  const server = await serve(webDir);
  hosted.origin = server.url;
  const asked = [];
  page.on('request', (request) => asked.push(new URL(request.url()).pathname));
  // The files the service worker keeps.
  const kept = () => page.evaluate(async () => {
    const names = [];
    for (const key of await caches.keys()) {
      for (const request of await (await caches.open(key)).keys()) names.push(new URL(request.url).pathname);
    }
    return names;
  });
  try {
    await openPage(page, server.url + 'index.html');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await page.waitForFunction(() => document.querySelectorAll('#exercise option').length > 1);
    expect(asked).not.toContain('/checker.js');
    expect(await kept()).toContain('/engine.js');
    expect(await kept()).not.toContain('/checker.js');
    await openExercise(page, 'bundled:employees\nover-thirty');
    await page.waitForFunction(() => typeof window.raevalCheckerWorker === 'function');
    expect(asked).toContain('/checker.js');
    await setQuery(page, 'PROJECT(SELECT(Emp, GT(age, 30)), name, dept)');
    expect(await verdictOf(page)).toBe('right');
    expect(await kept()).toContain('/checker.js');
    // With the network off, a new visit checks too.
    await context.setOffline(true);
    await page.reload();
    await settled(page);
    await expect(page.locator('#exercise-title')).toContainText('over-thirty');
    await setQuery(page, 'PROJECT(Emp, name, dept)');
    expect(await verdictOf(page)).toBe('wrong-result');
  } finally {
    await context.setOffline(false);
    server.close();
  }
});

test('a file of 100,000 rows gives the command line\'s output file, and its edit survives a reload', async ({page}) => {
  await openPage(page);
  const rows = Array.from({length: 100000}, (_, i) => `${i + 1}, 'Name${(i + 1) % 9991}', ${20 + (i % 45)}, 'IT'`);
  const large = Buffer.from('SELECT(Emp, GT(age, 40))\n100,000 rows\nEmp(id int, name char(20), age int, dept char(8))\n' +
    rows.join('\n') + '\n');
  await upload(page, 'large.txt', large);
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#download').click()]);
  expect(readFileSync(await download.path()).equals(nativeOutput(large))).toBe(true);
  await page.locator('#tree .node').last().click();
  await expect(page.locator('#place')).toHaveText(/^The table of Emp: its first [0-9,]+ rows of 100,000\.$/);
  // A long text's edit is kept when the page is left, not at each pause.
  await upload(page, 'long.txt', 'SELECT(Emp, GT(age, 40))\nEmp(id int, name char(20), age int, dept char(8))\n' +
    rows.slice(0, 15000).join('\n') + '\n');
  await page.locator('#editor').focus();
  await page.evaluate(() => {
    const view = window.raevalPage.view;
    view.dispatch({selection: {anchor: view.state.doc.length}, scrollIntoView: true});
  });
  await page.keyboard.type(' 12');
  const edited = await editorText(page);
  expect(edited.length).toBeGreaterThan(300000);
  expect(edited.endsWith('\n 12')).toBe(true);
  await page.reload();
  await settled(page);
  expect(await editorText(page)).toBe(edited);
});

// The state at a desktop's width and at a phone's: check(width) asserts it
// at each, its screenshots are taken, and axe-core finds no violation.
async function atBothWidths(page, name, check) {
  for (const [width, height] of [[1280, 800], [390, 844]]) {
    await page.setViewportSize({width, height});
    await check(width);
    await shot(page, `${name}-${width}`);
    await expectAccessible(page);
  }
  await page.setViewportSize({width: 1280, height: 800});
}

// Whether the element's box is within the window.
const inWindow = (page, selector) => page.evaluate((s) => {
  const box = document.querySelector(s).getBoundingClientRect();
  return box.height > 0 && box.top >= 0 && box.bottom <= innerHeight;
}, selector);

const neverRed = 'PROJECT(SELECT(PRODUCT(Reserves, RENAME(Boats, B(b, bname, color))), ' +
  'AND(EQ(bid, b), NOT(EQ(color, \'red\')))), sid)';

test('a wrong result is told by its rows and smallest tables, whatever its tables are named; the sheet\'s text is shown', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:sailors\nnever-red');
  // The sheet's introduction, its lines flowed into paragraphs, above the exercise's text.
  await expect(page.locator('#sheet-text')).toContainText('rename them before a product');
  expect(await page.locator('#sheet-text').textContent()).not.toContain('\n');
  await expect(page.locator('#exercise-text')).toHaveText('The ids of the sailors who never reserved a red boat.');
  // Named in the Exercise menu alone.
  await expect(page.locator('#examples option:checked')).toHaveText('None: an exercise is open');
  // The editor has the focus on the empty query line, and the prompt is in view.
  expect(await page.evaluate(() => document.activeElement?.closest('#editor-host') !== null)).toBe(true);
  expect(await page.evaluate(() => window.raevalPage.view.state.selection.main.head)).toBe(0);
  expect(await inWindow(page, '#place')).toBe(true);
  await expect(page.locator('#place')).toHaveText(/^Line 1 is empty/);
  await atBothWidths(page, '17-exercise-chosen', async () => {
    await expect(page.locator('#sheet-text')).toBeVisible();
  });
  // Sailors' sid against Reserves' sid: the same columns, other rows.
  await setQuery(page, neverRed);
  expect(await verdictOf(page)).toBe('wrong-result');
  const verdict = await page.locator('#verdict').textContent();
  expect(verdict).not.toContain('Your columns');
  expect(verdict).toContain('Missing from your result:');
  expect(verdict).toContain('In excess in your result:');
  await atBothWidths(page, '17-wrong-result-renamed', async () => {
    await page.locator('#check').scrollIntoViewIfNeeded();
    await expect(page.locator('#verdict li').first().locator('.open-counterexample')).toBeVisible();
    expect(await inWindow(page, '#verdict .verdict-head')).toBe(true);
  });
  // Opened, the smallest tables and their run are brought into view.
  await page.setViewportSize({width: 390, height: 844});
  await andSettled(page, () => page.locator('#verdict li').first().locator('.open-counterexample').click());
  expect((await editorText(page)).startsWith(neverRed + '\n')).toBe(true);
  expect(await inWindow(page, '#output-label')).toBe(true);
  expect(await inWindow(page, '#place')).toBe(true);
  await shot(page, '17-counterexample-in-view-390');
  await page.setViewportSize({width: 1280, height: 800});
  // A wrong schema is told by its columns.
  await andSettled(page, () => page.locator('#undo-open').click());
  await setQuery(page, 'PROJECT(Sailors, sname)');
  expect(await verdictOf(page)).toBe('wrong-schema');
  await expect(page.locator('#verdict li').first()).toContainText('Your columns: Sailors(sname char(20)); expected: Sailors(sid int).');
  // Closed, an exercise takes the notice of its opening with it.
  await openExercise(page, 'bundled:sailors\nred-boats');
  await expect(page.locator('#notice')).toContainText('Opened the exercise red-boats.');
  await page.locator('#exercise').selectOption('');
  await expect(page.locator('#notice')).toBeHidden();
});

test('a folded step hides its rows, and the arrow keys move over the rows shown', async ({page}) => {
  await openPage(page);
  const rows = page.locator('#tree .node');
  await rows.first().locator('.fold').click();
  await expect(rows.first()).toHaveAttribute('aria-expanded', 'false');
  await expect(rows.nth(1)).toBeHidden();
  await expect(rows.nth(2)).toBeHidden();
  await atBothWidths(page, '18-tree-folded', async () => {
    await expect(page.locator('#tree .node:visible')).toHaveCount(1);
  });
  // Down from the folded PROJECT: no row shown below it.
  await rows.first().focus();
  await page.keyboard.press('ArrowDown');
  expect(await page.evaluate(() => document.activeElement?.dataset.span)).toBe(await rows.first().getAttribute('data-span'));
  await page.keyboard.press('ArrowRight');
  await expect(page.locator('#tree .node:visible')).toHaveCount(3);
  // Folding SELECT hides Emp alone; Down from PROJECT then stops at SELECT.
  await rows.nth(1).focus();
  await page.keyboard.press('ArrowLeft');
  await expect(rows.nth(2)).toBeHidden();
  await rows.first().focus();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  expect(await page.evaluate(() => document.activeElement?.dataset.span)).toBe(await rows.nth(1).getAttribute('data-span'));
});

test('Check with line 1 empty says so and keeps nothing; an error is explained beside its verdict', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nover-thirty');
  expect(await verdictOf(page)).toBe('missing');
  await expect(page.locator('#verdict')).toHaveText('No answer: line 1 is empty. Write your query there, then press Check.');
  await expect(page.locator('#exercise option:checked')).toHaveText('over-thirty');
  expect(await page.evaluate(() => Object.keys(localStorage).filter((k) => localStorage.getItem(k).includes('missing')))).toEqual([]);
  await atBothWidths(page, '19-check-empty', async () => {
    await page.locator('#check').scrollIntoViewIfNeeded();
    expect(await inWindow(page, '#verdict')).toBe(true);
  });
  await setQuery(page, 'PROJECT(Emp, agee)');
  expect(await verdictOf(page)).toBe('error');
  const why = page.locator('#verdict li').first().locator('.verdict-explained p.explained');
  await expect(why).toContainText('has no attribute');
  await expect(why).toContainText('agee');
  await atBothWidths(page, '19-check-error-explained', async () => {
    await page.locator('#check').scrollIntoViewIfNeeded();
    expect(await inWindow(page, '#verdict .verdict-explained')).toBe(true);
  });
});

test('the output wraps in its pane: no sideways scroll at either width', async ({page}) => {
  await openPage(page);
  await runQuery(page, withQuery('PRODUCT(Emp, RENAME(Emp, E2(id2, name2, age2, dept2)))'));
  await atBothWidths(page, '20-output-wraps', async () => {
    expect(await page.evaluate(() => {
      const output = document.querySelector('#output');
      return output.scrollWidth <= output.clientWidth;
    })).toBe(true);
    expect(await scrollsSideways(page)).toBe(false);
  });
});

test('the error line at the end of a long output is in view, its pane reaching the end', async ({page}) => {
  await openPage(page);
  const rows = Array.from({length: 100000}, (_, i) => `${i + 1}, 'Name${i + 1}', ${20 + (i % 45)}, 'IT'`);
  const large = Buffer.from('SELECT(Emp, GT(agee, 40))\n100,000 rows\nEmp(id int, name char(20), age int, dept char(8))\n' +
    rows.join('\n') + '\n');
  await upload(page, 'large-error.txt', large);
  await atBothWidths(page, '21-long-output-error', async () => {
    await andSettled(page, () => page.locator('#run').click());
    await expect(page.locator('#output .error-line')).toHaveText('ERROR: Construct error: scheme mismatch');
    const [line, pane] = await page.evaluate(() => [document.querySelector('#output .error-line').getBoundingClientRect().toJSON(),
      document.querySelector('#output').getBoundingClientRect().toJSON()]);
    expect(line.top).toBeGreaterThanOrEqual(pane.top);
    expect(line.bottom).toBeLessThanOrEqual(pane.bottom);
    // The pane is at its end: past the error line lies no more than its padding.
    expect(line.bottom).toBeGreaterThan(pane.bottom - 40);
    expect(await page.evaluate(() => {
      const output = document.querySelector('#output');
      return output.scrollHeight - output.scrollTop - output.clientHeight;
    })).toBeLessThanOrEqual(8);
  });
});

test('an exercise opened from a link stays: its tab reloaded, and the page opened again without the link', async ({page, context}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nover-thirty');
  await page.locator('#copy-link').click();
  await page.waitForFunction(() => document.querySelector('#link').value.includes('&x='));
  const link = await page.locator('#link').inputValue();
  await page.close();
  const linked = await context.newPage();
  await openPage(linked, link);
  await linked.waitForFunction(() => document.querySelector('#exercise').value === 'bundled:employees\nover-thirty');
  await setQuery(linked, 'PROJECT(Emp, name, dept)');
  const answer = await editorText(linked);
  await linked.waitForFunction((text) => Object.keys(localStorage).some((key) =>
    key.startsWith('raeval:text:link:') && localStorage.getItem(key) === text), answer);
  // Reloaded, the tab shows the answer, with no notice of anything set aside.
  await linked.reload();
  await settled(linked);
  expect(await editorText(linked)).toBe(answer);
  await expect(linked.locator('#notice')).toBeHidden();
  // Opened without the link, as a bookmark would: the answer and its exercise.
  await openPage(linked, pageUrl);
  await linked.waitForFunction(() => document.querySelector('#exercise').value === 'bundled:employees\nover-thirty');
  expect(await editorText(linked)).toBe(answer);
  await expect(linked.locator('#check')).toBeEnabled();
  await atBothWidths(linked, '22-link-exercise-kept', async () => {
    await expect(linked.locator('#exercise-title')).toHaveText(/: over-thirty$/);
  });
  expect(await verdictOf(linked)).toBe('wrong-result');
});

test('help before an error: the page links its help, and completion in a condition offers its keywords, each said', async ({page}) => {
  await openPage(page);
  const help = page.locator('header a[href="help.html"]');
  await expect(help).toBeVisible();
  const [helpPage] = await Promise.all([page.context().waitForEvent('page'), help.click()]);
  await helpPage.waitForLoadState();
  await expect(helpPage.locator('#conditions')).toContainText('GTE(a, b): holds when a is greater than or equal to b.');
  await expect(helpPage.locator('#operators')).toContainText('SELECT(table, condition): the rows for which the condition holds');
  // No file a reader of the page cannot open is named.
  expect(await helpPage.locator('body').textContent()).not.toMatch(/[\w-]+\.(txt|query)\b/);
  await atBothWidths(helpPage, '23-help-operators', async () => {
    expect(await scrollsSideways(helpPage)).toBe(false);
  });
  await helpPage.close();
  await runQuery(page, withQuery('SELECT(Emp, '));
  await page.locator('#editor').focus();
  await page.evaluate(() => {
    const view = window.raevalPage.view;
    view.dispatch({selection: {anchor: view.state.doc.line(1).to}});
  });
  await page.keyboard.press('Control+Space');
  const options = page.locator('.cm-tooltip-autocomplete li');
  await expect(options.first()).toBeVisible();
  // In a condition: the condition keywords before the tables and the operators.
  const labels = await options.locator('.cm-completionLabel').allTextContents();
  for (const later of ['Emp', 'PROJECT']) expect(labels.indexOf('GTE')).toBeLessThan(labels.indexOf(later));
  await page.keyboard.type('GTE');
  await expect(options.first().locator('.cm-completionLabel')).toHaveText('GTE');
  await expect(page.locator('.cm-completionInfo')).toHaveText('GTE(a, b): a is greater than or equal to b');
  await atBothWidths(page, '23-completion-condition', async () => {
    await expect(page.locator('.cm-completionInfo')).toBeVisible();
  });
  // Outside a condition, the tables come before the keywords.
  await page.keyboard.press('Escape');
  await setQuery(page, 'E');
  await page.evaluate(() => window.raevalPage.view.dispatch({selection: {anchor: 1}}));
  await page.keyboard.press('Control+Space');
  await expect(options.first().locator('.cm-completionLabel')).toHaveText('Emp');
});

test('a right answer up to a size says what that means; a typed letter against a Latin-1 sheet is said to be other bytes', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nnot-it');
  await setQuery(page, 'MINUS(PROJECT(Emp, id, name), PROJECT(SELECT(Emp, EQ(dept, \'IT\')), id, name))');
  expect(await verdictOf(page)).toBe('right');
  // What "up to" means, and what to do with it, in the checker's words.
  await expect(page.locator('#verdict .right-kind')).toHaveText('right up to 5 rows: no database of up to 5 ' +
    'rows in all tells it from the reference; larger ones were not tried.');
  await expect(page.locator('#verdict .right-detail')).toHaveText('it is right as far as it was checked: keep it and ' +
    'go on to the next exercise; the grade your teacher gives stands.');
  await atBothWidths(page, '24-right-up-to', async () => {
    await page.locator('#verdict .right-detail').scrollIntoViewIfNeeded();
    expect(await inWindow(page, '#verdict .right-kind')).toBe(true);
    expect(await inWindow(page, '#verdict .right-detail')).toBe(true);
  });
  // Proved, nothing more is said.
  await openExercise(page, 'bundled:employees\nover-thirty');
  await setQuery(page, employeesQuery);
  expect(await verdictOf(page)).toBe('right');
  await expect(page.locator('#verdict .right-detail')).toHaveCount(0);
  const sheet = Buffer.from('=== sheet Latin-1\n\n=== instance one visible\nT(n int, s char(10))\n' +
    '1, \'Ren\xe9\'\n2, \'Ada\'\n\n=== exercise rene\n--- text\nThe row of Ren\xe9.\n' +
    '--- reference SELECT(T, EQ(n, 1))\n', 'latin1');
  await andSettled(page, () => page.locator('#upload-sheet').setInputFiles({name: 'latin1.sheet', mimeType: 'text/plain', buffer: sheet}));
  await setQuery(page, 'SELECT(T, EQ(s, \'René\'))');
  expect(await verdictOf(page)).toBe('wrong-result');
  await expect(page.locator('#verdict .other-bytes')).toHaveText(/^Your query's é \(bytes C3 A9\) is written in UTF-8, while this sheet's tables write such letters in other bytes, one each \(é as E9\)/);
  await atBothWidths(page, '24-latin1-typed', async () => {
    await page.locator('#verdict .other-bytes').scrollIntoViewIfNeeded();
    expect(await inWindow(page, '#verdict .other-bytes')).toBe(true);
  });
  // An answer with no such letter hears nothing of bytes.
  await setQuery(page, 'SELECT(T, EQ(n, 2))');
  expect(await verdictOf(page)).toBe('wrong-result');
  expect(await page.locator('#verdict .other-bytes').count()).toBe(0);
});

test('opened from disk: no console error, and the time of the first run is the engine\'s, never 0 ms', async ({page}) => {
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await openPage(page);
  await expect(page.locator('#place')).toHaveText(/^Done in (less than 1|[1-9][0-9]*) ms\.$/);
  expect(errors).toEqual([]);
});

test('a wrong answer\'s hints, one level at a time: where (marked in the editor), what kind, a repair the decision proves', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nover-thirty');
  // Thirty and over, where the exercise asks for over thirty.
  const query = 'PROJECT(SELECT(Emp, GTE(age, 30)), name, dept)';
  await setQuery(page, query);
  expect(await verdictOf(page)).toBe('wrong-result');
  const head = await page.locator('#verdict .verdict-head').textContent();
  const hints = page.locator('#verdict .hints');
  const mark = page.locator('#editor .hint-place');
  // Offered, none revealed: the first level's button alone, nothing marked.
  await expect(hints.locator('.hint')).toHaveCount(0);
  await expect(hints.locator('.hint-next')).toHaveText(['Where?']);
  await expect(mark).toHaveCount(0);
  await atBothWidths(page, '25-hints-offered', async () => {
    await hints.scrollIntoViewIfNeeded();
    expect(await scrollsSideways(page)).toBe(false);
  });
  // Level 1, by keyboard: the columns of the query line, their text, and
  // that text marked in the editor; the next level's button takes the focus.
  expect(await tabTo(page, '#verdict .hint-next')).toBe(true);
  await page.keyboard.press('Enter');
  const where = hints.locator('.hint[data-level="1"]');
  await expect(where).toContainText(
    /^Where: columns? [0-9]+(-[0-9]+)? of the query line, .+\. It is marked in the editor\.( The step where it goes wrong is open in the operator tree\.)?$/);
  const [, first, last] = (await where.textContent()).match(/columns? ([0-9]+)(?:-([0-9]+))?/);
  const named = await where.locator('code').textContent();
  expect(query.slice(Number(first) - 1, Number(last ?? first))).toBe(named);
  await expect(mark).toHaveText(named);
  await expect(page.locator('#verdict .hint-next')).toBeFocused();
  await expect(page.locator('#verdict .hint-next')).toHaveText('What kind?');
  await atBothWidths(page, '25-hint-where', async () => {
    // The level revealed at the window's top, the query line marked below it.
    await where.evaluate((element) => element.scrollIntoView({block: 'start'}));
    await expect(mark).toBeVisible();
    expect(await inWindow(page, '#editor .hint-place')).toBe(true);
    expect(await scrollsSideways(page)).toBe(false);
  });
  // Level 2: the kind of mistake, in a sentence.
  await page.keyboard.press('Enter');
  await expect(hints.locator('.hint[data-level="2"]')).toHaveText(/^What kind of mistake: .+\.$/);
  await expect(page.locator('#verdict .hint-next')).toBeFocused();
  await expect(page.locator('#verdict .hint-next')).toHaveText('Show a repair');
  await atBothWidths(page, '25-hint-kind', async () => {
    await hints.scrollIntoViewIfNeeded();
    expect(await scrollsSideways(page)).toBe(false);
  });
  // Level 3: the repaired query and how the decision calls it right; no
  // level is left to ask for, and the last revealed keeps the focus.
  await page.keyboard.press('Space');
  const repaired = hints.locator('.hint[data-level="3"]');
  await expect(repaired).toBeFocused();
  await expect(hints.locator('.hint-next')).toHaveCount(0);
  await expect(repaired.locator('.hint-right')).toHaveText(/^Right, proved: no database the sheet allows, however large, tells it from the reference\.$|^Right up to [0-9]+ rows?: /);
  const repair = await repaired.locator('.hint-repair').textContent();
  expect(repair).not.toBe(query);
  await expect(mark).toHaveText(named);
  await atBothWidths(page, '25-hint-repair', async () => {
    await repaired.scrollIntoViewIfNeeded();
    expect(await scrollsSideways(page)).toBe(false);
  });
  // Hints cost nothing: the verdict's points are as they were.
  await expect(page.locator('#verdict .verdict-head')).toHaveText(head);
  // An edit takes the mark away; the repair, checked, is right.
  await setQuery(page, repair);
  await expect(mark).toHaveCount(0);
  expect(await verdictOf(page)).toBe('right');
  await expect(page.locator('#verdict .hints')).toHaveCount(0);
});

test('an answer far from right: hint 1 names the step where it goes wrong and opens it in the tree, hint 2 says it with the smallest tables\' values', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:sailors\nyoung-and-good');
  // Wrong at four places: no change of one or two places makes it right.
  const query = 'PROJECT(SELECT(Sailors, AND(GT(age, 50), LT(rating, 3))), sname, age)';
  const select = 'SELECT(Sailors, AND(GT(age, 50), LT(rating, 3)))';
  await setQuery(page, query);
  expect(await verdictOf(page)).toBe('wrong-result');
  const hints = page.locator('#verdict .hints');
  await hints.locator('.hint-next').click();
  const where = hints.locator('.hint[data-level="1"]');
  await expect(where).toHaveText('Where: columns 29-39 of the query line, GT(age, 50). It is marked in the ' +
    'editor. The step where it goes wrong is open in the operator tree.');
  await expect(page.locator('#editor .hint-place')).toHaveText('GT(age, 50)');
  // The step is the SELECT: its row chosen and marked, its table shown.
  const step = page.locator('#tree .node.hint-step');
  await expect(step).toHaveCount(1);
  const first = query.indexOf(select) + 1;
  await expect(step).toHaveAttribute('data-span', `${first}-${first + select.length - 1}`);
  await expect(step).toHaveAttribute('aria-selected', 'true');
  await expect(page.locator('#tree .node[aria-selected="true"]')).toHaveCount(1);
  await expect(page.locator('#place')).toHaveText(/^The table of SELECT/);
  await expect(page.locator('#verdict .hint-next')).toBeFocused();
  await atBothWidths(page, '26-hint-step', async () => {
    await step.scrollIntoViewIfNeeded();
    await expect(step).toBeVisible();
    expect(await scrollsSideways(page)).toBe(false);
  });
  // Level 2: the row missing, the step and the comparison false for a value
  // of the smallest tables.
  await page.keyboard.press('Enter');
  const what = hints.locator('.hint[data-level="2"]');
  await expect(what.locator('p').first()).toHaveText(new RegExp(
    '^What kind of mistake: the row \'[A-Za-z]+\',[0-9]+ is missing: your SELECT at columns ' +
    `${first}-${first + select.length - 1} drops the one row it could come from, as GT\\(age, 50\\) is false ` +
    'where age is [0-9]+\\.$'));
  // The student's own condition, quoted by the checker, is shown as code.
  await expect(what.locator('p').first().locator('code')).toHaveText('GT(age, 50)');
  // What the smallest tables show, named, links to its entry in the help.
  await expect(what.locator('.hint-help a')).toHaveAttribute('href', /^help\.html#mistake-rows-[a-z-]+$/);
  await atBothWidths(page, '26-hint-step-what', async () => {
    await hints.scrollIntoViewIfNeeded();
    expect(await scrollsSideways(page)).toBe(false);
  });
  // Level 3: no repair, said so.
  await page.keyboard.press('Enter');
  await expect(hints.locator('.hint[data-level="3"]')).toHaveText(
    'A repair: no change of one or two places found that makes it right.');
});

test('only the hint levels a sheet gives are offered: one level, or none where it says nothing', async ({page}) => {
  await openPage(page);
  const sheet = Buffer.from('=== sheet Levels\n\n=== instance one visible\nT(n int)\n1\n2\n3\n\n' +
    '=== exercise one-level\n--- hints 1\n--- reference SELECT(T, GT(n, 1))\n\n' +
    '=== exercise silent\n--- reference SELECT(T, GT(n, 1))\n');
  await andSettled(page, () => page.locator('#upload-sheet').setInputFiles({name: 'levels.sheet', mimeType: 'text/plain', buffer: sheet}));
  await setQuery(page, 'SELECT(T, GTE(n, 1))');
  expect(await verdictOf(page)).toBe('wrong-result');
  await expect(page.locator('#verdict .hint-next')).toHaveText(['Where?']);
  await page.locator('#verdict .hint-next').click();
  await expect(page.locator('#verdict .hint[data-level="1"]')).toContainText('It is marked in the editor.');
  await expect(page.locator('#editor .hint-place')).toHaveCount(1);
  await expect(page.locator('#verdict .hint-next')).toHaveCount(0);
  await expect(page.locator('#verdict .hint')).toHaveCount(1);
  await openExercise(page, 'file:levels.sheet\nsilent');
  await setQuery(page, 'SELECT(T, GTE(n, 1))');
  expect(await verdictOf(page)).toBe('wrong-result');
  await expect(page.locator('#verdict .hints')).toHaveCount(0);
});

// A student's week: each friction of a first-year student's week of
// exercises, as a state asserted at a desktop's width and at a phone's,
// with axe-core run in it and its screenshots taken.

// The native checker's JSON report on query as the answer to the bundled
// sheet's exercise.
function nativeCheck(sheet, exercise, query) {
  const answer = join(work, `answer-${process.pid}.answers`);
  writeFileSync(answer, `=== ${exercise}\n${query}\n`);
  try {
    return JSON.parse(execFileSync(join(raeval, '..', 'raeval-check'), ['--json', join(sourceDir, sheet), answer]));
  } catch (error) {
    return JSON.parse(error.stdout);
  }
}

test('an exercise chosen from the keyboard leaves line 1 empty with the cursor on it: ArrowDown then Enter, or Enter held', async ({page}) => {
  await openPage(page);
  await page.waitForFunction(() => document.querySelectorAll('#exercise option').length > 1);
  const chosen = async (press) => {
    const before = await shownCount(page);
    await page.locator('#exercise').focus();
    await page.keyboard.press('ArrowDown');
    await press();
    await settled(page, before);
  };
  // The file as the exercise opens it: its line 1 empty, the cursor there.
  const opened = async (id) => {
    await expect(page.locator('#exercise-title')).toHaveText(new RegExp(`: ${id}$`));
    expect(await editorText(page)).toMatch(new RegExp(`^\\nExercise ${id}, on the tables of tutorial\\nEmp\\(`));
    expect(await page.evaluate(() => window.raevalPage.view.state.selection.main.head)).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.closest('#editor-host') !== null)).toBe(true);
  };
  await chosen(() => page.keyboard.press('Enter'));
  await opened('over-thirty');
  // Typed at once, the query goes to line 1, and Check takes it.
  await page.keyboard.type(employeesQuery);
  expect((await editorText(page)).startsWith(employeesQuery + '\nExercise over-thirty')).toBe(true);
  expect(await verdictOf(page)).toBe('right');
  // Enter held: its repeats reach nothing once the exercise is open.
  await chosen(async () => {
    await page.keyboard.down('Enter');
    for (let repeat = 0; repeat < 4; ++repeat) {
      await page.waitForTimeout(20);
      await page.keyboard.down('Enter');
    }
    await page.keyboard.up('Enter');
  });
  await opened('floors');
  await atBothWidths(page, 'week-1-keyboard-choice', async () => {
    await expect(page.locator('#exercise-title')).toBeVisible();
  });
});

test('the smallest tables show what is expected on them beside the student\'s result, the rows missing and extra marked', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nover-thirty');
  // Under 35 rather than over 30: rows missing and rows in excess.
  const query = 'PROJECT(SELECT(Emp, LT(age, 35)), name, dept)';
  await setQuery(page, query);
  expect(await verdictOf(page)).toBe('wrong-result');
  await andSettled(page, () => page.locator('#verdict li').first().locator('.open-counterexample').click());
  const counter = await editorText(page);
  expect(counter.startsWith(query + '\n')).toBe(true);
  const box = page.locator('#expected');
  await expect(box).toBeVisible();
  await expect(box.locator('h3')).toHaveText('Expected on these tables');
  // The reference's result on them, as the command line prints it, and the
  // student's own in the output pane.
  const reference = 'PROJECT(SELECT(Emp, GT(age, 30)), name, dept)';
  const tail = (output) => output.slice(output.lastIndexOf('\n\n', output.length - 3) + 2);
  const expected = tail(nativeOutput(counter.replace(query, reference)).toString());
  expect(await box.locator('#expected-result').evaluate((pre) => {
    const copy = pre.cloneNode(true);
    copy.querySelectorAll('.row-label').forEach((label) => label.remove());
    return copy.textContent;
  })).toBe(expected.trimEnd());
  expect(tail(await page.locator('#output').textContent())).toBe(tail(nativeOutput(counter).toString()));
  // The rows missing from the student's result marked in the expected one;
  // those in excess listed, as for a visible instance.
  const missing = await box.locator('.row-missing').allTextContents();
  expect(missing.length).toBeGreaterThan(0);
  for (const row of missing) {
    expect(expected.split('\n')).toContain(row);
    expect(await page.locator('#output').textContent()).not.toContain(row + '\n');
  }
  // As the checker's report has them.
  const {counterexample} = nativeCheck('examples/sheets/employees.sheet', 'over-thirty', query)
    .submissions[0].answers[0].instances[0];
  expect(missing).toEqual(counterexample.missing.map((r) => r.row));
  const listed = await box.locator('#expected-rows').textContent();
  for (const [rows, what] of [[counterexample.missing, 'Missing from your result: '], [counterexample.excess, 'In excess in your result: ']]) {
    if (rows.length) expect(listed).toContain(what + rows.map((r) => r.row).join('\n'));
    else expect(listed).not.toContain(what);
  }
  await atBothWidths(page, 'week-2-expected', async () => {
    await box.scrollIntoViewIfNeeded();
    expect(await inWindow(page, '#expected h3')).toBe(true);
    expect(await scrollsSideways(page)).toBe(false);
  });
  // The query changed: the expected result stays, its marks go.
  await runQuery(page, counter.replace(query, reference));
  await expect(box).toBeVisible();
  await expect(box.locator('.row-missing')).toHaveCount(0);
  await expect(box.locator('#expected-rows')).toHaveText(/^Your query has changed since it was checked/);
  // Other tables: nothing is said of them.
  await runQuery(page, counter + '\nOther(x int)\n1\n');
  await expect(box).toBeHidden();
});

test('stacked, the page stays where the student reads: pointing at the tree never scrolls it, a step tapped shows its table, Run its result', async ({page}) => {
  await openPage(page);
  const rows = page.locator('#tree .node');
  const scrolled = () => page.evaluate(() => scrollY);
  for (const [width, height] of [[1280, 800], [390, 844]]) {
    await page.setViewportSize({width, height});
    // Pointing at each step marks its part of the query, and the page stays.
    await page.locator('#tree').scrollIntoViewIfNeeded();
    const at = await scrolled();
    for (let row = 0; row < 3; ++row) {
      await rows.nth(row).hover();
      await page.waitForTimeout(150);
      expect(await scrolled()).toBe(at);
      await expect(page.locator('#editor .span-mark')).toHaveCount(1);
    }
  }
  // Tapped, a step's table comes into view below the tree.
  await rows.nth(1).click();
  await expect(page.locator('#place')).toHaveText(/^The table of SELECT/);
  await page.waitForTimeout(200);
  expect(await inWindow(page, '#place')).toBe(true);
  expect(await page.evaluate(() => document.querySelector('#output').getBoundingClientRect().top < innerHeight)).toBe(true);
  await shot(page, 'week-3-step-tapped-390');
  // Run, clicked with the mouse from the top of the page: its result comes
  // into view and stays there, whatever the pointer is over then.
  await page.evaluate(() => scrollTo(0, 0));
  const box = await page.locator('#run').boundingBox();
  await andSettled(page, () => page.mouse.click(box.x + box.width / 2, box.y + box.height / 2));
  await page.waitForTimeout(300);
  await page.mouse.move(box.x + box.width / 2 + 1, box.y + box.height / 2 + 1);
  await page.waitForTimeout(300);
  expect(await inWindow(page, '#output')).toBe(true);
  await shot(page, 'week-3-run-result-390');
  await expectAccessible(page);
  await page.setViewportSize({width: 1280, height: 800});
  await shot(page, 'week-3-run-result-1280');
  await expectAccessible(page);
});

test('help says what PROJECT, UNION and MINUS do to order and duplicates, each hint kind has its entry, and no sentence reads like code', async ({page, context}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nover-thirty');
  const query = 'PROJECT(SELECT(Emp, GTE(age, 30)), name, dept)';
  await setQuery(page, query);
  expect(await verdictOf(page)).toBe('wrong-result');
  await page.locator('#verdict .hint-next').click();
  await page.locator('#verdict .hint-next').click();
  const kinds = nativeCheck('examples/sheets/employees.sheet', 'over-thirty', query).submissions[0].answers[0].hints.kinds;
  const links = page.locator('#verdict .hint[data-level="2"] .hint-help a');
  await expect(links).toHaveCount(kinds.length);
  expect(await links.evaluateAll((all) => all.map((a) => a.getAttribute('href')))).toEqual(kinds.map((k) => `help.html#mistake-${k}`));
  await atBothWidths(page, 'week-5-hint-kind-linked', async () => {
    await links.first().scrollIntoViewIfNeeded();
    expect(await scrollsSideways(page)).toBe(false);
  });
  const [help] = await Promise.all([context.waitForEvent('page'), links.first().click()]);
  await help.waitForLoadState();
  expect(await help.evaluate(() => location.hash)).toBe(`#mistake-${kinds[0]}`);
  await expect(help.locator(`#mistake-${kinds[0]} h3`)).toBeInViewport();
  // What the operators do to order and duplicates, in a student's words.
  const order = help.locator('#order-and-duplicates');
  await expect(order).toContainText('PROJECT sorts its rows');
  await expect(order).toContainText('keeps each row once');
  await expect(order).toContainText('UNION and MINUS walk their two tables side by side');
  await expect(order).toContainText('only when both are sorted and free of duplicates');
  // The hint that an operand is unsorted has its entry, which links there.
  await expect(help.locator('#mistake-unsorted-merge a[href="#order-and-duplicates"]')).toHaveCount(1);
  // Every message's sentence reads as words: no entry stands for another's.
  const raised = await help.locator('section[id] > p:first-of-type').allTextContents();
  const whens = raised.filter((text) => text.startsWith('Raised when '));
  expect(whens.length).toBeGreaterThan(20);
  for (const when of whens) expect(when).not.toMatch(/^Raised when (as\b|[A-Z]\w*:)|_[0-9]/);
  await atBothWidths(help, 'week-5-help-order', async () => {
    await order.scrollIntoViewIfNeeded();
    expect(await scrollsSideways(help)).toBe(false);
  });
});

test('the hint levels the checker fills show its own sentences, whatever it fills them with', async ({page}) => {
  await openPage(page);
  await openExercise(page, 'bundled:employees\nover-thirty');
  // Far from right: no change of one or two places makes it right.
  const query = 'PROJECT(SELECT(Emp, AND(EQ(dept, \'IT\'), LT(age, 30))), name, dept)';
  await setQuery(page, query);
  expect(await verdictOf(page)).toBe('wrong-result');
  const {hints} = nativeCheck('examples/sheets/employees.sheet', 'over-thirty', query).submissions[0].answers[0];
  for (let level = 1; level <= hints.levels; ++level) await page.locator('#verdict .hint-next').click();
  const said = await page.locator('#verdict .hint > p:first-child').allTextContents();
  const leads = ['Where: ', 'What kind of mistake: ', 'A repair: '];
  // The parts the checker quotes in backquotes are shown as code, without them.
  const shown = (says) => says.replaceAll('`', '');
  expect(said.length).toBe(hints.levels);
  for (let level = 1; level <= hints.levels; ++level) {
    const filled = level === 1 ? hints.where : level === 3 ? hints.repair : hints.kind;
    if (!filled) expect(said[level - 1]).toBe(`${leads[level - 1]}${shown(hints.texts[level - 1].says)}.`);
  }
  expect(said[1]).toBe(`What kind of mistake: ${shown(hints.texts[1].says)}.`);
  await atBothWidths(page, 'week-4-hints-far', async () => {
    await page.locator('#verdict .hints').scrollIntoViewIfNeeded();
    expect(await scrollsSideways(page)).toBe(false);
  });
});

// A Latin-1 file of towns, Genève among them; the first byte of its tables
// that is not UTF-8 is Zürich's ü (FC), not è (E8).
const towns = Buffer.from('SELECT(Town, EQ(nom, \'Gen\xe8ve\'))\nTowns, saved in Latin-1\nTown(nom char(12))\n' +
  '\'Z\xfcrich\'\n\'Gen\xe8ve\'\n', 'latin1');

test('a letter typed against tables in Latin-1 is said to be other bytes, in free practice as on Check; a Latin-1 sheet reads as letters', async ({page}) => {
  await openPage(page);
  await upload(page, 'towns.txt', towns);
  // As opened, the file's own byte matches.
  await expect(page.locator('#tree .node').first().locator('.count')).toHaveText('1 row');
  await expect(page.locator('#explanation .other-bytes')).toHaveCount(0);
  // Typed, the letter is UTF-8: no row, and the page says why.
  await setQuery(page, 'SELECT(Town, EQ(nom, \'Genève\'))');
  await andSettled(page, () => page.locator('#run').click());
  await expect(page.locator('#tree .node').first().locator('.count')).toHaveText('0 rows');
  await expect(page.locator('#explanation .other-bytes')).toHaveText('Your query\'s è (bytes C3 A8) is written in ' +
    'UTF-8, while this file\'s tables write such letters in other bytes, one each (è as E8): they never match. ' +
    'Copy the letter from the tables in the editor to use their byte.');
  await atBothWidths(page, 'week-7-free-practice-bytes', async () => {
    await page.locator('#explanation').scrollIntoViewIfNeeded();
    expect(await inWindow(page, '#explanation .other-bytes')).toBe(true);
  });
  // A sheet in Latin-1: its text reads as letters; Check names the typed
  // letter's bytes.
  const sheet = Buffer.from('=== sheet Villes de Suisse\n--- text\nLes villes, en Latin-1.\n\n' +
    '=== instance une visible\nTown(nom char(12))\n\'Z\xfcrich\'\n\'Gen\xe8ve\'\n\n' +
    '=== exercise geneve\n--- text\nLa ligne de Gen\xe8ve.\n--- reference SELECT(Town, EQ(nom, \'Gen\xe8ve\'))\n', 'latin1');
  await andSettled(page, () => page.locator('#upload-sheet').setInputFiles({name: 'villes.sheet', mimeType: 'text/plain', buffer: sheet}));
  await expect(page.locator('#exercise-text')).toHaveText('La ligne de Genève.');
  await expect(page.locator('#exercise-panel .out-sign')).toHaveCount(0);
  await setQuery(page, 'SELECT(Town, EQ(nom, \'Genève\'))');
  expect(await verdictOf(page)).toBe('wrong-result');
  await expect(page.locator('#verdict .other-bytes')).toContainText('Your query\'s è (bytes C3 A8) is written in UTF-8, ' +
    'while this sheet\'s tables write such letters in other bytes, one each (è as E8): they never match.');
  await atBothWidths(page, 'week-7-latin1-sheet', async () => {
    await page.locator('#exercise-text').scrollIntoViewIfNeeded();
    expect(await inWindow(page, '#exercise-text')).toBe(true);
  });
});

const teacherSheet = Buffer.from('=== sheet Numbers\n--- hints all\n\n=== instance one visible\nT(n int)\n1\n2\n3\n\n' +
  '=== exercise big\n--- text\nThe numbers over one.\n--- reference SELECT(T, GT(n, 1))\n\n' +
  '=== exercise small\n--- text\nThe numbers under three.\n--- reference SELECT(T, LT(n, 3))\n');

test('a teacher\'s sheet opened from a file survives a reload, or the page says it was not kept and how to open it again', async ({page}) => {
  await openPage(page);
  await andSettled(page, () => page.locator('#upload-sheet').setInputFiles({name: 'numbers.sheet', mimeType: 'text/plain', buffer: teacherSheet}));
  await openExercise(page, 'file:numbers.sheet\nsmall');
  await setQuery(page, 'SELECT(T, LTE(n, 3))');
  const answer = await editorText(page);
  await page.waitForFunction((text) => Object.values(localStorage).includes(text), answer);
  await page.reload();
  await settled(page);
  await expect(page.locator('#exercise-title')).toHaveText('Numbers: small');
  expect(await editorText(page)).toBe(answer);
  expect(await page.locator('#exercise option').allTextContents()).toEqual(expect.arrayContaining(['big', 'small']));
  expect(await verdictOf(page)).toBe('wrong-result');
  await atBothWidths(page, 'week-8-sheet-kept', async () => {
    await expect(page.locator('#exercise-title')).toBeVisible();
  });
  // A browser that will not keep it: said when it is opened, and after the reload.
  await page.evaluate(() => {
    const real = Storage.prototype.setItem;
    Storage.prototype.setItem = function setItem(key, value) {
      if (key.startsWith('raeval:sheet:')) throw new DOMException('full', 'QuotaExceededError');
      return real.call(this, key, value);
    };
  });
  await andSettled(page, () => page.locator('#upload-sheet').setInputFiles({name: 'other.sheet', mimeType: 'text/plain', buffer: teacherSheet}));
  await expect(page.locator('#notice')).toContainText('This browser would not keep the sheet other.sheet');
  await page.reload();
  await settled(page);
  await expect(page.locator('#notice')).toHaveText('The sheet other.sheet was not kept by this browser: open it again ' +
    'with Open a sheet… to come back to its exercise, your edits with it.');
  await atBothWidths(page, 'week-8-sheet-not-kept', async () => {
    await expect(page.locator('#notice')).toBeVisible();
  });
});

test('the note for teachers shows once per sheet, not on every exercise', async ({page}) => {
  await openPage(page);
  const note = page.locator('#teacher-note');
  await openExercise(page, 'bundled:employees\nover-thirty');
  await expect(note).toBeVisible();
  await expect(note).toContainText('marking is done with raeval-check');
  await atBothWidths(page, 'week-12-teacher-note', async () => {
    await expect(note).toBeVisible();
  });
  await openExercise(page, 'bundled:employees\nfloors');
  await expect(note).toBeHidden();
  await openExercise(page, 'bundled:sailors\nnever-red');
  await expect(note).toBeVisible();
  await openExercise(page, 'bundled:employees\nnot-it');
  await expect(note).toBeHidden();
  await atBothWidths(page, 'week-12-no-teacher-note', async () => {
    await expect(page.locator('#exercise-title')).toBeVisible();
  });
});

test('an output of over 2,000 lines wraps at a phone\'s width, to its last line', async ({page}) => {
  await openPage(page);
  const rows = Array.from({length: 3000}, (_, i) => `${i + 1}, '${'a rather long name, for a narrow screen'.slice(0, 20 + (i % 20))}'`);
  await upload(page, 'wide.txt', 'T\nThree thousand rows\nT(id int, name char(40))\n' + rows.join('\n') + '\n');
  await expect(page.locator('#output')).toHaveClass(/windowed/);
  await atBothWidths(page, 'week-10-long-output-wraps', async () => {
    expect(await page.evaluate(() => {
      const output = document.querySelector('#output');
      return output.scrollWidth <= output.clientWidth;
    })).toBe(true);
    expect(await scrollsSideways(page)).toBe(false);
    // Scrolled to its end, the last row is drawn, at the pane's bottom.
    await page.locator('#output').scrollIntoViewIfNeeded();
    await page.locator('#output').evaluate((output) => { output.scrollTop = output.scrollHeight; });
    await expect(page.locator('#output .window')).toContainText(`3000,'${'a rather long name, for a narrow screen'.slice(0, 39)}'`);
    const [window, pane] = await page.evaluate(() => [document.querySelector('#output .window').getBoundingClientRect().bottom,
      document.querySelector('#output').getBoundingClientRect().bottom]);
    expect(Math.abs(window - pane)).toBeLessThan(40);
  });
});

test('a bad row far down is marked, and the editor scrolls to it', async ({page}) => {
  await openPage(page);
  const rows = Array.from({length: 100000}, (_, i) => `${i + 1}, 'Name${i + 1}'`);
  await upload(page, 'bad-row.txt', 'T\nA bad row at line 100,004\nT(id int, name char(20))\n' + rows.join('\n') + '\n100001, Bob\n');
  await expect(page.locator('#place')).toHaveText('Reading stopped at line 100004 of the input file.');
  const shown = () => page.evaluate(() => {
    const mark = document.querySelector('#editor .error-place');
    const scroller = document.querySelector('#editor-host .cm-scroller').getBoundingClientRect();
    if (!mark) return false;
    const box = mark.getBoundingClientRect();
    return box.top >= scroller.top && box.bottom <= scroller.bottom;
  });
  await atBothWidths(page, 'week-11-bad-row-marked', async () => {
    await andSettled(page, () => page.locator('#run').click());
    await expect.poll(shown).toBe(true);
    await expect(page.locator('#editor .error-place')).toHaveText('100001, Bob');
    await page.locator('#editor .error-place').scrollIntoViewIfNeeded();
  });
});

test('the tree\'s notes stand in a role of their own: the tables unread, and a run stopped', async ({page}) => {
  await openPage(page);
  await upload(page, 'unread.txt', 'T\nNo table\nT: n int\n1\n');
  await expect(page.locator('#tree .tree-note')).toHaveText('The tables could not be read: no query was run.');
  await atBothWidths(page, 'week-13-tree-note-unread', async () => {
    await expect(page.locator('#tree')).toHaveAttribute('role', 'note');
    await page.locator('#tree').scrollIntoViewIfNeeded();
  });
  // Stopped: a SELECT over a product of three 3,000-row tables whose
  // condition never holds.
  const rows = Array.from({length: 3000}, (_, i) => String(i)).join('\n');
  const high = Array.from({length: 3000}, (_, i) => String(5000 + i)).join('\n');
  await page.locator('#upload').setInputFiles({name: 'endless.txt', mimeType: 'text/plain', buffer: Buffer.from(
    `SELECT(PRODUCT(PRODUCT(A, RENAME(A, W(w))), B), LT(y, x))\nendless\nA(x int)\n${rows}\n\nB(y int)\n${high}\n`)});
  await page.waitForSelector('#output[data-state="running"]');
  await page.locator('#stop').click();
  await page.waitForSelector('#output[data-state="stopped"]');
  await expect(page.locator('#tree .tree-note')).toHaveText('Stopped.');
  await atBothWidths(page, 'week-13-tree-note-stopped', async () => {
    await expect(page.locator('#tree')).toHaveAttribute('role', 'note');
    await page.locator('#tree').scrollIntoViewIfNeeded();
  });
  // Rows again: a tree.
  await andSettled(page, () => page.locator('#examples').selectOption('select.txt'));
  await expect(page.locator('#tree')).toHaveAttribute('role', 'tree');
  await expectAccessible(page);
});
