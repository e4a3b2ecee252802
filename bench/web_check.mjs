// How long a Check takes in the page: opens WEB_DIR/index.html from disk in
// headless Chromium, opens the exercise over-thirty of the bundled sheet
// employees, writes a wrong answer (one whose counterexample is shrunk) and
// presses Check RUNS times, printing the milliseconds from the press to the
// verdict, measured in the page, one a line.
//
//   node bench/web_check.mjs WEB_DIR RUNS
import {resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {launch} from './web_browser.mjs';

const [webDir, runs] = process.argv.slice(2);
const browser = await launch();
const page = await browser.newPage();
await page.goto(pathToFileURL(resolve(webDir, 'index.html')).href);
await page.waitForFunction(() => document.querySelectorAll('#exercise option').length > 1, null, {timeout: 60000});
await page.locator('#exercise').selectOption('bundled:employees\nover-thirty');
await page.waitForFunction(() => window.raevalPage.text().includes('Exercise over-thirty'));
await page.evaluate(() => {
  const view = window.raevalPage.view;
  view.dispatch({changes: {from: 0, to: view.state.doc.line(1).to, insert: 'PROJECT(Emp, name, dept)'}});
});
for (let i = 0; i < Number(runs); ++i) {
  const ms = await page.evaluate(() => new Promise((done) => {
    const verdict = document.querySelector('#verdict');
    const started = performance.now();
    const observer = new MutationObserver(() => {
      if (!['checking', undefined].includes(verdict.dataset.verdict)) {
        observer.disconnect();
        done(performance.now() - started);
      }
    });
    observer.observe(verdict, {attributes: true, childList: true, subtree: true});
    document.querySelector('#check').click();
  }));
  console.log(ms.toFixed(1));
}
await browser.close();
