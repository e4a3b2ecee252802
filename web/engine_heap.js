// Added to both engines' loaders (emscripten's, engine.cpp and
// checker_engine.cpp), before their calls (engine_api.js, checker_api.js):
// bytes handed to the engine through its heap, and the engine's JSON read
// back from it.

// What f returns when called with the place and size of a copy of bytes (a
// Uint8Array) in the engine's heap, freed after the call; none where the
// heap has no room for them.
function withBytes(bytes, f, none) {
  const at = _malloc(Math.max(bytes.length, 1));
  if (at === 0) return none;
  HEAPU8.set(bytes, at);
  try {
    return f(at, bytes.length);
  } finally {
    _free(at);
  }
}

// The JSON of size bytes at from, as the engine writes every JSON (its one
// writer, io/json_writer.h: UTF-8 throughout), read; none where it is empty
// (memory ran out as it was written).
function heapJson(from, size, none) {
  if (size === 0) return none;
  return JSON.parse(new TextDecoder().decode(HEAPU8.subarray(from, from + size)));
}
