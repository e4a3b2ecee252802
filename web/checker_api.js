// Added to the checker's loader (emscripten's, checker_engine.cpp): the calls
// through which the page's checker worker reads a sheet and checks an answer.

// The bytes of a string as UTF-8 in the engine's heap, for the call of f
// with their place and size.
function withBytes(bytes, f) {
  const at = _malloc(Math.max(bytes.length, 1));
  if (at === 0) throw new RangeError('out of memory');
  HEAPU8.set(bytes, at);
  try {
    return f(at, bytes.length);
  } finally {
    _free(at);
  }
}

function sheetJson() {
  const from = _raevalSheetJson();
  const size = _raevalSheetJsonSize();
  if (size === 0) return {error: 'Out of memory'};
  return JSON.parse(new TextDecoder().decode(HEAPU8.subarray(from, from + size)));
}

// An exercise sheet's text (a Uint8Array) read: what the page shows of it,
// or {error: "LINE: message"} (checker_engine.cpp describes both).
Module['readSheet'] = function (sheet) {
  withBytes(sheet, (at, size) => _raevalSheet(at, size));
  return sheetJson();
};

// The checker's JSON report on query (a Uint8Array) as the answer to the
// exercise whose id has the bytes id (a Uint8Array) in the sheet, or {error}.
Module['check'] = function (sheet, id, query) {
  withBytes(sheet, (sheetAt, sheetSize) => withBytes(id, (idAt, idSize) =>
    withBytes(query, (queryAt, querySize) => _raevalCheck(sheetAt, sheetSize, idAt, idSize, queryAt, querySize))));
  return sheetJson();
};

// The name of every kind of mistake a hint may say (checker_engine.cpp).
Module['hintKinds'] = function () {
  _raevalHintKinds();
  return sheetJson();
};
