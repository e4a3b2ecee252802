// Added to the runner's loader (emscripten's, engine.cpp), after
// engine_heap.js: the calls through which the page's worker runs the engine
// and analyses a file.

// Runs the engine on the input file's bytes (a Uint8Array) and returns
// {status, outputPieces, line, column}: the command line's exit status (0,
// or 1 when memory ran out), the output file's bytes in the pieces the
// engine handed them over in (page_output.h: Uint8Arrays, in order; null
// when memory ran out before the input could be handed over), and where
// reading stopped when an error was raised: line, the input file's line
// (1-based), for an error while loading; column, the query's column
// (1-based), for an error in the query or a condition; 0 where it does not
// apply.
//
// With options.trace, the result also holds trace: the engine's reading of
// the query (trace_json.h describes its JSON; null when the tables could not
// be read or memory ran out), its strings as the engine writes every JSON
// string (io/json_writer.h).
Module['evaluate'] = function (input, options = {}) {
  const wantTrace = options.trace ? 1 : 0;
  Module['outputPieces'] = [];
  const status = withBytes(input, (at, size) => _raevalRun(at, size, wantTrace), null);
  const outputPieces = Module['outputPieces'];
  Module['outputPieces'] = [];
  if (status === null) return {status: 1, outputPieces: null, line: 0, column: 0, trace: null};
  return {
    status: status,
    outputPieces: outputPieces,
    line: _raevalErrorLine(),
    column: _raevalErrorColumn(),
    trace: wantTrace ? heapJson(_raevalTrace(), _raevalTraceSize(), null) : null,
  };
};

// The engine's analysis of the input file's bytes without evaluating a row:
// {bom, tokens, tables, error, keywords}, as trace_json.h describes it; with
// no tokens, tables or error where memory ran out.
Module['analyse'] = function (input) {
  const none = {bom: false, tokens: [], tables: [], error: null};
  if (withBytes(input, (at, size) => _raevalAnalyse(at, size), null) === null) return none;
  return heapJson(_raevalAnalysis(), _raevalAnalysisSize(), none);
};
