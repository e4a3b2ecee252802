// The engine client's rules (web/engine_client.js) under node, its workers
// played by fakes that answer when told: only the latest request of a topic
// gets its reply, a cancelled or crashed worker is replaced and the requests
// it had not answered go to the new one, and a reply that says its worker is
// done with replaces it. The run the page's start sent before the client
// was made is the client's as if asked there, whatever the worker sent
// meanwhile. The checker's worker, whose code a script loads when it is
// first needed (web/later_worker.js), takes what it is sent meanwhile, and a
// script that fails to load fails the requests, and loads again on the next.
//
//   node engine_client_test.mjs SOURCE_DIR
import assert from 'node:assert/strict';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';

const workers = [];
class FakeWorker {
  constructor() {
    this.received = [];
    this.terminated = false;
    workers.push(this);
  }
  postMessage(message) {
    this.received.push(message);
  }
  terminate() {
    this.terminated = true;
  }
  // Answers the request with this id as the engine would.
  answer(id, reply) {
    this.onmessage({data: {...reply, id}});
  }
}
globalThis.Worker = FakeWorker;
// What the page's start leaves (start.js): its worker, the run it started
// on, and the events the worker sent before the client took it.
const started = (asked = null, early = []) => ({examples: [], worker: new FakeWorker(), asked, early,
  newWorker: () => new FakeWorker(), newCheckerWorker: () => new FakeWorker()});
globalThis.raevalStart = started();

const {EngineClient} = await import(pathToFileURL(join(process.argv[2], 'web/engine_client.js')).href);
const {LaterWorker} = await import(pathToFileURL(join(process.argv[2], 'web/later_worker.js')).href);

// The page's head, where a LaterWorker puts its script: each script put
// there loads (defining the function it names) or fails when told.
const scripts = [];
globalThis.document = {
  createElement: () => ({remove() {
    this.removed = true;
  }}),
  head: {append: (script) => scripts.push(script)},
};
const loadScript = (script, name) => {
  globalThis[name] = function code() {};
  script.onload();
};
globalThis.URL.createObjectURL = () => 'blob:checker';
const later = () => new LaterWorker('checker.js', 'raevalCheckerWorker');
const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
const settledWith = async (promise) => (await Promise.race([promise, Promise.resolve('pending')]));
const cases = [];
const test = (name, body) => cases.push([name, body]);

test('the first worker runs; other lanes start on their first request', async () => {
  const client = new EngineClient();
  const run = client.request('run', {type: 'run'});
  assert.equal(workers.at(-1), globalThis.raevalStart.worker);
  const analysis = client.request('analysis', {type: 'analyse'});
  const analyser = workers.at(-1);
  assert.notEqual(analyser, globalThis.raevalStart.worker);
  const [{id: runId}] = globalThis.raevalStart.worker.received.slice(-1);
  globalThis.raevalStart.worker.answer(runId, {type: 'result'});
  analyser.answer(analyser.received[0].id, {type: 'analysis'});
  assert.equal((await run).type, 'result');
  assert.equal((await analysis).type, 'analysis');
});

test('of two requests of a topic, the earlier one resolves to null, whichever is answered first', async () => {
  const client = new EngineClient();
  const first = client.request('analysis', {type: 'analyse', n: 1});
  const second = client.request('analysis', {type: 'analyse', n: 2});
  const worker = workers.at(-1);
  const [a, b] = worker.received;
  worker.answer(b.id, {type: 'analysis', n: 2});
  worker.answer(a.id, {type: 'analysis', n: 1});
  assert.equal(await first, null);
  assert.equal((await second).n, 2);
  // Topics of one lane do not make each other stale.
  const decoded = client.request('decode', {type: 'decode'});
  const analysed = client.request('analysis', {type: 'analyse'});
  const [c, d] = worker.received.slice(-2);
  worker.answer(c.id, {type: 'decoded'});
  worker.answer(d.id, {type: 'analysis'});
  assert.equal((await decoded).type, 'decoded');
  assert.equal((await analysed).type, 'analysis');
});

test('cancelling a request its worker is busy with replaces the worker, which takes the others', async () => {
  const client = new EngineClient();
  const sheet = client.request('sheet:a', {type: 'sheet'});
  const check = client.request('check', {type: 'check'});
  const old = workers.at(-1);
  client.cancel('sheet:a');
  assert.equal(await sheet, null);
  assert.equal(old.terminated, true);
  const fresh = workers.at(-1);
  assert.notEqual(fresh, old);
  assert.deepEqual(fresh.received.map((m) => m.type), ['check']);
  // The old worker's late reply is dropped; the new one's is taken.
  old.onmessage({data: {id: fresh.received[0].id, type: 'checked', from: 'old'}});
  assert.equal(await settledWith(check), 'pending');
  fresh.answer(fresh.received[0].id, {type: 'checked', from: 'new'});
  assert.equal((await check).from, 'new');
  // Cancelling a topic with nothing waiting replaces nothing.
  client.cancel('check');
  assert.equal(workers.at(-1), fresh);
});

test('a crashed worker fails the latest request of each topic and is replaced', async () => {
  const client = new EngineClient();
  const older = client.request('sheet:a', {type: 'sheet'});
  const latest = client.request('sheet:a', {type: 'sheet'});
  const other = client.request('sheet:b', {type: 'sheet'});
  const worker = workers.at(-1);
  worker.onerror({message: 'boom', preventDefault() {}});
  assert.equal(await older, null);
  assert.deepEqual(await latest, {type: 'failed', reason: 'boom'});
  assert.deepEqual(await other, {type: 'failed', reason: 'boom'});
  assert.equal(worker.terminated, true);
  const next = client.request('sheet:a', {type: 'sheet'});
  const fresh = workers.at(-1);
  assert.notEqual(fresh, worker);
  fresh.answer(fresh.received[0].id, {type: 'sheet'});
  assert.equal((await next).type, 'sheet');
});

test('a reply that says its worker is done with replaces it after it is delivered', async () => {
  const client = new EngineClient();
  const run = client.request('run', {type: 'run', trace: true});
  const worker = globalThis.raevalStart.worker;
  worker.answer(worker.received.at(-1).id, {type: 'stack-exceeded', done: true});
  assert.equal((await run).type, 'stack-exceeded');
  assert.equal(worker.terminated, true);
  const again = client.request('run', {type: 'run', trace: false});
  const fresh = workers.at(-1);
  assert.deepEqual(fresh.received.map((m) => m.trace), [false]);
  fresh.answer(fresh.received[0].id, {type: 'result'});
  assert.equal((await again).type, 'result');
});

test('the run sent before the client is adopted: its reply, sent before or after, resolves it', async () => {
  const asked = {type: 'run', input: 'x', id: 0};
  const earlyReply = {type: 'message', data: {id: 0, type: 'result', early: true}};
  globalThis.raevalStart = started(asked, [earlyReply]);
  const early = new EngineClient();
  assert.equal(early.adopted.message, asked);
  assert.equal((await early.adopted.reply).early, true);
  globalThis.raevalStart = started(asked);
  const client = new EngineClient();
  const worker = globalThis.raevalStart.worker;
  assert.deepEqual(worker.received, []);
  // Its ids are the client's own, not taken again.
  const analysis = client.request('analysis', {type: 'analyse'});
  assert.notEqual(workers.at(-1).received[0].id, 0);
  worker.answer(0, {type: 'result'});
  assert.equal((await client.adopted.reply).type, 'result');
  assert.equal(await settledWith(analysis), 'pending');
});

test('the adopted run is stopped and failed as a run asked by the client', async () => {
  const asked = {type: 'run', input: 'x', id: 0};
  globalThis.raevalStart = started(asked);
  const stopped = new EngineClient();
  const busy = globalThis.raevalStart.worker;
  stopped.cancel('run');
  assert.equal(await stopped.adopted.reply, null);
  assert.equal(busy.terminated, true);
  assert.deepEqual(workers.at(-1).received, []);
  // A worker that failed to start before the client took it fails the run.
  const crash = {type: 'error', message: 'boom', preventDefault() {}};
  globalThis.raevalStart = started(asked, [crash]);
  const failed = new EngineClient();
  assert.deepEqual(await failed.adopted.reply, {type: 'failed', reason: 'boom'});
  assert.equal(globalThis.raevalStart.worker.terminated, true);
});

test('the checker\'s worker loads its script on its first request, and is sent what came meanwhile', async () => {
  globalThis.raevalStart.newCheckerWorker = later;
  const client = new EngineClient();
  const before = workers.length;
  const first = client.request('sheet:a', {type: 'sheet'});
  const check = client.request('check', {type: 'check'});
  assert.equal(workers.length, before);
  assert.equal(scripts.length, 1);
  assert.equal(scripts[0].src, 'checker.js');
  loadScript(scripts[0], 'raevalCheckerWorker');
  await tick();
  const worker = workers.at(-1);
  assert.deepEqual(worker.received.map((m) => m.type), ['sheet', 'check']);
  worker.answer(worker.received[1].id, {type: 'checked'});
  worker.answer(worker.received[0].id, {type: 'sheet'});
  assert.equal((await check).type, 'checked');
  assert.equal((await first).type, 'sheet');
  // A worker replaced starts on the script loaded already, with the
  // requests the old one had not answered.
  client.request('check', {type: 'check'});
  client.request('sheet:a', {type: 'sheet'});
  client.cancel('sheet:a');
  await tick();
  assert.equal(scripts.length, 1);
  assert.notEqual(workers.at(-1), worker);
  assert.deepEqual(workers.at(-1).received.map((m) => m.type), ['check']);
});

test('a checker\'s script that fails to load fails its requests; the next request loads it again', async () => {
  // A page of its own: the module afresh, no script loaded yet.
  scripts.length = 0;
  delete globalThis.raevalCheckerWorker;
  const {LaterWorker: Fresh} = await import(pathToFileURL(join(process.argv[2], 'web/later_worker.js')).href +
    '?fails');
  globalThis.raevalStart.newCheckerWorker = () => new Fresh('checker.js', 'raevalCheckerWorker');
  const client = new EngineClient();
  // Made ready before any request: the script is asked for now.
  client.prepare('check');
  assert.equal(scripts.length, 1);
  const before = workers.length;
  const check = client.request('check', {type: 'check'});
  scripts[0].onerror();
  const failed = await check;
  assert.equal(failed.type, 'failed');
  assert.match(failed.reason, /checker\.js could not be loaded/);
  assert.equal(scripts[0].removed, true);
  // No request, no second try; the next request tries again.
  await tick();
  assert.equal(scripts.length, 1);
  const again = client.request('check', {type: 'check'});
  assert.equal(scripts.length, 2);
  loadScript(scripts[1], 'raevalCheckerWorker');
  await tick();
  assert.equal(workers.length, before + 1);
  const worker = workers.at(-1);
  worker.answer(worker.received[0].id, {type: 'checked'});
  assert.equal((await again).type, 'checked');
});

let failures = 0;
for (const [name, body] of cases) {
  globalThis.raevalStart = started();
  try {
    await body();
    console.log('ok   ' + name);
  } catch (error) {
    ++failures;
    console.log('FAIL ' + name + '\n' + error.stack);
  }
}
process.exit(failures ? 1 : 0);
