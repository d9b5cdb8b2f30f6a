// The worker's side of the page: behind the engine (quillmap.js), it holds
// the files it is sent in the engine's memory and runs the program over
// them, one conversion at a time.
var quillmapReady = new Promise(function (resolve) {
  if (runtimeInitialized) resolve();
  else Module.onRuntimeInitialized = resolve;
});
// What is held, by name: a key that tells a File sent again unchanged.
var quillmapHeld = new Map();

function quillmapText(text) {
  var size = lengthBytesUTF8(text) + 1;
  var at = _malloc(size) >>> 0;
  stringToUTF8(text, at, size);
  return at;
}

function quillmapWithText(text, use) {
  var at = quillmapText(text);
  try {
    return use(at);
  } finally {
    _free(at);
  }
}

async function quillmapHold(files) {
  var names = new Set(files.map(function (f) { return f.name; }));
  quillmapHeld.forEach(function (key, name) {
    if (!names.has(name)) {
      quillmapWithText(name, _quillmap_drop);
      quillmapHeld.delete(name);
    }
  });
  for (var i = 0; i < files.length; ++i) {
    var file = files[i];
    if (file.key !== null && quillmapHeld.get(file.name) === file.key) continue;
    var bytes = file.file ? new Uint8Array(await file.file.arrayBuffer()) : file.bytes;
    var at = quillmapWithText(file.name, function (name) {
      return _quillmap_hold(name, bytes.length) >>> 0;
    });
    if (at === 0) throw new Error("out of memory for '" + file.name + "'");
    HEAPU8.set(bytes, at);
    quillmapHeld.set(file.name, file.key);
  }
}

async function quillmapConvert(request) {
  await quillmapReady;
  await quillmapHold(request.files);
  var words = ["quillmap"].concat(request.args);
  var pointers = words.map(quillmapText);
  var argv = _malloc(4 * words.length) >>> 0;
  pointers.forEach(function (p, i) { HEAPU32[(argv >>> 2) + i] = p; });
  var status;
  try {
    status = _quillmap_run(words.length, argv);
  } finally {
    pointers.forEach(function (p) { _free(p); });
    _free(argv);
  }
  var output = UTF8ToString(_quillmap_output_text() >>> 0);
  var messages = UTF8ToString(_quillmap_error_text() >>> 0);
  var document = quillmapWithText(request.output, function (name) {
    var at = _quillmap_file_bytes(name) >>> 0;
    var size = _quillmap_file_size(name) >>> 0;
    var bytes = at === 0 ? new Uint8Array(0) : HEAPU8.slice(at, at + size);
    _quillmap_drop(name);
    return bytes;
  });
  return { status: status, document: document, messages: messages, output: output };
}

self.onmessage = function (event) {
  var request = event.data;
  quillmapConvert(request).then(function (result) {
    result.id = request.id;
    self.postMessage(result, [result.document.buffer]);
  }, function (error) {
    // The engine may be left unusable: the page starts another.
    self.postMessage({ id: request.id, status: 1, document: new Uint8Array(0), broken: true,
                       messages: "quillmap: " + (error && error.message ? error.message : error) + "\n",
                       output: "" });
  });
};
