// The page as a person uses it, in headless Chromium (the system's browser,
// driven by playwright-core; no browser is downloaded). Each step keeps a
// screenshot under ARTEFACTS.
//
//   node browser_test.mjs WEB_DIR SOURCE_DIR RAEVAL E2E_RUNNER ARTEFACTS
//
// RAEVAL is the native command line: the page's output must be its output,
// byte for byte. Exits 77 (skipped) when Chromium or playwright-core is
// missing, unless RAEVAL_WEB_REQUIRED is set.
import {execFileSync} from 'node:child_process';
import {createServer} from 'node:http';
import {existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync}
  from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {onPath} from '../../tools/on_path.mjs';

const [webDir, sourceDir, raeval, e2eRunner, artefacts] = process.argv.slice(2).map((a) => resolve(a));
const chromiumPath = onPath('chromium');

function skip(why) {
  console.log('skipped: ' + why);
  process.exit(process.env.RAEVAL_WEB_REQUIRED ? 1 : 77);
}

let chromium;
try {
  ({chromium} = await import('playwright-core'));
} catch {
  skip('playwright-core is not installed (npm ci)');
}
if (!chromiumPath) skip('chromium is not on the PATH');
if (!existsSync(join(webDir, 'index.html'))) skip(webDir + '/index.html is missing (make web)');

const work = mkdtempSync(join(tmpdir(), 'raeval-browser-'));
mkdirSync(artefacts, {recursive: true});
let failures = 0;

function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : '\n' + detail}`);
  if (!ok) ++failures;
}

// The native command line's output file for input.
function nativeOutput(input) {
  const inPath = join(work, 'native.in');
  const outPath = join(work, 'native.out');
  writeFileSync(inPath, input);
  execFileSync(raeval, [inPath, outPath]);
  return readFileSync(outPath);
}

// The text the page shows for a file's bytes (the page's own mapping).
const shownText = (page, bytes) => page.evaluate((b) => window.raevalPage.bytesToText(b), [...bytes]);
// The editor's whole text.
const editorText = (page) => page.evaluate(() => window.raevalPage.text());

const context = await chromium.launchPersistentContext(mkdtempSync(join(work, 'profile-')), {
  executablePath: chromiumPath,
  headless: true,
  acceptDownloads: true,
  viewport: {width: 1280, height: 800},
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = context.pages()[0] ?? await context.newPage();
const pageErrors = [];
page.on('pageerror', (error) => pageErrors.push(String(error)));
// Nothing may be fetched from elsewhere: every request stays in the folder.
const foreign = [];
page.on('request', (request) => {
  const url = request.url();
  if (!url.startsWith('file://') && !url.startsWith('blob:') && !url.startsWith('data:')) foreign.push(url);
});

const output = page.locator('#output');
// A run is done when its output is shown and its error, if any, explained.
const explanationDone = () => page.waitForSelector('#explanation:not([aria-busy])', {state: 'attached'});
const waitDone = async (timeout = 30000) => {
  await page.waitForSelector('#output[data-state="done"]', {timeout});
  await explanationDone();
};
async function screenshot(name, fullPage = false) {
  await page.screenshot({path: join(artefacts, name + '.png'), fullPage});
}
// axe-core's accessibility rules on the page as it stands; its violations fail.
const axeSource = readFileSync(join(sourceDir, 'node_modules/axe-core/axe.min.js'), 'utf8');
async function accessible(state, on = page) {
  if (!await on.evaluate(() => typeof window.axe !== 'undefined')) await on.evaluate(axeSource);
  const violations = await on.evaluate(async () => (await window.axe.run(document)).violations
    .map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join('; ')}`));
  check(violations.length === 0, `no accessibility violations: ${state}`, violations.join('\n'));
}
// Opens a file through #upload; with wait, until its run has finished.
async function uploadFile(name, buffer, wait = true) {
  const runs = await page.evaluate(() => window.raevalPage.runs);
  await page.locator('#upload').setInputFiles({name, mimeType: 'text/plain', buffer});
  if (wait) {
    await page.waitForFunction((before) => window.raevalPage.runs > before, runs, {timeout: 180000});
    await explanationDone();
  }
}
// Moves the focus by Tab alone (Shift+Tab with back) until it is on an
// element that matches selector; false when it never gets there.
async function tabTo(selector, back = false) {
  for (let presses = 0; presses < 150; ++presses) {
    if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return true;
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  return false;
}
async function runAndWait() {
  await page.locator('#editor').focus();
  await page.keyboard.press('Control+Enter');
  await page.waitForSelector('#output[data-state="running"], #output[data-state="done"]');
  await waitDone();
}

try {
  // 1. The page opens from disk with the first example already run.
  await page.goto(pathToFileURL(join(webDir, 'index.html')).href);
  await waitDone();
  const firstResult = await page.evaluate(() => window.raevalFirstResult);
  console.log(`first result ${firstResult.toFixed(0)} ms after the page began to load`);
  const employees = readFileSync(join(sourceDir, 'examples/employees.expected'), 'utf8');
  check(await output.textContent() === employees, 'the first example shows examples/employees.expected');
  await screenshot('1-example');
  await accessible('an example run');

  // 1b. The operator tree of the example: labels, row counts and spans as the
  // engine read the query (Emp has 5 rows, 4 of them over thirty, 3 distinct
  // name and department pairs among those).
  const employeesQuery = 'PROJECT(SELECT(Emp, GT(age, 30)), name, dept)';
  const nodes = page.locator('#tree .node');
  const treeRows = await nodes.evaluateAll((all) => all.map((n) =>
    [n.querySelector('.label').textContent, n.dataset.rows, n.dataset.span]));
  const selectFirst = employeesQuery.indexOf('SELECT') + 1;
  const selectLast = employeesQuery.indexOf('))') + 2;
  check(JSON.stringify(treeRows) === JSON.stringify([
    ['PROJECT  name, dept', '3', `1-${employeesQuery.length}`],
    ['SELECT  GT(age, 30)', '4', `${selectFirst}-${selectLast}`],
    ['Emp', '5', `${employeesQuery.indexOf('Emp') + 1}-${employeesQuery.indexOf('Emp') + 3}`]]),
  'the tree: PROJECT, SELECT and Emp with their counts and spans', JSON.stringify(treeRows));
  // Pointing at a node marks its span in the editor.
  await nodes.nth(1).hover();
  check(await page.locator('#editor .span-mark').textContent() === 'SELECT(Emp, GT(age, 30))',
    'pointing at SELECT marks its span');
  // Choosing it shows its table as the command line prints the span's result.
  await nodes.nth(1).click();
  await waitDone();
  const spanInput = readFileSync(join(sourceDir, 'examples/employees.txt'), 'utf8')
    .replace(employeesQuery, 'SELECT(Emp, GT(age, 30))');
  const selectTable = 'Emp(id int, name char(20), age int, dept char(8))\n1,\'Ann\',34,\'Sales\'\n' +
    '3,\'Carla\',45,\'IT\'\n4,\'Dan\',31,\'Sales\'\n5,\'Ann\',34,\'Sales\'\n\n';
  check(nativeOutput(spanInput).toString('utf8').endsWith('\n\n' + selectTable),
    'the hand-derived table is the command line\'s for the span');
  check(await output.textContent() === selectTable, 'choosing SELECT shows its table',
    await output.textContent());
  await screenshot('1b-tree-node-chosen');
  await accessible('a chosen tree node');
  // By keyboard: down to Emp, Enter.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await waitDone();
  check((await output.textContent()).split('\n').length === 8 &&
    (await output.textContent()).startsWith('Emp(id int, name char(20), age int, dept char(8))\n1,\'Ann\',34'),
  'Enter on Emp shows the stored table', await output.textContent());
  await page.locator('#show-file').click();
  check(await output.textContent() === employees, 'the output file comes back');

  // 2. Another example chosen from the menu, by keyboard.
  await page.locator('#examples').focus();
  await page.locator('#examples').selectOption('select.txt');
  await waitDone();
  const select = readFileSync(join(sourceDir, 'examples/select.expected'), 'utf8');
  check(await output.textContent() === select, 'the select example shows examples/select.expected');

  // 3. A misspelled table: the error line, and the place marked in the editor.
  await page.locator('#examples').selectOption('employees.txt');
  await waitDone();
  const typo = readFileSync(join(sourceDir, 'examples/employees.txt'), 'utf8')
    .replace('SELECT(Emp,', 'SELECT(Epm,');
  await page.locator('#editor').fill(typo);
  await runAndWait();
  const text = await output.textContent();
  check(text === nativeOutput(typo).toString('utf8'), 'a misspelled table: the command line\'s output');
  check(await page.locator('#output .error-line').textContent() === 'ERROR: Table not found',
    'the error line stands out');
  // PROJECT(SELECT(Epm, ...: reading stops after the name, at its last letter, column 18.
  check(await page.locator('#place').textContent() === 'Reading stopped at column 18 of the query.',
    'the query column is named', await page.locator('#place').textContent());
  check(await page.locator('#editor .error-place').textContent() === 'm', 'the column is marked');
  const stopped = await page.locator('#tree .node.stopped').evaluateAll((all) => all.map((n) =>
    [n.querySelector('.label').textContent, n.dataset.span]));
  check(JSON.stringify(stopped) === JSON.stringify([['Epm', '16-18']]),
    'the tree marks the name where reading stopped', JSON.stringify(stopped));
  await screenshot('2-misspelled-table');
  await accessible('an error');

  // 3b. Completion offers the operand's attributes, and parentheses match.
  const base = readFileSync(join(sourceDir, 'examples/employees.txt'), 'utf8');
  const partial = base.replace(employeesQuery, 'PROJECT(Emp, na');
  await page.locator('#editor').fill(partial);
  await runAndWait();
  await page.locator('#editor').focus();
  await page.evaluate(() => window.raevalPage.view.dispatch({selection: {anchor: 15}}));
  await page.keyboard.press('Control+Space');
  await page.waitForSelector('.cm-tooltip-autocomplete li');
  const offered = await page.locator('.cm-tooltip-autocomplete li').evaluateAll((all) => all.map((li) => li.textContent));
  check(offered[0] === 'nameattribute', 'completion offers the operand\'s attribute first', offered.join(' '));
  await screenshot('2b-completion');
  await accessible('completion open');
  // The list takes Enter once it has been open a moment, as it does a person's.
  await page.waitForTimeout(150);
  await page.keyboard.press('Enter');
  // Undo takes the completion back, and redo brings it again.
  check((await editorText(page)).startsWith('PROJECT(Emp, name\n'), 'the completion is inserted');
  await page.keyboard.press('Control+z');
  check((await editorText(page)).startsWith('PROJECT(Emp, na\n'), 'undo takes the completion back',
    (await editorText(page)).split('\n')[0]);
  await page.keyboard.press('Control+y');
  await page.keyboard.type(')');
  check((await editorText(page)).startsWith('PROJECT(Emp, name)\n'),
    'the completion is taken', (await editorText(page)).split('\n')[0]);
  const parens = await page.locator('#editor .cm-matchingBracket').evaluateAll((all) => all.map((m) => m.textContent));
  check(parens.join('') === '()', 'the parentheses are matched', parens.join(''));
  await page.waitForSelector('#editor .tok-keyword');
  const keywordColour = await page.locator('#editor .tok-keyword').first().textContent();
  check(keywordColour === 'PROJECT', 'the keyword is coloured');

  // 3b'. Ctrl+F searches the file: the search field opens, Enter selects the
  // next match, and Escape gives the editor back.
  await page.locator('#editor').focus();
  await page.evaluate(() => window.raevalPage.view.dispatch({selection: {anchor: 0}}));
  await page.keyboard.press('Control+f');
  await page.waitForSelector('.cm-search input[name="search"]');
  check(await page.evaluate(() => document.activeElement?.getAttribute('name')) === 'search',
    'Ctrl+F opens the search field with the focus in it');
  await page.keyboard.type('Carla');
  await page.keyboard.press('Enter');
  const found = await page.evaluate(() => {
    const {state} = window.raevalPage.view;
    const {from, to} = state.selection.main;
    return {text: state.sliceDoc(from, to), line: state.doc.lineAt(from).text};
  });
  check(found.text === 'Carla' && found.line === '3, \'Carla\', 45, \'IT\'',
    'Enter selects the match on its row', JSON.stringify(found));
  check(await page.locator('#editor .cm-searchMatch').count() > 0, 'the matches are marked');
  await screenshot('2e-search');
  await accessible('the search open');
  await page.keyboard.press('Escape');
  check(await page.locator('.cm-search').count() === 0 &&
    await page.evaluate(() => document.activeElement?.id === 'editor'), 'Escape closes the search, the editor keeps the focus');

  // 3c. A query nested 30 deep stays readable; one nested 1000 deep folds.
  const nested = (depth) => {
    let query = 'Emp';
    for (let d = 0; d < depth; ++d) {
      query = [`SELECT(${query}, GT(age, ${d}))`, `RENAME(${query}, E${d}(id, name, age, dept))`,
        `PROJECT(${query}, id, name, age, dept)`][d % 3];
    }
    return Buffer.from(base.replace(employeesQuery, query));
  };
  await uploadFile('nested-30.txt', nested(30));
  check(await nodes.count() === 31, 'a query nested 30 deep: 31 nodes', String(await nodes.count()));
  await nodes.nth(20).click();
  await waitDone();
  await screenshot('2c-nested-30');
  await uploadFile('nested-1000.txt', nested(1000));
  check(await nodes.count() === 1001, 'a query nested 1000 deep: 1001 nodes', String(await nodes.count()));
  await nodes.nth(999).scrollIntoViewIfNeeded();
  await screenshot('2d-nested-1000');
  await nodes.first().focus();
  await page.keyboard.press('ArrowLeft');
  check(await page.locator('#tree .node:not([hidden])').count() === 1, 'folding the root hides the rest');
  await page.keyboard.press('ArrowRight');
  check(await page.locator('#tree .node:not([hidden])').count() === 1001, 'unfolding shows them again');

  // 4. A file of one's own with CRLF line ends and a NUL byte, uploaded.
  const upload = Buffer.from('SELECT(T, EQ(s, \'a\0b\'))\r\nCRLF and NUL\r\nT(n int, s char(5))\r\n' +
    '1, \'a\0b\'\r\n2, \'ab\'\r\n');
  await uploadFile('crlf.txt', upload);
  // Carriage returns that end lines are dropped when lines are read; the NUL stays.
  const expected = Buffer.from('SELECT(T, EQ(s, \'a\0b\'))\nCRLF and NUL\nT(n int, s char(5))\n' +
    '1, \'a\0b\'\n2, \'ab\'\n\nT(n int, s char(5))\n1,\'a\0b\'\n\n');
  check(expected.equals(nativeOutput(upload)), 'the hand-derived output is the command line\'s');
  check(await output.textContent() === await shownText(page, expected), 'CRLF and NUL: the output shown');
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#download').click()]);
  const downloaded = readFileSync(await download.path());
  check(downloaded.equals(expected), 'CRLF and NUL: the downloaded output file', JSON.stringify(String(downloaded)));
  check(await editorText(page) === await shownText(page, upload),
    'the editor shows the carriage returns and the NUL byte');
  await screenshot('3-crlf-nul-upload');

  // 4b. A file opened again under the same name opens as it is now; the
  // edits of its earlier opening are set aside, and Back brings them back.
  const mineFirst = Buffer.from('PROJECT(T, n)\nmine, first\nT(n int)\n1\n');
  const mineSecond = Buffer.from('PROJECT(T, n)\nmine, second\nT(n int)\n2\n');
  await uploadFile('mine.txt', mineFirst);
  await page.locator('#editor').focus();
  await page.evaluate(() => {
    const view = window.raevalPage.view;
    view.dispatch({selection: {anchor: view.state.doc.line(2).to}});
  });
  await page.keyboard.type(' edited');
  const mineEdited = 'PROJECT(T, n)\nmine, first edited\nT(n int)\n1\n';
  check(await editorText(page) === mineEdited, 'the first opening is edited');
  await uploadFile('mine.txt', mineSecond);
  check(await editorText(page) === mineSecond.toString(), 'opened again, the file is as it is now',
    await editorText(page));
  check((await page.locator('#notice').textContent()).includes('earlier edits of mine.txt') &&
    await page.locator('#notice #back-to-edits').isVisible(), 'the page says the earlier edits are set aside',
  await page.locator('#notice').textContent());
  await page.locator('#back-to-edits').click();
  await waitDone();
  check(await editorText(page) === mineEdited, 'Back brings the earlier edits back');
  await page.locator('#reset').click();
  check(await editorText(page) === mineFirst.toString(), 'and Reset the first opening\'s own text');
  await page.keyboard.press('Control+z');
  check(await editorText(page) === mineEdited, 'undo takes the reset back');

  // 5. The nesting cases of the end-to-end suite, each uploaded and run.
  const nestDir = join(work, 'nesting');
  execFileSync(e2eRunner, ['--extract', nestDir, join(sourceDir, 'tests/e2e/nesting.test')]);
  let nestFailures = 0;
  const cases = readdirSync(nestDir).sort((a, b) => a.localeCompare(b, 'en', {numeric: true}));
  for (const name of cases) {
    const input = readFileSync(join(nestDir, name));
    await uploadFile(name, input);
    if (await output.getAttribute('data-state') === 'too-deep') {
      // The browser's stack, not the engine, sets this limit; the page says so.
      console.log(`  ${name}: too deep for this browser's stack: ${await page.locator('#place').textContent()}`);
      continue;
    }
    const shown = await output.textContent();
    if (shown !== await shownText(page, nativeOutput(input))) {
      ++nestFailures;
      console.log(`  ${name} differs: ${shown.slice(-200)}`);
    }
    if (name === 'nesting-8') await screenshot('4-nesting-1000-conditions');
  }
  check(cases.length > 0 && nestFailures === 0, `the ${cases.length} nesting cases give the command line's output`);

  // 6. A runaway query: Stop ends it, and the page runs again at once. A
  // SELECT over a product of three 3,000-row tables whose condition ties the
  // first and the last and never holds reads all 2.7e10 triples, one at a
  // time, without building anything. (Large inputs are uploaded: typing them
  // is too slow for the test.)
  const rows = Array.from({length: 3000}, (_, i) => String(i)).join('\n');
  const highRows = Array.from({length: 3000}, (_, i) => String(5000 + i)).join('\n');
  const endless = Buffer.from('SELECT(PRODUCT(PRODUCT(A, RENAME(A, W(w))), B), LT(y, x))\nendless\n' +
    `A(x int)\n${rows}\n\nB(y int)\n${highRows}\n`);
  const runaway = Buffer.from(`PRODUCT(PRODUCT(A, A), PRODUCT(A, A))\nrunaway\nA(x int)\n${rows}\n`);
  await uploadFile('endless.txt', endless, false);
  await page.waitForSelector('#output[data-state="running"]');
  // While it runs, the page takes keys and a click, and shows what they do.
  await page.locator('#editor').focus();
  await page.evaluate(() => {
    const view = window.raevalPage.view;
    view.dispatch({selection: {anchor: view.state.doc.line(2).to}});
  });
  await page.keyboard.type(' typed');
  check((await editorText(page)).split('\n')[1] === 'endless typed' &&
    await page.locator('#editor .cm-line').nth(1).textContent() === 'endless typed',
  'the page takes keys during the run', (await editorText(page)).split('\n')[1]);
  await page.locator('#editor .cm-line').first().click();
  check(await page.evaluate(() => window.raevalPage.view.state.doc.lineAt(
    window.raevalPage.view.state.selection.main.head).number) === 1, 'the page takes a click during the run');
  check(await output.getAttribute('data-state') === 'running', 'the runaway query is still running meanwhile');
  check(await page.locator('#download').isDisabled(), 'no output to download while it runs');
  await screenshot('5-runaway-running');
  await page.locator('#stop').focus();
  await page.keyboard.press('Enter');
  await page.waitForSelector('#output[data-state="stopped"]');
  check(await page.locator('#run').isEnabled(), 'after Stop the page can run again');
  await screenshot('6-runaway-stopped');
  await page.locator('#examples').selectOption('select.txt');
  await waitDone();
  check(await output.textContent() === select, 'after Stop a new run gives its output');

  // 7. Memory running out in the wasm heap: the command line's error line.
  await uploadFile('runaway.txt', runaway);
  const oom = await output.textContent();
  check(oom.endsWith('\nERROR: Out of memory\n'), 'memory running out ends with ERROR: Out of memory',
    oom.slice(-100));
  await screenshot('7-out-of-memory');


  // 8. Work is kept: an edit survives a reload. (The example's text kept from
  // the steps above is reset first.)
  await page.locator('#examples').selectOption('employees.txt');
  await waitDone();
  await page.locator('#reset').click();
  await page.locator('#editor').focus();
  await page.evaluate(() => {
    const view = window.raevalPage.view;
    view.dispatch({selection: {anchor: view.state.doc.line(2).to}});
  });
  await page.keyboard.type(', edited by hand');
  await page.waitForTimeout(400);
  await page.reload();
  await waitDone();
  const edited = base.replace('by name and department', 'by name and department, edited by hand');
  check(await editorText(page) === edited, 'an edit is still there after a reload',
    (await editorText(page)).split('\n')[1]);
  check(await page.locator('#examples').inputValue() === 'employees.txt', 'the example is still chosen');

  // 8b. Another example replaces nothing for good: Back brings the edit back;
  // Reset gives the original, and undo takes the reset back.
  await page.locator('#examples').selectOption('select.txt');
  await waitDone();
  check(await output.textContent() === select, 'the other example runs');
  check((await page.locator('#notice').textContent()).includes('Your edits of employees.txt are kept'),
    'the page says the edits are kept', await page.locator('#notice').textContent());
  await page.locator('#undo-open').click();
  await waitDone();
  check(await editorText(page) === edited, 'Back brings the edited text back');
  check(await page.locator('#examples').inputValue() === 'employees.txt', 'Back chooses the example again');
  await page.locator('#reset').click();
  check(await editorText(page) === base, 'Reset brings the original text back');
  await page.keyboard.press('Control+z');
  check(await editorText(page) === edited, 'undo takes the reset back');
  await page.locator('#reset').click();

  // 9. A file with a byte-order mark, a carriage return and a NUL byte: the
  // error's place and the tree's spans count after the mark, as the engine does.
  const bomFile = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]),
    Buffer.from('SELECT(T, GT(c, 1))\r\nBOM, CR and NUL\nT(a int, s char(3))\n1, \'x\0y\'\n2, \'b\'\r\n')]);
  await uploadFile('bom.txt', bomFile);
  const bomOutput = nativeOutput(bomFile);
  // SELECT( is 7 bytes, T 8, the comma 9, the blank 10, GT 11 and 12, ( 13: c is column 14.
  check(bomOutput.toString('latin1').endsWith('ERROR: Construct error: scheme mismatch\n'),
    'the mark file: the command line raises the scheme mismatch');
  check(await output.textContent() === await shownText(page, bomOutput), 'the mark file: the output shown');
  check(await page.locator('#place').textContent() === 'Reading stopped at column 14 of the query.',
    'the mark file: column 14', await page.locator('#place').textContent());
  check(await page.locator('#editor .error-place').textContent() === 'c', 'the mark file: c is marked',
    await page.locator('#editor .error-place').textContent());
  const bomSpans = await nodes.evaluateAll((all) => all.map((n) => n.dataset.span));
  check(bomSpans.includes('8-8') && bomSpans.some((span) => span.startsWith('1-')),
    'the mark file: SELECT starts at column 1, T spans column 8', JSON.stringify(bomSpans));
  await nodes.filter({hasText: 'T'}).last().hover();
  check(await page.locator('#editor .span-mark').textContent() === 'T', 'the mark file: pointing at T marks T');
  check(await page.locator('#explanation').textContent().then((t) =>
    t.includes('T has no attribute c; its attributes are a, s.')), 'the mark file: the explanation',
  await page.locator('#explanation').textContent());
  await screenshot('8-bom-error-explained', true);

  // 10. A link carries the whole file: opened in a new page, the same bytes.
  await page.locator('#copy-link').click();
  await page.waitForFunction(() => document.querySelector('#link').value.includes('#f='));
  const link = await page.locator('#link').inputValue();
  const linked = await context.newPage();
  linked.on('pageerror', (error) => pageErrors.push(String(error)));
  await linked.goto(link);
  await linked.waitForSelector('#output[data-state="done"]');
  await linked.waitForFunction(() => window.raevalPage.runs > 0);
  const [inputDownload] = await Promise.all([linked.waitForEvent('download'),
    linked.locator('#download-input').click()]);
  const linkedBytes = readFileSync(await inputDownload.path());
  check(linkedBytes.equals(bomFile), 'the link opens the same bytes (mark, CR, NUL)', JSON.stringify(String(linkedBytes)));
  const [outputDownload] = await Promise.all([linked.waitForEvent('download'), linked.locator('#download').click()]);
  check(readFileSync(await outputDownload.path()).equals(bomOutput), 'the linked file gives the same output');
  // Edited there and kept, then opened again: the link's own bytes, with
  // the edits offered by Back.
  await linked.locator('#editor').focus();
  await linked.evaluate(() => {
    const view = window.raevalPage.view;
    view.dispatch({selection: {anchor: view.state.doc.line(2).to}});
  });
  await linked.keyboard.type(' edited');
  const linkEdited = await linked.evaluate(() => window.raevalPage.text());
  await linked.waitForFunction((text) => Object.keys(localStorage).some((key) =>
    key.startsWith('raeval:text:link:') && localStorage.getItem(key) === text), linkEdited);
  await linked.close();
  const again = await context.newPage();
  again.on('pageerror', (error) => pageErrors.push(String(error)));
  await again.goto(link);
  await again.waitForFunction(() => window.raevalPage?.runs > 0);
  check(await again.evaluate(() => window.raevalPage.text()) === await shownText(again, bomFile),
    'the link opened again gives its own bytes, not the edits kept');
  check((await again.locator('#notice').textContent()).includes('exactly as the link holds it') &&
    await again.locator('#notice #back-to-edits').isVisible(), 'the page says so, and offers the edits',
  await again.locator('#notice').textContent());
  await again.locator('#back-to-edits').click();
  await again.waitForFunction((text) => window.raevalPage.text() === text, linkEdited, {timeout: 30000})
    .catch(() => {});
  check(await again.evaluate(() => window.raevalPage.text()) === linkEdited, 'Back brings the edits of the link back',
    (await again.evaluate(() => window.raevalPage.text())).slice(0, 80));
  await again.close();
  // A file too big for a link is refused, with the download offered.
  const big = Buffer.from(base.split('\n').slice(0, 2).join('\n') + '\nR(n int)\n' +
    Array.from({length: 20000}, (_, i) => String((i * 7919) % 100003)).join('\n') + '\n');
  await uploadFile('big.txt', big);
  await page.locator('#copy-link').click();
  await page.waitForFunction(() => document.querySelector('#notice').textContent.includes('longer than'));
  check(await page.locator('#link').isHidden(), 'a link too long is not shown');
  check(await page.locator('#notice #download-instead').isVisible(), 'a link too long: the download is offered');
  const [instead] = await Promise.all([page.waitForEvent('download'), page.locator('#download-instead').click()]);
  check(readFileSync(await instead.path()).equals(big), 'a link too long: the download is the file');

  // 11. Each message explained, with a link to its entry in help.html.
  const help = readFileSync(join(webDir, 'help.html'), 'utf8');
  const emp = base.split('\n').slice(1).join('\n');
  const deep = (n) => 'PROJECT('.repeat(n) + 'Emp' + ', id)'.repeat(n);
  const withTables = (query) => query + '\n' + emp;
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
  ];
  let unexplained = 0;
  for (const [message, input, words] of explained) {
    const bytes = Buffer.from(input);
    const native = nativeOutput(bytes).toString('latin1');
    const raised = native.slice(native.lastIndexOf('\n', native.length - 2) + 1, -1);
    await uploadFile('explained.txt', bytes);
    if (await output.getAttribute('data-state') === 'too-deep') {
      // The browser's stack, not the engine, set the limit here (see the nesting cases).
      console.log(`  ${message}: too deep for this browser's stack`);
      continue;
    }
    const paragraph = page.locator('#explanation p.explained');
    const said = await paragraph.count() ? await paragraph.textContent() : '';
    const key = await paragraph.count() ? await paragraph.getAttribute('data-message') : '';
    const anchor = await paragraph.count() ? (await paragraph.locator('a').getAttribute('href')).split('#')[1] : '';
    const advised = new RegExp(`<section id="${anchor}">\\n(?:(?!</section>)[^])*<p class="advice"><strong>What to do:</strong> \\S`);
    const ok = raised.endsWith(message) && key === message && advised.test(help) &&
      (!words || said.includes(words)) && await page.locator('#output .error-line').textContent() === raised;
    if (!ok) {
      ++unexplained;
      console.log(`  ${message}: raised "${raised}", explained as ${key}: ${said} (#${anchor})`);
    }
    if (message === 'Construct error: scheme mismatch') {
      await screenshot('9-error-explained', true);
      await accessible('an error explained');
    }
  }
  check(unexplained === 0, `each of the ${explained.length} messages is explained and linked to advice`);
  const entries = help.match(/<section id="m-[^"]*">/g) ?? [];
  const advice = help.match(/<p class="advice"><strong>What to do:<\/strong> \S/g) ?? [];
  check(entries.length === explained.length + 1 && advice.length === entries.length,
    `help.html: each of the ${entries.length} messages has advice`, `${advice.length} of ${entries.length}`);
  // The name at fault is the one the engine read: in a PROJECT, the first
  // of its names that is no attribute, or the empty one (which the engine
  // reads as no name at all, and reports at the list's end).
  for (const [query, words] of [['PROJECT(Emp, name, Dept, id)', 'Emp has no attribute Dept;'],
    ['PROJECT(Emp, name,,dept)', 'A name is empty where an attribute of Emp should come; its attributes are id, name, age, dept.']]) {
    await uploadFile('explained.txt', Buffer.from(withTables(query)));
    const said = await page.locator('#explanation p.explained').textContent();
    check(said.startsWith(words), `${query}: the name at fault`, said);
  }
  // Memory running out is explained too (the run above).
  check((await (async () => {
    await uploadFile('runaway.txt', runaway);
    return page.locator('#explanation p.explained').getAttribute('data-message');
  })()) === 'Out of memory', 'running out of memory is explained');

  // 12. The page at a phone's width, with an error explained.
  await uploadFile('agee.txt', Buffer.from(explained[12][1]));
  await page.setViewportSize({width: 390, height: 844});
  await screenshot('10-phone-error-explained', true);
  await page.setViewportSize({width: 1280, height: 800});

  // 13. Nothing from a file or a link runs: a file made to inject a script,
  // opened through a link.
  const injection = Buffer.from('PROJECT(Evil, s)\n<script>window.injected = 1</script>\n' +
    'Evil(s char(200))\n\'<img src="http://127.0.0.1:9/x.png" onerror="window.injected = 2">\'\n' +
    '\'<script>window.injected = 3</script>\'\n');
  await uploadFile('evil.txt', injection);
  await page.locator('#copy-link').click();
  await page.waitForFunction(() => document.querySelector('#link').value.includes('#f='));
  const evilLink = await page.locator('#link').inputValue();
  const evil = await context.newPage();
  const evilRequests = [];
  evil.on('request', (request) => {
    if (!request.url().startsWith('file://') && !request.url().startsWith('blob:')) evilRequests.push(request.url());
  });
  await evil.goto(evilLink);
  await evil.waitForFunction(() => window.raevalPage.runs > 0);
  await evil.locator('#tree .node').first().click();
  await evil.waitForTimeout(300);
  check(await evil.evaluate(() => window.injected) === undefined, 'a crafted link runs no script');
  check(await evil.locator('#output img, #tree img, #editor img, #output script').count() === 0,
    'a crafted link makes no element');
  check((await evil.locator('#output').textContent()).includes('<img src='), 'the crafted text is shown as text');
  // The content security policy: nothing from outside the folder, even when asked for.
  const blocked = await evil.evaluate(() => fetch('http://127.0.0.1:9/').then(() => 'fetched', () => 'refused'));
  check(blocked === 'refused', 'the page may fetch nothing from elsewhere');
  check(evilRequests.length === 0, 'nothing is fetched for a crafted link', evilRequests.join('\n'));
  await evil.close();



  // 15. An exercise of a bundled sheet, checked wrong and right. On the
  // tutorial's tables the employees over thirty are Ann and Dan of Sales and
  // Carla of IT: an answer over forty misses Ann and Dan; one without the
  // SELECT has Bob of IT in excess, and the smallest tables that show it
  // hold Bob's row alone.
  await page.waitForFunction(() => document.querySelectorAll('#exercise option').length > 1);
  await page.locator('#exercise').selectOption('bundled:employees\nover-thirty');
  await waitDone();
  check((await page.locator('#exercise-text').textContent()).includes('over thirty'), 'the exercise\'s text is shown');
  const exerciseFile = await editorText(page);
  check(exerciseFile.includes('Emp(id int, name char(20), age int, dept char(8))\n1, \'Ann\''),
    'the exercise opens with its visible tables');
  const setQuery = async (query) => {
    await page.evaluate((q) => {
      const view = window.raevalPage.view;
      view.dispatch({changes: {from: 0, to: view.state.doc.line(1).to, insert: q}});
    }, query);
  };
  const verdictGiven = () => page.waitForFunction(() =>
    !['checking', undefined].includes(document.querySelector('#verdict').dataset.verdict));
  const checkAnswer = async () => {
    await page.locator('#check').click();
    await verdictGiven();
    return page.locator('#verdict').getAttribute('data-verdict');
  };
  await setQuery('PROJECT(SELECT(Emp, GT(age, 40)), name, dept)');
  check(await checkAnswer() === 'wrong-result', 'a query over forty: wrong-result');
  const missingText = await page.locator('#verdict').textContent();
  check(missingText.includes('Instance tutorial: Wrong result. Your query gives 1 row, the expected result 3 rows. ' +
    'Missing from your result: \'Ann\',\'Sales\'\n\'Dan\',\'Sales\'') && !missingText.includes('In excess'),
  'the rows missing are named', missingText);

  // By keyboard alone: Check, the counterexample, Back, Copy link, Reset
  // and Open a file, each reached by Tab or Shift+Tab and pressed by Enter
  // or Space.
  await setQuery('PROJECT(Emp, name, dept)');
  check(await tabTo('#check'), 'Tab reaches Check');
  await page.keyboard.press('Enter');
  await verdictGiven();
  check(await page.locator('#verdict').getAttribute('data-verdict') === 'wrong-result',
    'Enter on Check: a query without the SELECT is wrong-result');
  check(await page.evaluate(() => document.activeElement?.id) === 'check', 'Check keeps the focus while it checks');
  const verdictText = await page.locator('#verdict').textContent();
  check(verdictText.includes('In excess in your result: \'Bob\',\'IT\'') && !verdictText.includes('Missing from'),
    'the row in excess is named', verdictText);
  await accessible('an exercise checked wrong');
  check(await tabTo('#verdict .open-counterexample'), 'Tab reaches the counterexample');
  await page.keyboard.press('Space');
  await waitDone();
  const counter = await editorText(page);
  check(counter.startsWith('PROJECT(Emp, name, dept)\n') && counter.includes('2,\'Bob\',28,\'IT\'') &&
    !counter.includes('\'Ann\''), 'Space on it opens the counterexample with Bob\'s row alone', counter);
  check((await output.textContent()).endsWith('Emp(name char(20), dept char(8))\n\'Bob\',\'IT\'\n\n'),
    'the counterexample runs: Bob is in the answer\'s result', await output.textContent());
  check(await nodes.count() === 2, 'the counterexample\'s tree is shown');
  await screenshot('11-exercise-wrong-counterexample', true);
  check(await tabTo('#undo-open', true), 'Tab reaches Back');
  await page.keyboard.press('Enter');
  await waitDone();
  check(await editorText(page) === exerciseFile.replace(/^[^\n]*/, 'PROJECT(Emp, name, dept)'),
    'Enter on Back: the exercise\'s file with the answer');
  check(await tabTo('#copy-link', true), 'Tab reaches Copy link');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => document.querySelector('#link').value.includes('&x='));
  check(await page.locator('#link').isVisible(), 'Space on Copy link shows the link');
  check(await tabTo('#reset', true), 'Tab reaches Reset');
  await page.keyboard.press('Enter');
  check(await editorText(page) === exerciseFile, 'Enter on Reset: the exercise\'s file as opened');
  await page.keyboard.press('Control+z');
  check((await editorText(page)).startsWith('PROJECT(Emp, name, dept)\n'), 'undo takes the reset back');
  check(await tabTo('#upload', true), 'Tab reaches Open a file…');
  // Space on the file input presses it, which is what opens the file dialog;
  // whether a headless browser then shows a dialog is the browser's affair.
  await page.evaluate(() => {
    window.uploadPressed = false;
    document.querySelector('#upload').addEventListener('click', (event) => {
      window.uploadPressed = true;
      event.preventDefault();
    }, {once: true});
  });
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.uploadPressed, null, {timeout: 30000}).catch(() => {});
  check(await page.evaluate(() => window.uploadPressed), 'Space on it presses it, which opens the file dialog',
    `focus on ${await page.evaluate(() => document.activeElement?.id)}`);

  // Another exercise, then Back: the first exercise comes back whole, its
  // panel, its menu entry and what Check checks.
  await page.locator('#exercise').selectOption('bundled:employees\nfloors');
  await waitDone();
  check((await page.locator('#exercise-title').textContent()).endsWith(': floors'), 'the second exercise is open');
  await page.locator('#undo-open').click();
  await waitDone();
  check(await page.locator('#exercise').inputValue() === 'bundled:employees\nover-thirty' &&
    (await page.locator('#exercise-title').textContent()).endsWith(': over-thirty') &&
    (await page.locator('#exercise-text').textContent()).includes('over thirty') &&
    (await editorText(page)).startsWith('PROJECT(Emp, name, dept)\n'),
  'Back brings the first exercise back: its menu entry, its panel and its file',
  `${await page.locator('#exercise').inputValue()} / ${await page.locator('#exercise-title').textContent()}`);
  await setQuery('PROJECT(SELECT(Emp, GT(age, 30)), name, dept)');
  check(await checkAnswer() === 'right', 'the reference\'s query: right, checked against the first exercise');
  await waitDone();
  check((await output.textContent()).endsWith('Emp(name char(20), dept char(8))\n\'Ann\',\'Sales\'\n' +
    '\'Carla\',\'IT\'\n\'Dan\',\'Sales\'\n\n'), 'Check runs the query it checks', await output.textContent());
  await accessible('an exercise checked right');
  await screenshot('12-exercise-right', true);
  // A check the checker's worker fails to make (a query nested past the
  // browser's stack) says so; a new worker makes the next one.
  const tooDeep = readFileSync(join(nestDir, 'nesting-14'), 'latin1').split('\n')[0].replaceAll('Deep', 'Emp');
  await setQuery(tooDeep);
  check(await checkAnswer() === 'refused' &&
    (await page.locator('#verdict').textContent()).startsWith('The check could not be made: the query nests too deeply'),
  'a check that fails says so', (await page.locator('#verdict').textContent()).slice(0, 200));
  await setQuery('PROJECT(SELECT(Emp, GT(age, 30)), name, dept)');
  check(await checkAnswer() === 'right', 'after a failed check, the next is made');
  // A link copied with the exercise open opens the exercise with the file.
  // While it is made (held here until released), the field keeps no link of
  // the earlier text, which a reader could copy and a wait could take.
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
  check(await page.locator('#link').inputValue() === '', 'while a new link is made, the field holds no earlier link',
    (await page.locator('#link').inputValue()).slice(0, 80));
  await page.evaluate(() => window.releaseLink());
  await page.waitForFunction(() => document.querySelector('#link').value.includes('&x='));
  const exerciseLink = await page.locator('#link').inputValue();
  const opened = await context.newPage();
  await opened.goto(exerciseLink);
  // The link's exercise waits for the bundled sheets, which a loaded
  // machine reads after the first run has ended: the state is awaited.
  const linkOpened = () => document.querySelector('#exercise').value === 'bundled:employees\nover-thirty' &&
    !document.querySelector('#exercise-panel').hidden &&
    window.raevalPage?.text().startsWith('PROJECT(SELECT(Emp, GT(age, 30)), name, dept)\n');
  await opened.waitForFunction(linkOpened, null, {timeout: 60000}).catch(() => {});
  check(await opened.evaluate(linkOpened), 'a link with the exercise opens the exercise and the file',
    `${await opened.locator('#exercise').inputValue()} / panel hidden: ` +
    `${await opened.locator('#exercise-panel').evaluate((e) => e.hidden)} / ` +
    `${(await opened.evaluate(() => window.raevalPage?.text() ?? '')).slice(0, 60)} / ` +
    `${await opened.locator('#notice').textContent()}`);
  await opened.close();
  await page.reload();
  await waitDone();
  await page.waitForFunction(() => document.querySelectorAll('#exercise option').length > 1);
  const marked = await page.locator('#exercise option').evaluateAll((all) => all.map((o) => o.textContent));
  check(marked.includes('✓ over-thirty') && marked.includes('floors'), 'progress is kept: over-thirty is marked right',
    marked.join(' '));

  // 16. A sheet made to inject a script and fetch from elsewhere: shown as text.
  const evilSheet = Buffer.from('=== sheet <img src="http://127.0.0.1:9/t.png" onerror="window.injected = 5">\n' +
    '--- text\n<script>window.injected = 6</script>\n\n=== instance one visible\n' +
    'T(s char(80))\n\'<img src=x onerror="window.injected = 7">\'\n\n' +
    '=== exercise all\n--- text\n<b onmouseover="window.injected = 8">bold</b><script>window.injected = 9</script>\n' +
    '--- reference T\n');
  const sheetRequests = [];
  const watch = (request) => {
    if (!request.url().startsWith('file://') && !request.url().startsWith('blob:')) sheetRequests.push(request.url());
  };
  page.on('request', watch);
  await page.locator('#upload-sheet').setInputFiles({name: 'evil.sheet', mimeType: 'text/plain', buffer: evilSheet});
  await page.waitForFunction(() => document.querySelector('#exercise-text').textContent.includes('<script>'));
  await waitDone();
  await page.locator('#exercise-title').hover();
  await page.locator('#exercise-text').hover();
  check(await page.evaluate(() => window.injected) === undefined, 'a crafted sheet runs no script');
  check(await page.locator('#exercise-panel img, #exercise-panel b, #exercise-panel script, #output img').count() === 0,
    'a crafted sheet makes no element');
  check((await page.locator('#exercise-title').textContent()).includes('<img src='), 'the crafted title is shown as text');
  page.off('request', watch);
  check(sheetRequests.length === 0, 'nothing is fetched for a crafted sheet', sheetRequests.join('\n'));
  await screenshot('13-crafted-sheet');
  // A link copied with that sheet's exercise open carries the sheet: it
  // opens the exercise in a fresh page, still as text, fetching nothing.
  await setQuery('T');
  await page.locator('#copy-link').click();
  await page.waitForFunction(() => document.querySelector('#link').value.includes('&s='));
  const sheetLink = await page.locator('#link').inputValue();
  // A new page holds no sheet but the bundled ones: this one comes from the link.
  const sheetPage = await context.newPage();
  const linkRequests = [];
  sheetPage.on('request', (request) => {
    if (!request.url().startsWith('file://') && !request.url().startsWith('blob:')) linkRequests.push(request.url());
  });
  await sheetPage.goto(sheetLink);
  await sheetPage.waitForFunction(() => window.raevalPage?.runs > 0);
  await sheetPage.waitForFunction(() => document.querySelector('#exercise').value === 'file:evil.sheet\nall');
  check((await sheetPage.locator('#exercise-text').textContent()).includes('<script>') &&
    (await sheetPage.evaluate(() => window.raevalPage.text())).startsWith('T\n'),
  'a link with a teacher\'s sheet opens its exercise and the file');
  await sheetPage.locator('#check').click();
  await sheetPage.waitForFunction(() => !['checking', undefined].includes(document.querySelector('#verdict').dataset.verdict));
  check(await sheetPage.locator('#verdict').getAttribute('data-verdict') === 'right', 'the linked sheet checks the answer');
  check(await sheetPage.evaluate(() => window.injected) === undefined &&
    await sheetPage.locator('#exercise-panel img, #exercise-panel b, #exercise-panel script').count() === 0,
  'a linked crafted sheet runs no script and makes no element');
  check(linkRequests.length === 0, 'nothing is fetched for a linked crafted sheet', linkRequests.join('\n'));
  await sheetPage.close();

  // 14. Served over HTTP (a server of this test on 127.0.0.1), the page
  // keeps itself: with the network off it opens and runs again.
  const types = {html: 'text/html', js: 'text/javascript', css: 'text/css', svg: 'image/svg+xml',
    webmanifest: 'application/manifest+json', txt: 'text/plain'};
  const server = createServer((request, response) => {
    const path = join(webDir, decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/$/, '/index.html'));
    if (!path.startsWith(webDir) || !existsSync(path)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.split('.').pop()] ?? 'application/octet-stream'});
    response.end(readFileSync(path));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const hosted = `http://127.0.0.1:${server.address().port}/`;
  try {
    const online = await context.newPage();
    await online.goto(hosted + 'index.html');
    await online.waitForFunction(() => window.raevalPage?.runs > 0);
    await online.evaluate(() => navigator.serviceWorker.ready);
    await online.reload();
    await online.waitForFunction(() => navigator.serviceWorker.controller !== null && window.raevalPage?.runs > 0);
    const manifest = await online.evaluate(() => fetch('manifest.webmanifest').then((r) => r.json()));
    check(manifest.start_url === 'index.html' && manifest.icons.length > 0, 'the page has a manifest to install it by');
    await context.setOffline(true);
    await online.reload();
    await online.waitForFunction(() => window.raevalPage?.runs > 0, null, {timeout: 30000});
    check(await online.locator('#output').textContent() === employees ||
      (await online.locator('#output').textContent()).startsWith('PROJECT('),
    'offline, the hosted page opens and runs', (await online.locator('#output').textContent()).slice(0, 80));
    await online.locator('#examples').selectOption('select.txt');
    await online.waitForFunction(() => document.querySelector('#output').textContent.length > 0 &&
      document.querySelector('#output').dataset.state === 'done');
    check(await online.locator('#output').textContent() === select, 'offline, another example runs');
    await online.close();
  } finally {
    await context.setOffline(false);
    server.close();
  }

  // 15. A file of 100,000 rows, opened as a file dialog hands it over: the
  // output file is the command line's, and the longest main-thread tasks
  // while loading and showing it, typing in it and choosing a tree node are
  // reported (the target lives in bench/web_longtasks.mjs, not here).
  const largeRows = Array.from({length: 100000}, (_, i) => `${i + 1}, 'Name${(i + 1) % 9991}', ${20 + (i % 45)}, 'IT'`);
  const largeFile = join(work, 'large.txt');
  writeFileSync(largeFile, 'SELECT(Emp, GT(age, 40))\n100,000 rows\nEmp(id int, name char(20), age int, dept char(8))\n' +
    largeRows.join('\n') + '\n');
  const longest = async (action) => {
    await page.evaluate(() => {
      window.raevalLongest = 0;
      window.raevalObserver = new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.raevalLongest = Math.max(window.raevalLongest, entry.duration);
      });
      window.raevalObserver.observe({type: 'longtask'});
    });
    await action();
    await page.waitForTimeout(500);
    return page.evaluate(() => {
      window.raevalObserver.disconnect();
      return window.raevalLongest;
    });
  };
  const loading = await longest(async () => {
    const before = await page.evaluate(() => window.raevalPage.runs);
    await page.locator('#upload').setInputFiles(largeFile);
    await page.waitForFunction((runs) => window.raevalPage.runs > runs, before, {timeout: 120000});
  });
  const [largeDownload] = await Promise.all([page.waitForEvent('download'), page.locator('#download').click()]);
  check(readFileSync(await largeDownload.path()).equals(nativeOutput(readFileSync(largeFile))),
    'a file of 100,000 rows gives the command line\'s output file');
  const typing = await longest(async () => {
    await page.locator('#editor').focus();
    await page.evaluate(() => {
      const view = window.raevalPage.view;
      view.dispatch({selection: {anchor: view.state.doc.length}, scrollIntoView: true});
    });
    await page.keyboard.type(' 12', {delay: 30});
  });
  // Choosing the tree's table node shows its first rows, and says how many
  // it has.
  const choosing = await longest(async () => {
    await nodes.last().click();
    await waitDone();
  });
  check(/^The table of Emp: its first [0-9,]+ rows of 100,000\.$/.test(await page.locator('#place').textContent()),
    'choosing the 100,000-row table shows its first rows and says so', await page.locator('#place').textContent());
  console.log(`  100,000 rows: longest main-thread task ${loading.toFixed(0)} ms loading and showing, ` +
    `${typing.toFixed(0)} ms typing, ${choosing.toFixed(0)} ms choosing a tree node (0: none over 50 ms)`);
  // A long text's edit is not kept at each pause in typing but when the
  // page is left: it survives a reload all the same. (Its file and its edits
  // are both kept, so it is shorter than the file above.)
  await uploadFile('long.txt', Buffer.from('SELECT(Emp, GT(age, 40))\nEmp(id int, name char(20), age int, dept char(8))\n' +
    largeRows.slice(0, 15000).join('\n') + '\n'));
  await page.locator('#editor').focus();
  await page.evaluate(() => {
    const view = window.raevalPage.view;
    view.dispatch({selection: {anchor: view.state.doc.length}, scrollIntoView: true});
  });
  await page.keyboard.type(' 12');
  const longEdited = await editorText(page);
  check(longEdited.length > 300000 && longEdited.endsWith('\n 12'), 'the typing went into the long file',
    JSON.stringify(longEdited.slice(-20)));
  await page.reload();
  await page.waitForFunction(() => window.raevalPage?.runs > 0, null, {timeout: 60000});
  check(await editorText(page) === longEdited, 'an edit of a long file is still there after a reload',
    JSON.stringify((await editorText(page)).slice(-20)));

  check(pageErrors.length === 0, 'no script errors', pageErrors.join('\n'));
  check(foreign.length === 0, 'nothing fetched from outside the folder', foreign.join('\n'));
} catch (error) {
  check(false, 'the browser steps ran to their end', String(error.stack ?? error).split('\n').slice(0, 3).join('\n').slice(0, 500));
  await screenshot('failure').catch(() => {});
} finally {
  await context.close();
  rmSync(work, {recursive: true, force: true});
}
console.log(failures === 0 ? 'all browser checks passed' : `${failures} browser checks failed`);
process.exit(failures === 0 ? 0 : 1);
