// Build step for the page's folder:
//
//   node bundle.mjs WEB_DIR SOURCE_WEB_DIR EXAMPLES_DIR REFERENCE MESSAGES_H KEYWORDS_H CHECKER_GUIDE
//
// The page's scripts are ES modules (SOURCE_WEB_DIR/*.js); esbuild bundles
// them into classic scripts, so that the page also opens from disk, where
// module scripts cannot load:
// - WEB_DIR/page.js, from page.js and what it imports (CodeMirror included),
//   with every exercise sheet EXAMPLES_DIR/sheets/*.sheet as the module
//   "raeval:sheets" (each byte of a file as one character of a string, and
//   what the page shows of it, read by the checker's engine here, so that
//   the page lists the exercises without loading that engine; the build
//   fails when the engine refuses a sheet), and
//   what each keyword of KEYWORDS_H does, from REFERENCE, as the module
//   "raeval:meanings" (help.mjs, keywordMeanings; the build fails when one
//   has no meaning);
// - WEB_DIR/engine.js, the runner's worker's whole code as one function
//   (raevalWorker), and the bundle of start.js, which starts the workers
//   from that function's text, with every EXAMPLES_DIR/*.txt as the module
//   "raeval:examples" (in the same form). A worker's code is emscripten's
//   loader (WEB_DIR/raeval.js), the .wasm bytes (WEB_DIR/raeval.wasm)
//   deflated by zopfli and written in base64, and the bundle of worker.js;
// - WEB_DIR/checker.js, the checker's worker's whole code in the same form
//   (raevalCheckerWorker; WEB_DIR/raeval-checker.js and .wasm), which the
//   page loads when it first needs it (later_worker.js);
// - WEB_DIR/help.html, from REFERENCE (docs/reference.md): every message
//   of the output file with what causes it and what to do, and the
//   troubleshooting rows that name it, each with an anchor that the page's explanations link to; the build
//   fails when a message of MESSAGES_H has no entry or an entry no advice,
//   and when the page's explanations (explain.js) name a message MESSAGES_H
//   lacks or leave one of the output file's unexplained; and from
//   CHECKER_GUIDE (docs/checker.md), an entry for each kind of mistake a
//   hint names, which the page's hints link to: the build fails when a kind
//   the checker's engine names has none;
// - WEB_DIR/sw.js, the service worker that keeps the page for offline use
//   when it is served over HTTP(S) (sw_template.js).
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {readFileSync, readdirSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {join} from 'node:path';
import {build, buildSync} from 'esbuild';
import {minify} from 'terser';
import {EXPLAINED, NEVER_MET} from './explain.js';
import {checkExplained, helpPage, keywordMeanings} from './help.mjs';

const [webDir, sourceDir, examplesDir, reference, messagesHeader, keywordsHeader, checkerGuide] = process.argv.slice(2);

const examples = readdirSync(examplesDir)
  .filter((name) => name.endsWith('.txt'))
  .sort()
  .map((name) => ({name, input: readFileSync(join(examplesDir, name)).toString('latin1')}));
// The checker's engine, as the page's checker worker runs it.
const checker = await createRequire(import.meta.url)(join(webDir, 'raeval-checker.js'))(
  {wasmBinary: readFileSync(join(webDir, 'raeval-checker.wasm'))});
const sheetsDir = join(examplesDir, 'sheets');
const sheets = readdirSync(sheetsDir)
  .filter((name) => name.endsWith('.sheet'))
  .sort()
  .map((name) => {
    const bytes = readFileSync(join(sheetsDir, name));
    const described = checker.readSheet(new Uint8Array(bytes));
    if (described.error) throw new Error(`bundle: the sheet ${name} is refused: line ${described.error}`);
    return {name: name.replace(/\.sheet$/, ''), text: bytes.toString('latin1'), described};
  });
// The module "raeval:NAME", which exports NAME = value.
const dataModule = (name, value) => ({
  name: 'raeval-' + name,
  setup(on) {
    on.onResolve({filter: new RegExp(`^raeval:${name}$`)}, () => ({path: name, namespace: 'raeval-data'}));
    on.onLoad({filter: new RegExp(`^${name}$`), namespace: 'raeval-data'}, () => ({loader: 'js', contents:
      `export const ${name} = ${JSON.stringify(value)};\n`}));
  },
});

// A script as the page ships it: esbuild's bundle, which terser makes smaller
// still (by a few KB compressed, against the page's size budget); as it is
// when RAEVAL_WEB_DEBUG is set.
const debug = Boolean(process.env.RAEVAL_WEB_DEBUG);
const shipped = async (code) => debug ? code
  : (await minify(code, {ecma: 2022, compress: {passes: 2}, format: {comments: /^ Made by/}})).code;

const common = {bundle: true, format: 'iife', target: 'es2022', minify: !debug, write: false,
  legalComments: 'none', charset: 'utf8'};
const pageBundle = await build({...common, entryPoints: [join(sourceDir, 'page.js')],
  plugins: [dataModule('sheets', sheets),
    dataModule('meanings', keywordMeanings(readFileSync(reference, 'utf8'), readFileSync(keywordsHeader, 'utf8')))]});
writeFileSync(join(webDir, 'page.js'), await shipped(pageBundle.outputFiles[0].text));

// A worker's whole code as the function NAME: the .wasm bytes of WEB_DIR/ENGINE.wasm as the page
// carries them, deflated by zopfli (the smallest deflate stream, which the browser inflates
// itself), in base64 (through a host's gzip, the base64 of the bytes themselves comes out 40%
// larger); emscripten's loader WEB_DIR/ENGINE.js; and the bundle of worker.js.
const worker = buildSync({...common, entryPoints: [join(sourceDir, 'worker.js')]}).outputFiles[0].text;
function workerCode(name, engine) {
  const wasm = execFileSync('zopfli', ['--deflate', '-c', join(webDir, engine + '.wasm')], {maxBuffer: 1 << 26})
    .toString('base64');
  return `function ${name}() {
// The .wasm bytes, inflated: a promise of an ArrayBuffer, rejected (and so
// answered as any request the engine cannot start for) in a browser that
// cannot inflate them.
async function raevalWasmBytes() {
  const base64 = '${wasm}';
  let deflated;
  if (Uint8Array.fromBase64) {
    deflated = Uint8Array.fromBase64(base64);
  } else {
    const text = atob(base64);
    deflated = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) deflated[i] = text.charCodeAt(i);
  }
  const inflated = new Blob([deflated]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  return new Response(inflated).arrayBuffer();
}
${readFileSync(join(webDir, engine + '.js'), 'utf8')}
${worker}
}`;
}
const startBundle = await build({...common, entryPoints: [join(sourceDir, 'start.js')],
  plugins: [dataModule('examples', examples)]});
const engine = `// Made by web/bundle.mjs from raeval.js, raeval.wasm, web/worker.js and web/start.js.
// The runner's worker's whole code, which start.js runs in workers from its text:
${workerCode('raevalWorker', 'raeval')}

${startBundle.outputFiles[0].text}`;
writeFileSync(join(webDir, 'engine.js'), await shipped(engine));
writeFileSync(join(webDir, 'checker.js'), await shipped(`// Made by web/bundle.mjs from raeval-checker.js, raeval-checker.wasm and web/worker.js.
// The checker's worker's whole code, which later_worker.js runs in workers from its text:
${workerCode('raevalCheckerWorker', 'raeval-checker')}
`));

writeFileSync(join(webDir, 'help.html'), helpPage(readFileSync(reference, 'utf8'), readFileSync(messagesHeader, 'utf8'),
  readFileSync(checkerGuide, 'utf8'), checker.hintKinds()));
checkExplained(EXPLAINED, NEVER_MET, readFileSync(reference, 'utf8'), readFileSync(messagesHeader, 'utf8'));

// The service worker, with the files it keeps: the page's own, fetched when
// it is installed, and the checker's engine, kept once the page first loads
// it. Its version changes with any of their bytes.
const kept = ['./', 'index.html', 'page.css', 'page.js', 'engine.js', 'help.html',
  'manifest.webmanifest', 'icon.svg'];
const keptLater = ['checker.js'];
const version = createHash('sha256');
for (const file of [...kept.slice(1), ...keptLater]) version.update(readFileSync(join(webDir, file)));
writeFileSync(join(webDir, 'sw.js'), readFileSync(join(sourceDir, 'sw_template.js'), 'utf8')
  .replace('@VERSION@', 'raeval-' + version.digest('hex').slice(0, 16))
  .replace('@FILES@', JSON.stringify(kept))
  .replace('@LATER@', JSON.stringify(keptLater)));
