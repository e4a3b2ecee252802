// Added to the checker's loader (emscripten's, checker_engine.cpp), after
// engine_heap.js: the calls through which the page's checker worker reads a
// sheet and checks an answer.

const OUT_OF_MEMORY = {error: 'Out of memory'};

// The JSON that the last call left (checker_engine.cpp).
const sheetJson = () => heapJson(_raevalSheetJson(), _raevalSheetJsonSize(), OUT_OF_MEMORY);

// An exercise sheet's text (a Uint8Array) read: what the page shows of it,
// or {error: "LINE: message"} (checker_engine.cpp describes both).
Module['readSheet'] = function (sheet) {
  return withBytes(sheet, (at, size) => {
    _raevalSheet(at, size);
    return sheetJson();
  }, OUT_OF_MEMORY);
};

// The checker's JSON report on query (a Uint8Array) as the answer to the
// exercise whose id has the bytes id (a Uint8Array) in the sheet, or {error}.
Module['check'] = function (sheet, id, query) {
  return withBytes(sheet, (sheetAt, sheetSize) => withBytes(id, (idAt, idSize) =>
    withBytes(query, (queryAt, querySize) => {
      _raevalCheck(sheetAt, sheetSize, idAt, idSize, queryAt, querySize);
      return sheetJson();
    }, OUT_OF_MEMORY), OUT_OF_MEMORY), OUT_OF_MEMORY);
};

// The name of every kind of mistake a hint may say (checker_engine.cpp).
Module['hintKinds'] = function () {
  _raevalHintKinds();
  return sheetJson();
};
