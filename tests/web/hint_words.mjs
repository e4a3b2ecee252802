// The words the page shows for a hint level are the checker's own: the JSON
// report that the page reads says each level given ("texts") as
// raeval-check's plain report words it, for an answer that no change of one
// or two places repairs (level 1 names the step where it goes wrong, level
// 3 is empty) and for one repaired, and the page's code keeps no copy of a
// sentence the checker says there.
//
//   node hint_words.mjs RAEVAL_CHECK SOURCE_DIR
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

const [raevalCheck, source] = process.argv.slice(2);

// Cid alone where the reference gives Ann and Bob: too far from it for one
// or two changes; thirty and under where the reference says under forty: a
// constant, repaired.
const SHEET = `=== sheet Words
--- hints all
=== instance people visible
P(name char(8), age int)
'Ann', 30
'Bob', 39
'Cid', 45

=== exercise far
--- reference PROJECT(SELECT(P, LT(age, 40)), name)

=== exercise near
--- reference PROJECT(SELECT(P, LT(age, 40)), name)
`;
const ANSWERS = "=== far\nPROJECT(SELECT(P, AND(GT(age, 40), EQ(name, 'Cid'))), name)\n" +
  '=== near\nPROJECT(SELECT(P, LTE(age, 30)), name)\n';

const work = mkdtempSync(join(tmpdir(), 'raeval-hint-words-'));
try {
  writeFileSync(join(work, 'words.sheet'), SHEET);
  writeFileSync(join(work, 'class.answers'), ANSWERS);
  const run = (format) => {
    try {
      return execFileSync(raevalCheck, [...format, join(work, 'words.sheet'), join(work, 'class.answers')])
        .toString('utf8');
    } catch (error) {
      assert.equal(error.status, 1, `raeval-check failed: ${error.stderr}`);
      return error.stdout.toString('utf8');
    }
  };
  const answers = JSON.parse(run(['--json'])).submissions[0].answers;
  const report = run([]);
  const said = new Set();
  for (const {exercise, hints} of answers) {
    assert.equal(hints.levels, 3, exercise);
    const says = hints.texts.map((text) => text.says);
    assert.equal(says.length, 3, exercise);
    // Each level's words, as the plain report's lines of the exercise give
    // them: the lines after "EXERCISE: verdict", indented.
    const block = report.slice(report.indexOf(`\n${exercise}: `) + 1).split('\n');
    const end = block.findIndex((line, i) => i > 0 && !line.startsWith(' '));
    const lines = block.slice(1, end).map((line) => line.match(/^ {2}hint [123], \w+: (.*)$/)?.[1]).filter(Boolean);
    assert.deepEqual(says, lines, `${exercise}: ${report}`);
    says.forEach((words) => said.add(words));
  }
  // The far answer's level 3 is empty (what the checker says of it reaches
  // the page in "texts" alone), and its level 1 places the condition that
  // lets Cid through.
  const far = answers.find((a) => a.exercise === 'far').hints;
  assert.deepEqual([far.where?.text, far.repair], ['GT(age, 40)', null]);
  const page = readdirSync(join(source, 'web')).filter((name) => name.endsWith('.js'))
    .map((name) => readFileSync(join(source, 'web', name), 'utf8')).join('\n');
  for (const words of said) {
    if (/^(columns? |PROJECT\()/.test(words)) continue;  // the answer's own text
    assert.ok(!page.includes(words), `the page keeps its own copy of the checker's "${words}"`);
  }
  console.log(`the page's hint words are the checker's report's: ${[...said].map((w) => `"${w}"`).join(', ')}`);
} finally {
  rmSync(work, {recursive: true, force: true});
}
