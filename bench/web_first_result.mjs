// How soon the page shows its first result, RUNS loads in headless
// Chromium; prints one line per load: the page's own mark (its performance
// mark "raeval-first-result": the first example's output put in the pane)
// and the browser's paint of that output (the Element Timing of #output, whose elementtiming
// attribute names it: when its text was first drawn), both in milliseconds
// from the navigation's start. MODE: file (opened from disk, each load in a
// browser started afresh), http-cold (served over HTTP, each load in a fresh
// browser profile: nothing cached), http-sw (served over HTTP, loaded again
// once its service worker keeps it).
//
//   node bench/web_first_result.mjs WEB_DIR RUNS [MODE]
import {resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {launch, serve} from './web_browser.mjs';

const [webDir, runs, mode = 'file'] = process.argv.slice(2);
let browser = await launch();
const server = mode === 'file' ? null : await serve(resolve(webDir));
const url = server ? server.url + 'index.html' : pathToFileURL(resolve(webDir, 'index.html')).href;
const firstResult = async (page) => {
  await page.waitForFunction(() => performance.getEntriesByName('raeval-first-result').length > 0, null,
    {timeout: 60000});
  return page.evaluate(() => performance.getEntriesByName('raeval-first-result')[0].startTime);
};
// The browser's paint of the output's text.
const painted = (page) => page.evaluate(() => new Promise((resolve) => {
  new PerformanceObserver((list) => {
    const entry = list.getEntries().find((e) => e.identifier === 'output' && e.renderTime > 0);
    if (entry) resolve(entry.renderTime);
  }).observe({type: 'element', buffered: true});
}));
let kept = null;
if (mode === 'http-sw') {
  kept = await browser.newContext();
  const page = await kept.newPage();
  await page.goto(url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.close();
}
for (let i = 0; i < Number(runs); ++i) {
  if (mode === 'file' && i > 0) {
    await browser.close();
    browser = await launch();
  }
  const context = kept ?? await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  if (mode === 'http-sw' && !await page.evaluate(() => navigator.serviceWorker.controller !== null)) {
    throw new Error('the service worker does not serve the page');
  }
  console.log((await firstResult(page)).toFixed(1), (await painted(page)).toFixed(1));
  await page.close();
  if (!kept) await context.close();
}
await browser.close();
server?.close();
