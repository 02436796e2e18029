// The engine's side of the page: runs in a Web Worker made from this
// function's own text (a page opened from disk may not load a worker
// script), or, where no worker can be had, on the page itself. scope is
// the worker's global object, or a stand-in with postMessage and onmessage.
// The build puts the WebAssembly engine (createQmvEngine) where the marker
// below stands.
function qmvEngineMain(scope) {
  /* QMV_ENGINE */

  let engine = null;
  let lastProgress = -1;
  const post = (message, transfer) => scope.postMessage(message, transfer || []);

  const ready = createQmvEngine({
    onProgress(fraction) {
      // A message per percent is plenty for a bar.
      const percent = Math.floor(fraction * 100);
      if (percent !== lastProgress) {
        lastProgress = percent;
        post({ event: "progress", fraction });
      }
    },
    onStatus(text) {
      post({ event: "status", text });
    },
  }).then((m) => {
    engine = m;
  });

  const json = (pointer) => JSON.parse(engine.UTF8ToString(pointer));

  function withText(text, use) {
    const size = engine.lengthBytesUTF8(text) + 1;
    const pointer = engine._malloc(size);
    try {
      engine.stringToUTF8(text, pointer, size);
      return use(pointer);
    } finally {
      engine._free(pointer);
    }
  }

  const operations = {
    language({ preferences }) {
      return { result: withText(preferences.join("\n"), (p) => json(engine._qmv_set_language(p))) };
    },
    texts() {
      return { result: json(engine._qmv_texts()) };
    },
    open({ name, bytes }) {
      const data = new Uint8Array(bytes);
      // Where there is no memory for the bytes, the engine says so in the
      // windows' words.
      const pointer = engine._malloc(Math.max(1, data.length));
      try {
        if (pointer) engine.HEAPU8.set(data, pointer);
        return { result: withText(name, (n) => json(engine._qmv_open(pointer, data.length, n))) };
      } finally {
        engine._free(pointer);
      }
    },
    state({ id, options }) {
      return { result: json(engine._qmv_state(id, options)) };
    },
    edit({ id, options, answer }) {
      lastProgress = -1;
      return { result: json(engine._qmv_edit(id, options, answer)) };
    },
    map({ id, options, pixelsPerTile, after }) {
      const pointer = engine._qmv_map(id, options, pixelsPerTile, after ? 1 : 0);
      if (!pointer) return { result: null };
      const side = 128 * pixelsPerTile;
      const pixels = engine.HEAPU8.slice(pointer, pointer + side * side * 4);
      return { result: { side, pixels: pixels.buffer }, transfer: [pixels.buffer] };
    },
    tile({ id, options, row, column, after }) {
      return { result: json(engine._qmv_tile(id, options, row, column, after ? 1 : 0)) };
    },
    saved({ id, name }) {
      const pointer = withText(name, (n) => engine._qmv_saved(id, n));
      const answer = json(engine._qmv_last());
      if (!pointer) return { result: { error: answer.error } };
      const bytes = engine.HEAPU8.slice(pointer, pointer + answer.size);
      return { result: { bytes: bytes.buffer }, transfer: [bytes.buffer] };
    },
    delivered({ id, name, how, zip }) {
      return {
        result: withText(name, (n) => withText(zip || "", (z) => json(engine._qmv_delivered(id, n, how, z)))),
      };
    },
    close({ id }) {
      engine._qmv_close(id);
      return { result: true };
    },
  };

  // What the engine holds, in bytes: for a look from the browser's tools
  // (and the tests) at what open cards cost.
  scope.qmvMemoryInUse = () => (engine ? engine._qmv_memory_in_use() : 0);

  scope.onmessage = (event) => {
    const { seq, op } = event.data;
    ready
      .then(() => {
        const { result, transfer } = operations[op](event.data);
        post({ seq, result }, transfer);
      })
      .catch((error) => post({ seq, failure: String((error && error.message) || error) }));
  };
}
