// The class report's page in headless Chromium: opens PAGE from disk at a
// desktop's width, scrolls it to its end a screen at a time, unfolds the
// folded lists one at a time, and prints, as JSON, what the page's main
// thread did meanwhile:
//
//   longest, tasks, over50  the browser's long-task observer
//                           (PerformanceObserver 'longtask': tasks of 50 ms
//                           or more, by the clock; 0 when none was), the
//                           longest, how many, how many over 50 ms
//   longestCpu              the longest task by the main thread's processor
//                           time (the trace's RunTask events, "tdur"), which
//                           a loaded machine changes little
//   opened                  the milliseconds to the page's load event
//
//   node bench/web_class_report.mjs PAGE
import {resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {launch} from './web_browser.mjs';

const [file] = process.argv.slice(2);
if (!file) throw new Error('usage: node bench/web_class_report.mjs PAGE');
const browser = await launch();
const page = await browser.newPage({viewport: {width: 1280, height: 800}});
await page.addInitScript(() => {
  window.classTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.classTasks.push(entry.duration);
  }).observe({type: 'longtask', buffered: true});
});
await browser.startTracing(page, {categories: ['toplevel', 'disabled-by-default-devtools.timeline']});
await page.goto(pathToFileURL(resolve(file)).href, {waitUntil: 'load'});
const opened = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
const frame = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
// A screen at a time, each after the frame that painted the one before.
while (await page.evaluate(() => scrollY + innerHeight < document.documentElement.scrollHeight)) {
  await page.evaluate(() => scrollBy(0, innerHeight));
  await frame();
  await frame();
}
// A teacher unfolds a group's list of students, one at a time.
const lists = await page.locator('details').count();
for (let i = 0; i < Math.min(lists, 40); ++i) {
  await page.locator('details').nth(i).evaluate((details) => { details.open = true; });
  await frame();
}
await page.waitForTimeout(500);
const tasks = await page.evaluate(() => window.classTasks);
const trace = JSON.parse((await browser.stopTracing()).toString('utf8'));
// The renderer's main thread: where the page's own tasks run.
const events = trace.traceEvents ?? trace;
const main = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
const cpu = events.filter((e) => e.name === 'RunTask' && e.ph === 'X' && main && e.pid === main.pid &&
  e.tid === main.tid).map((e) => (e.tdur ?? e.dur) / 1000);
console.log(JSON.stringify({
  longest: tasks.length ? Math.max(...tasks) : 0,
  tasks: tasks.length,
  over50: tasks.filter((t) => t > 50).length,
  longestCpu: cpu.length ? Math.max(...cpu) : 0,
  opened,
}));
await browser.close();
