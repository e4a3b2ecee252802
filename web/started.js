// What engine.js made before the page's modules run, for them. engine.js, a
// classic script of its own in the page's head, holds the worker's whole
// code (its loader, its .wasm bytes and worker.js) and start.js, which starts
// the first worker on the first example's run, so that the engine loads and
// runs while page.js, which holds the editor and comes last, is still read.
// Classic scripts share nothing but globals, and modules cannot load from a
// page opened from disk: the one name start.js defines for the page's
// modules is read here, and nowhere else.

// The bundled examples, [{name, input}], each byte of a file one character.
export const bundledExamples = raevalStart.examples;

// The example opened when no other file is.
export const DEFAULT_EXAMPLE = raevalStart.defaultExample;

// The example the start opens, as it is, or null (start.js).
export const startingExample = raevalStart.example;

// The worker start.js started: {worker, asked, early}: the run it started
// on (with id 0), or null; the events the worker has sent since, in order,
// which its new owner handles.
export const firstWorker = () => ({worker: raevalStart.worker, asked: raevalStart.asked, early: raevalStart.early});

// The output pane's view (output.js), the one start.js showed the first
// run's output in, if it did.
export const outputView = () => raevalStart.outputView();

// A new worker on the same code.
export const newWorker = () => raevalStart.newWorker();

// A new worker on the checker's code (checker.js), which it loads when it is
// first sent a request or started (later_worker.js).
export const newCheckerWorker = () => raevalStart.newCheckerWorker();
