// The engine's Web Worker, on either of the page's two engines. bundle.mjs
// puts an engine's loader (createRaevalEngine, emscripten's) and its .wasm
// bytes (raevalWasmBytes, a promise of them) in front of this module's
// bundle: the runner's (engine.js), which answers runs, analyses and
// decodings, or the checker's (checker.js), which answers sheets and checks.
// A worker may start on a request,
// given as JSON in the fragment of its script's URL (start.js), its input a
// string of one character per byte; it is answered as a message's would be,
// first. Each request names its type and carries an id, which its reply
// carries back (engine_client.js matches them):
//
//   {type: 'run', input, trace}   an input file's bytes (a Uint8Array), and
//                                 whether to record the trace of the query's
//                                 reading; answered by
//     {type: 'result', result}    what Module.evaluate returns, its output
//                                 file's pieces joined (output), with text:
//                                 the output file as the page shows it (its
//                                 first 16 MB, shownBytes) and elapsed, the
//                                 run's milliseconds;
//     {type: 'stack-exceeded'}    the trace overran the browser's stack;
//     {type: 'too-deep'}          the run overran it without the trace too;
//   {type: 'analyse', input}      answered by {type: 'analysis', analysis}:
//                                 the engine's tokens and tables of the file,
//                                 without evaluating any row;
//   {type: 'analyse', text}       the same for the file the editor's text
//                                 shows (codec.js), its bytes made here;
//   {type: 'decode', input}       answered by {type: 'decoded', text}: the
//                                 text the page shows for the bytes;
//   {type: 'sheet', sheet}        an exercise sheet's bytes, answered by
//                                 {type: 'sheet', sheet}: what the page shows
//                                 of it, or {error};
//   {type: 'check', sheet, exercise, query}  answered by {type: 'checked',
//                                 report}: the checker's report on the query
//                                 as the answer;
//   any request                   may be answered by {type: 'failed',
//                                 reason}: the engine cannot start in this
//                                 browser, or the request failed (a query
//                                 past the browser's stack, the heap
//                                 exhausted).
//
// A reply with done: true says that this worker is done with: an overrun of
// the browser's stack leaves the engine's own stack where it found it.
import {bytesToText, joinBytes, latin1Bytes, textToBytes} from './codec.js';

// The request this worker starts on, or null.
const asked = location.hash.length > 1 ? JSON.parse(decodeURIComponent(location.hash.slice(1))) : null;

// The engine, once the runner has run a small file: its code is compiled on
// its first call, which it then makes while the page itself is still
// loading. A worker that starts on a run makes that call with the run
// instead; the checker (which has no evaluate) makes it with its first sheet.
const engineReady = raevalWasmBytes().then((wasmBinary) => createRaevalEngine({wasmBinary})).then((engine) => {
  if (!asked && engine.evaluate) {
    engine.evaluate(textToBytes('PROJECT(SELECT(T, GT(a, 1)), a)\n\nT(a int, b char(1))\n1, \'x\'\n2, \'y\'\n'), {trace: true});
  }
  return engine;
});

// The most of an output file the page shows; Download output saves it whole.
const SHOWN_OUTPUT_BYTES = 16 << 20;

// The bytes the page shows of the output file's bytes: the whole file when
// it is small enough; otherwise its first lines, and its error line when it
// ends in one.
function shownPart(bytes, result) {
  if (bytes.length <= SHOWN_OUTPUT_BYTES) return bytes;
  const head = bytes.subarray(0, bytes.lastIndexOf(0x0a, SHOWN_OUTPUT_BYTES) + 1);
  if (!(result.line > 0 || result.column > 0 || result.status !== 0)) return head;
  return joinBytes([head, bytes.subarray(bytes.lastIndexOf(0x0a, bytes.length - 2) + 1)]);
}

// The reply to a request, without its id.
function answer(engine, message) {
  if (message.type === 'analyse') {
    return {type: 'analysis', analysis: engine.analyse(message.input ?? textToBytes(message.text))};
  }
  if (message.type === 'decode') return {type: 'decoded', text: bytesToText(message.input)};
  if (message.type === 'sheet') return {type: 'sheet', sheet: engine.readSheet(message.sheet)};
  if (message.type === 'check') {
    return {type: 'checked', report: engine.check(message.sheet, message.exercise, message.query)};
  }
  const {input, trace} = message;
  let result;
  const started = performance.now();
  try {
    result = engine.evaluate(input, {trace});
  } catch (error) {
    // Recording the trace takes stack; a query nested deeply enough for the
    // browser's short stack is run again without it, by a fresh worker. One
    // that overruns it even so is said to be too deep for this browser.
    if (error instanceof RangeError) return {type: trace ? 'stack-exceeded' : 'too-deep', done: true};
    throw error;
  }
  // The output file and its text are made here, so that a large output costs
  // the page's main thread nothing but drawing what is on screen.
  const {status, outputPieces, line, column} = result;
  const output = outputPieces && joinBytes(outputPieces);
  const shown = output ? shownPart(output, result) : null;
  return {type: 'result', result: {status, output, line, column, trace: result.trace,
    text: shown ? bytesToText(shown) : null, shownBytes: shown ? shown.length : 0,
    elapsed: performance.now() - started}};
}

// Answers the request once the engine is ready.
async function respond(request) {
  const {id} = request;
  let engine;
  try {
    engine = await engineReady;
  } catch (error) {
    postMessage({id, type: 'failed', reason: String(error), done: true});
    return;
  }
  let reply;
  try {
    reply = answer(engine, request);
  } catch (error) {
    const checker = request.type === 'check' || request.type === 'sheet';
    reply = {type: 'failed', done: true, reason: !(error instanceof RangeError) ? String(error)
      : checker ? 'the query nests too deeply for the stack this browser gives the checker (raeval-check checks it)'
        : 'the query nests too deeply for the stack this browser gives the engine'};
  }
  const output = reply.result?.output;
  postMessage({...reply, id}, output ? [output.buffer] : []);
}

if (asked) respond({...asked, input: latin1Bytes(asked.input)});
onmessage = (event) => respond(event.data);
