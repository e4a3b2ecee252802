// A worker whose code is loaded when it is first needed, so that the page's
// first visit does without it: a classic script of the page's folder, which
// defines a global function holding the worker's whole code (as engine.js
// does for the first worker), put in the page's head, as a page opened from
// disk can load it. A LaterWorker stands in for the Worker it starts: its
// owner sets onmessage, onerror and onmessageerror and calls postMessage and
// terminate as on a Worker; what it is sent before the worker has started is
// sent on, in order, once it has. Where the script cannot be loaded, onerror
// gets {type: 'error', message}, and the next LaterWorker of the script
// tries again.

// script: a promise of the Blob URL of its worker's code.
const loaded = new Map();

function workerUrl(script, name) {
  if (!loaded.has(script)) {
    loaded.set(script, new Promise((resolve, reject) => {
      const element = document.createElement('script');
      element.src = script;
      element.onload = () => resolve(URL.createObjectURL(new Blob([`(${globalThis[name].toString()})()`],
        {type: 'text/javascript'})));
      element.onerror = () => {
        loaded.delete(script);
        element.remove();
        reject(new Error(`the page's file ${script} could not be loaded`));
      };
      document.head.append(element);
    }));
  }
  return loaded.get(script);
}

export class LaterWorker {
  // script: the file's name; name: the global function it defines.
  constructor(script, name) {
    this.script = script;
    this.name = name;
    this.worker = null;
    this.waiting = [];
    this.loading = null;
    this.terminated = false;
    this.onmessage = this.onerror = this.onmessageerror = null;
  }

  // Loads the worker's code and starts it, unless begun already.
  start() {
    this.loading ??= workerUrl(this.script, this.name).then((url) => {
      if (this.terminated) return;
      this.worker = new Worker(url);
      this.worker.onmessage = (event) => this.onmessage?.(event);
      this.worker.onerror = (event) => this.onerror?.(event);
      this.worker.onmessageerror = (event) => this.onmessageerror?.(event);
      for (const message of this.waiting.splice(0)) this.worker.postMessage(message);
    }, (error) => {
      if (!this.terminated) this.onerror?.({type: 'error', message: error.message});
    });
  }

  postMessage(message) {
    if (this.worker) {
      this.worker.postMessage(message);
      return;
    }
    this.waiting.push(message);
    this.start();
  }

  terminate() {
    this.terminated = true;
    this.worker?.terminate();
  }
}
