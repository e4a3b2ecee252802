// axe-core's rules (from node_modules, as package-lock.json pins it) on a
// page as it stands, for the browser tests.
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {expect} from '@playwright/test';

// Fails the test with each violation axe-core finds on page (its rule and
// the first elements it names); sourceDir holds node_modules.
export async function expectAccessible(page, sourceDir) {
  if (!await page.evaluate(() => typeof window.axe !== 'undefined'))
    await page.evaluate(readFileSync(join(sourceDir, 'node_modules/axe-core/axe.min.js'), 'utf8'));
  const violations = await page.evaluate(async () => (await window.axe.run(document)).violations
    .map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join('; ')}`));
  expect(violations).toEqual([]);
}
