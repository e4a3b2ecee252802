// The page's checker gives the command line's report: for each bundled sheet,
// each exercise's reference and every third mistake the audit makes of it,
// checked by the checker's engine (the page's build, under node) and by
// raeval-check --json; the answer's part of the two reports must be the same,
// verdicts, points, decision, counterexamples and hints alike.
//
//   node checker_identity.mjs WEB_DIR RAEVAL_CHECK SOURCE_DIR
//
// Exits 77 (skipped) when WEB_DIR has no checker engine, unless
// RAEVAL_WEB_REQUIRED is set.
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';

const [webDir, raevalCheck, source] = process.argv.slice(2).map((a) => resolve(a));
if (!existsSync(join(webDir, 'raeval-checker.js'))) {
  console.log(`skipped: ${webDir}/raeval-checker.js is missing (make web)`);
  process.exit(process.env.RAEVAL_WEB_REQUIRED ? 1 : 77);
}
const create = createRequire(import.meta.url)(join(webDir, 'raeval-checker.js'));
const checker = await create({wasmBinary: readFileSync(join(webDir, 'raeval-checker.wasm'))});
const work = mkdtempSync(join(tmpdir(), 'raeval-checker-identity-'));
const encode = (text) => new TextEncoder().encode(text);

// The command line's report of query as the answer to exercise id.
function nativeAnswer(sheetPath, id, query) {
  const answer = join(work, `${id}.txt`);
  writeFileSync(answer, `${query}\n`);
  let out;
  try {
    out = execFileSync(raevalCheck, ['--json', '--exercise', id, sheetPath, answer]);
  } catch (error) {
    out = error.stdout;  // status 1 for an answer that is not right
  }
  return JSON.parse(out.toString('utf8')).submissions[0].answers[0];
}

let compared = 0;
let failures = 0;
const sheets = join(source, 'examples', 'sheets');
for (const name of readdirSync(sheets).filter((f) => f.endsWith('.sheet')).sort()) {
  const sheetPath = join(sheets, name);
  const sheet = readFileSync(sheetPath);
  const audit = JSON.parse(execFileSync(raevalCheck, ['--audit', '--json', sheetPath]).toString('utf8'));
  for (const reference of audit.references) {
    const queries = [reference.query, ...reference.mutants.filter((_, i) => i % 3 === 0).map((m) => m.query)];
    for (const query of queries) {
      const page = checker.check(new Uint8Array(sheet), encode(reference.exercise), encode(query));
      const pageAnswer = page.error ? page : page.submissions[0].answers[0];
      const expected = JSON.stringify(nativeAnswer(sheetPath, reference.exercise, query));
      const actual = JSON.stringify(pageAnswer);
      ++compared;
      if (actual !== expected) {
        ++failures;
        console.log(`FAIL ${name} ${reference.exercise}: ${query}\n  native: ${expected}\n  page:   ${actual}`);
      }
    }
  }
}
rmSync(work, {recursive: true, force: true});
console.log(`${compared} answers compared, ${failures} differ`);
process.exit(failures === 0 && compared > 0 ? 0 : 1);
