// The class report's page in headless Chromium: opens PAGE from disk at a
// desktop's width, scrolls it to its end a screen at a time, opens every
// folded list of students, and prints, as JSON, the longest task the
// browser reported (PerformanceObserver 'longtask', tasks of 50 ms or more;
// 0 when none was), how many long tasks there were and how many over 50 ms,
// and the milliseconds to the page's load event.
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
await page.goto(pathToFileURL(resolve(file)).href, {waitUntil: 'load'});
const opened = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
// A screen at a time, each after the frame that painted the one before.
await page.evaluate(async () => {
  const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
  while (scrollY + innerHeight < document.documentElement.scrollHeight) {
    scrollBy(0, innerHeight);
    await frame();
    await frame();
  }
});
// A teacher opens a group's list of students, one at a time.
const lists = await page.locator('details').count();
for (let i = 0; i < Math.min(lists, 40); ++i) {
  await page.locator('details').nth(i).evaluate((details) => { details.open = true; });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
}
await page.waitForTimeout(500);
const tasks = await page.evaluate(() => window.classTasks);
console.log(JSON.stringify({
  longest: tasks.length ? Math.max(...tasks) : 0,
  tasks: tasks.length,
  over50: tasks.filter((t) => t > 50).length,
  opened,
}));
await browser.close();
