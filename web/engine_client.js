// The page's one way to the engine: requests and their replies, matched by
// id, over three workers (worker.js): one runs files, one analyses the text
// as it is typed and decodes large files, both on the runner's engine, and
// one reads sheets and checks answers, on the checker's, which it loads when
// it is first needed; so that a long run never holds up the colours or a
// check.
//
// A request names its topic: "run", "analysis", "decode", "check", or
// "sheet:KEY" for the sheet kept under KEY. Of the requests of one topic only
// the latest counts: its promise resolves to the worker's reply, and any
// earlier one's to null (stale) when its reply comes, or at once when the
// topic is cancelled. A caller acts on a reply that is not null and on
// nothing else.
//
// A worker is replaced here and nowhere else: when a request is cancelled
// while its worker is busy with it (a run that does not end, stopped), when
// the worker crashed (its requests then resolve to {type: 'failed',
// reason}), and when a reply says the worker is done with (done: true, the
// browser's stack overrun). Requests that the old worker had not answered
// are sent to the new one.
//
// The run lane's first worker is the one start.js started, and the run it
// was sent then is this client's as if asked here (adopted).
import {firstWorker, newCheckerWorker, newWorker} from './started.js';

const laneOf = (topic) => (topic === 'run' ? 'run' : topic === 'analysis' || topic === 'decode' ? 'analysis' : 'checker');

export class EngineClient {
  constructor() {
    this.lanes = new Map();  // lane: {worker, pending: Map(id: {topic, message, resolve})}
    this.latest = new Map();  // topic: the id of its latest request
    this.sent = 0;  // ids from 1: 0 is the adopted run's
    const {worker, asked, early} = firstWorker();
    this.start('run', worker);
    // The run sent before this client was made: {message, reply}, reply
    // resolving as any request's does; or null.
    this.adopted = asked && {message: asked, reply: this.expect('run', asked.id, asked)};
    for (const event of early) (event.type === 'message' ? worker.onmessage : worker.onerror)(event);
  }

  // The lane's worker, started now when it has none.
  start(lane, worker = lane === 'checker' ? newCheckerWorker() : newWorker()) {
    const entry = {worker, pending: this.lanes.get(lane)?.pending ?? new Map()};
    this.lanes.set(lane, entry);
    worker.onmessage = (event) => {
      if (this.lanes.get(lane) === entry) this.receive(lane, event.data);
    };
    const crashed = (event) => {
      event.preventDefault?.();
      if (this.lanes.get(lane) !== entry) return;
      const reason = event.message || 'the engine stopped';
      const waiting = [...entry.pending.values()];
      entry.pending.clear();
      this.replace(lane);
      for (const request of waiting) this.settle(request, {type: 'failed', reason});
    };
    worker.onerror = crashed;
    worker.onmessageerror = crashed;
    return entry;
  }

  // Has the worker of the topic's lane load its engine now, where it loads
  // it only when needed (the checker's), so that the first request of the
  // topic does not wait for that.
  prepare(topic) {
    const lane = laneOf(topic);
    (this.lanes.get(lane) ?? this.start(lane)).worker.start?.();
  }

  // Sends the request; resolves as the rule above says.
  request(topic, message) {
    const id = ++this.sent;
    const reply = this.expect(topic, id, message);
    this.lanes.get(laneOf(topic)).worker.postMessage({...message, id});
    return reply;
  }

  // The reply to the request of this id, sent or about to be, as the latest
  // of its topic.
  expect(topic, id, message) {
    this.latest.set(topic, id);
    const lane = laneOf(topic);
    const entry = this.lanes.get(lane) ?? this.start(lane);
    return new Promise((resolve) => entry.pending.set(id, {id, topic, message, resolve}));
  }

  // The topic's request, if any is waiting, resolves to null; a worker busy
  // with it is replaced.
  cancel(topic) {
    this.latest.delete(topic);
    const lane = laneOf(topic);
    const entry = this.lanes.get(lane);
    if (!entry) return;
    const waiting = [...entry.pending.values()].filter((request) => request.topic === topic);
    if (!waiting.length) return;
    for (const request of waiting) entry.pending.delete(request.id);
    this.replace(lane);
    for (const request of waiting) request.resolve(null);
  }

  receive(lane, reply) {
    const entry = this.lanes.get(lane);
    const request = entry.pending.get(reply.id);
    if (!request) return;
    entry.pending.delete(reply.id);
    if (reply.done) this.replace(lane);
    this.settle(request, reply);
  }

  settle(request, reply) {
    request.resolve(this.latest.get(request.topic) === request.id ? reply : null);
  }

  // A new worker for the lane, which takes the requests still waiting.
  replace(lane) {
    const old = this.lanes.get(lane);
    old.worker.terminate();
    const entry = this.start(lane);
    for (const request of entry.pending.values()) entry.worker.postMessage({...request.message, id: request.id});
  }
}
