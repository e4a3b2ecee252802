// The page's words for a hint level that the checker could not fill
// (web/hints.js, NO_REPAIR) are the checker's own: raeval-check's report of
// an answer that no change of one or two places repairs says them on
// level 3, where the page, given the JSON report's empty level, says
// NO_REPAIR; level 1 names the step where the answer goes wrong.
//
//   node hint_words.mjs RAEVAL_CHECK SOURCE_DIR
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';

const [raevalCheck, source] = process.argv.slice(2);
const {NO_REPAIR} = await import(pathToFileURL(join(source, 'web/hints.js')).href);

// Cid alone where the reference gives Ann and Bob: too far from it for one
// or two changes.
const SHEET = `=== sheet Words
--- hints all
=== instance people visible
P(name char(8), age int)
'Ann', 30
'Bob', 39
'Cid', 45

=== exercise far
--- reference PROJECT(SELECT(P, LT(age, 40)), name)
`;
const ANSWER = "PROJECT(SELECT(P, AND(GT(age, 40), EQ(name, 'Cid'))), name)\n";

const work = mkdtempSync(join(tmpdir(), 'raeval-hint-words-'));
try {
  writeFileSync(join(work, 'words.sheet'), SHEET);
  writeFileSync(join(work, 'far.txt'), ANSWER);
  const run = (format) => {
    try {
      return execFileSync(raevalCheck, [...format, join(work, 'words.sheet'), join(work, 'far.txt')]).toString('utf8');
    } catch (error) {
      assert.equal(error.status, 1, `raeval-check failed: ${error.stderr}`);
      return error.stdout.toString('utf8');
    }
  };
  // The JSON report, which the page reads, leaves the repair's level empty
  // and places hint 1 at the condition that lets Cid through...
  const {hints} = JSON.parse(run(['--json'])).submissions[0].answers[0];
  assert.deepEqual([hints.levels, hints.where?.text, hints.repair], [3, 'GT(age, 40)', null]);
  // ...and the plain report says the empty level in the words the page says.
  const report = run([]);
  assert.ok(report.includes('hint 1, where: columns 23-33: GT(age, 40)\n'), report);
  assert.ok(report.includes(`hint 3, repair: ${NO_REPAIR}\n`), report);
  console.log(`the page's words for an empty level are the checker's: "${NO_REPAIR}"`);
} finally {
  rmSync(work, {recursive: true, force: true});
}
