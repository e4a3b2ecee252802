// The class report's page of the bundled class, as a teacher reads it in
// headless Chromium at 1280 and 390 px: what it shows is what the JSON
// report's class section holds (the groups and their counts, the charts'
// figures, who needs help), it fetches nothing, axe-core finds no
// violation, it is read by keyboard alone, its numbers stand right-aligned,
// and it prints. Screenshots and the printed PDF go to RAEVAL_CLASS_DIR.
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {expect, test as base} from '@playwright/test';
import {expectAccessible as expectAccessibleIn} from './accessible.mjs';

const dir = process.env.RAEVAL_CLASS_DIR;
const sourceDir = process.env.RAEVAL_SOURCE_DIR;
const pageUrl = pathToFileURL(join(dir, 'class.html')).href;
const report = JSON.parse(readFileSync(join(dir, 'class.json'), 'utf8'));
const klass = report.class;
const widths = [1280, 390];

// Every page is watched: a script error, or a request for anything but the
// page's own file, fails the test.
const test = base.extend({
  page: async ({page}, use) => {
    const errors = [];
    const fetched = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('request', (request) => {
      if (request.url() !== pageUrl) fetched.push(request.url());
    });
    await use(page);
    expect(errors, 'no script errors').toEqual([]);
    expect(fetched, 'nothing fetched but the page').toEqual([]);
  },
});

async function open(page, width) {
  await page.setViewportSize({width, height: width < 600 ? 844 : 800});
  await page.goto(pageUrl);
}

const answers = (n) => `${n} ${n === 1 ? 'answer' : 'answers'}`;

test('the bundled class holds right answers, each kind of group, an error and a wrong one the decision alone finds', () => {
  const kinds = new Set(klass.exercises.flatMap((e) => e.groups.map((g) => g.kind)));
  for (const kind of ['repair', 'shown', 'error', 'not-allowed', 'limit']) expect(kinds).toContain(kind);
  const standings = (name) => klass.exercises.reduce((sum, e) => sum + e.standings[name], 0);
  for (const name of ['right', 'decided-wrong', 'wrong-on-instance', 'error', 'not-allowed', 'limit', 'missing'])
    expect(standings(name), name).toBeGreaterThan(0);
  expect(klass.exercises.some((e) => e.apart.length > 0)).toBe(true);
  for (const exercise of klass.exercises) {
    // Every wrong answer in exactly one group: the counts add up.
    const {right, missing, ...wrong} = exercise.standings;
    const wrongCount = Object.values(wrong).reduce((a, b) => a + b, 0);
    expect(exercise.wrong).toBe(wrongCount);
    expect(exercise.groups.reduce((sum, g) => sum + g.count, 0)).toBe(exercise.wrong);
    const members = exercise.groups.flatMap((g) => g.students);
    expect(new Set(members).size).toBe(members.length);
    expect(right + missing + exercise.wrong).toBe(klass.students);
    expect(exercise.groups.reduce((sum, g) => sum + g.decidedWrong, 0)).toBe(exercise.standings['decided-wrong']);
  }
});

for (const width of widths) {
  test(`each exercise's groups and their counts are the JSON's, at ${width} px`, async ({page}) => {
    await open(page, width);
    for (const exercise of klass.exercises) {
      const section = page.locator(`section[id="ex-${exercise.exercise}"]`);
      const groups = section.locator('article.group:not(.g-apart)');
      await expect(groups).toHaveCount(exercise.groups.length);
      for (const [i, group] of exercise.groups.entries()) {
        const shown = groups.nth(i);
        await expect(shown).toHaveAttribute('data-kind', group.kind);
        await expect(shown.locator('h4 .count')).toHaveText(answers(group.count));
        if (group.kind !== 'nothing-shown') await expect(shown.locator('h4')).toContainText(group.words);
        await expect(shown.locator('ul.students li')).toHaveText(group.students);
        await expect(shown.locator('dt').first()).toContainText(group.example.student);
        await expect(shown.locator('dd code').first()).toHaveText(group.example.query);
        if (group.example.repair) await expect(shown.locator('dd code').nth(1)).toHaveText(group.example.repair.query);
        for (const change of group.changes) await expect(shown).toContainText(change.change);
      }
      const apart = section.locator('article.g-apart');
      await expect(apart).toHaveCount(exercise.apart.length);
      for (const [i, group] of exercise.apart.entries()) {
        await expect(apart.nth(i)).toHaveAttribute('data-kind', group.kind);
        await expect(apart.nth(i).locator('ul.students li')).toHaveText(group.students);
      }
      if (exercise.says) await expect(section.locator('p.says')).toHaveText(`${exercise.says}.`);
    }
    // What most went wrong, the exercise with the most wrong answers first.
    const rows = page.locator('#next tbody tr');
    const byWrong = [...klass.exercises].sort((a, b) => b.wrong - a.wrong);
    await expect(rows.locator('td:first-child')).toHaveText(byWrong.map((e) => e.exercise));
    await expect(rows.locator('td.num')).toHaveText(byWrong.map((e) => String(e.wrong)));
    await expect(page.locator('#help tbody tr td:first-child')).toHaveText(klass.needHelp.map((h) => h.student));
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(width);
  });
}

test('the charts draw the JSON\'s figures', async ({page}) => {
  await open(page, 1280);
  const bars = page.locator('#totals svg rect.bar');
  await expect(bars).toHaveCount(klass.histogram.length);
  const heights = await bars.evaluateAll((rects) => rects.map((r) => Number(r.getAttribute('height'))));
  const most = Math.max(...klass.histogram.map((b) => b.students));
  klass.histogram.forEach((bin, i) => expect(heights[i]).toBe(Math.floor(160 * bin.students / most)));
  const stacks = page.locator('ol.stacks > li');
  await expect(stacks).toHaveCount(klass.exercises.length);
  for (const [i, exercise] of klass.exercises.entries()) {
    const nonzero = Object.entries(exercise.standings).filter(([, n]) => n > 0);
    const rects = stacks.nth(i).locator('svg rect');
    await expect(rects).toHaveCount(nonzero.length);
    const widthsShown = await rects.evaluateAll((all) => all.map((r) => parseFloat(r.getAttribute('width'))));
    nonzero.forEach(([, n], k) => expect(widthsShown[k]).toBeCloseTo(100 * n / klass.students, 1));
    await expect(stacks.nth(i).locator('.stack-head .num')).toHaveText(
      `${exercise.standings.right} of ${klass.students} right`);
  }
  // The pairs missed together, as the matrix counts them.
  const index = new Map(klass.exercises.map((e, i) => [e.exercise, i]));
  for (const row of await page.locator('#together > table tbody tr').all()) {
    const [a, b] = await row.locator('td:first-child a').allTextContents();
    const both = klass.missedTogether[index.get(a)][index.get(b)];
    const either = klass.missedTogether[index.get(a)][index.get(a)] + klass.missedTogether[index.get(b)][index.get(b)] - both;
    await expect(row.locator('td.num')).toHaveText([String(both), String(either), `${Math.round(100 * both / either)}%`]);
  }
});

// axe-core's rules on the page as it stands: no violation.
const expectAccessible = (page) => expectAccessibleIn(page, sourceDir);

for (const width of widths) {
  test(`axe-core finds no violation at ${width} px, folded and unfolded; the screenshots`, async ({page}) => {
    await open(page, width);
    await expectAccessible(page);
    await page.screenshot({path: join(dir, `class-report-${width}.png`), fullPage: true});
    if (width === 1280) {
      // The guide's picture (docs/class-report.png): its top, 1000 px wide.
      await page.setViewportSize({width: 1000, height: 800});
      await page.screenshot({path: join(dir, 'class-report-guide.png'), fullPage: true,
        clip: {x: 0, y: 0, width: 1000, height: 1750}});
      await page.setViewportSize({width, height: 800});
    }
    await page.evaluate(() => document.querySelectorAll('details').forEach((d) => { d.open = true; }));
    await expectAccessible(page);
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(width);
    await page.screenshot({path: join(dir, `class-report-unfolded-${width}.png`), fullPage: true});
  });
}

test('the page is read by keyboard alone', async ({page}) => {
  await open(page, 1280);
  const first = klass.exercises[0].exercise;
  // From the top, Tab reaches the contents' link to the first exercise.
  let presses = 0;
  while (!await page.evaluate((id) => document.activeElement?.matches(`nav a[href="#ex-${id}"]`), first)) {
    await page.keyboard.press('Tab');
    expect(++presses).toBeLessThan(30);
  }
  expect(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle)).not.toBe('none');
  await page.keyboard.press('Enter');
  await expect(page).toHaveURL(new RegExp(`#ex-${first}$`));
  await expect(page.locator(`section[id="ex-${first}"] h2`)).toBeInViewport();
  // On from there, Tab reaches the section's first folded list, and Enter
  // unfolds it.
  await page.locator(`section[id="ex-${first}"] h2`).evaluate((h) => {
    h.tabIndex = -1;
    h.focus();
  });
  const summary = page.locator(`section[id="ex-${first}"] details summary`).first();
  presses = 0;
  while (!await summary.evaluate((s) => s === document.activeElement)) {
    await page.keyboard.press('Tab');
    expect(++presses).toBeLessThan(20);
  }
  await page.keyboard.press('Enter');
  await expect(summary.locator('..')).toHaveAttribute('open', '');
  await expect(summary.locator('xpath=..').locator('li').first()).toBeVisible();
});

test('numbers stand right-aligned, each in a cell of its own', async ({page}) => {
  await open(page, 1280);
  await page.evaluate(() => document.querySelectorAll('details').forEach((d) => { d.open = true; }));
  const cells = await page.evaluate(() => [...document.querySelectorAll('td, th')]
    .filter((cell) => /^\d+%?$/.test(cell.textContent.trim()))
    .map((cell) => ({text: cell.textContent, align: getComputedStyle(cell).textAlign})));
  expect(cells.length).toBeGreaterThan(50);
  for (const cell of cells) expect(cell, cell.text).toMatchObject({align: 'right'});
  const headers = await page.evaluate(() => [...document.querySelectorAll('th.num')]
    .map((th) => getComputedStyle(th).textAlign));
  expect(new Set(headers)).toEqual(new Set(['right']));
});

test('the page prints: the contents left out, nothing wider than the paper', async ({page}) => {
  await open(page, 1280);
  await page.emulateMedia({media: 'print'});
  await expect(page.locator('nav')).toBeHidden();
  await page.setViewportSize({width: 700, height: 1000});
  expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(700);
  const pdf = await page.pdf({path: join(dir, 'class-report.pdf'), format: 'A4', printBackground: true});
  expect(pdf.length).toBeGreaterThan(10_000);
});
