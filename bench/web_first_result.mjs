// How soon the page shows its first result, by the page's own mark
// (window.raevalFirstResult, milliseconds from the start of its loading to
// the first example's output), RUNS loads in headless Chromium; prints one
// line per load. MODE: file (opened from disk), http-cold (served over
// HTTP, each load in a fresh browser profile: nothing cached), http-sw
// (served over HTTP, loaded again once its service worker keeps it).
//
//   node bench/web_first_result.mjs WEB_DIR RUNS [MODE]
import {resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {launch, serve} from './web_browser.mjs';

const [webDir, runs, mode = 'file'] = process.argv.slice(2);
const browser = await launch();
const server = mode === 'file' ? null : await serve(resolve(webDir));
const url = server ? server.url + 'index.html' : pathToFileURL(resolve(webDir, 'index.html')).href;
const firstResult = async (page) => {
  await page.waitForFunction(() => window.raevalFirstResult !== null, null, {timeout: 60000});
  return page.evaluate(() => window.raevalFirstResult);
};
let kept = null;
if (mode === 'http-sw') {
  kept = await browser.newContext();
  const page = await kept.newPage();
  await page.goto(url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.close();
}
for (let i = 0; i < Number(runs); ++i) {
  const context = kept ?? await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  if (mode === 'http-sw' && !await page.evaluate(() => navigator.serviceWorker.controller !== null)) {
    throw new Error('the service worker does not serve the page');
  }
  console.log((await firstResult(page)).toFixed(1));
  await page.close();
  if (!kept) await context.close();
}
await browser.close();
server?.close();
