// The page's script: quillmap.convert(files, args), which runs the program
// in a Web Worker over the files' bytes, and the form that drives it.
(function () {
  "use strict";

  // The most the page reads at once: the engine's memory is 32-bit, and the
  // document and the program's own tables need room beside the files.
  var LIMIT = 1024 * 1024 * 1024;

  var workerUrl = null;
  var worker = null;
  var queue = [];
  var running = null;
  var nextId = 1;

  function startWorker() {
    if (workerUrl === null) {
      var source = "(" + quillmapEngine.toString() + ")();";
      workerUrl = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    }
    worker = new Worker(workerUrl);
    worker.onmessage = function (event) {
      var job = running;
      running = null;
      if (event.data.broken) stopWorker();
      if (job && job.id === event.data.id) job.finish(event.data);
      pump();
    };
    worker.onerror = function (event) {
      var job = running;
      running = null;
      stopWorker();
      if (job) job.finish({ status: 1, document: new Uint8Array(0), output: "",
                            messages: "quillmap: the page's converter stopped: " + event.message + "\n" });
      pump();
    };
  }

  function stopWorker() {
    if (worker) worker.terminate();
    worker = null;
  }

  function pump() {
    if (running || queue.length === 0) return;
    running = queue.shift();
    if (!worker) startWorker();
    worker.postMessage(running.request);
  }

  function lower(name) { return name.toLowerCase(); }

  function isInput(name) { return /\.(shp|zip)$/i.test(name); }

  function stem(name) { return name.replace(/\.[^.]*$/, ""); }

  function givesOption(args, option) {
    var pattern = new RegExp("^[-/]" + option + "=", "i");
    return args.some(function (word) { return pattern.test(word); });
  }

  function valueOf(args, option) {
    var pattern = new RegExp("^[-/]" + option + "=", "i");
    for (var i = 0; i < args.length; ++i) {
      if (pattern.test(args[i])) return args[i].slice(option.length + 2);
    }
    return null;
  }

  // A layer's name from a file's: an ASCII letter, then letters, digits, "-"
  // and "_", told apart from the names before it.
  function layerName(name, taken) {
    var base = stem(name).replace(/[^A-Za-z0-9_-]/g, "_");
    if (!/^[A-Za-z]/.test(base)) base = "layer" + base;
    var unique = base;
    for (var n = 2; taken.has(lower(unique)); ++n) unique = base + "_" + n;
    taken.add(lower(unique));
    return unique;
  }

  // The whole command line for the files: the input and the output named by
  // them where the words do not name them, several inputs as layers.
  function commandFor(files, args) {
    var words = args.slice();
    var inputs = files.filter(function (f) { return isInput(f.name); });
    if (!givesOption(words, "shp") && !givesOption(words, "layer")) {
      if (inputs.length === 1) {
        words.push("-shp=" + inputs[0].name);
      } else {
        var taken = new Set();
        inputs.forEach(function (f) { words.push("-layer=" + layerName(f.name, taken), "-shp=" + f.name); });
      }
    }
    if (!givesOption(words, "svg")) {
      words.unshift("-svg=" + (inputs.length === 1 ? stem(inputs[0].name) : "map") + ".svg");
    }
    return words;
  }

  function entryOf(file) {
    if (typeof File !== "undefined" && file instanceof File) {
      return { name: file.name, file: file, size: file.size, key: file.size + ":" + file.lastModified };
    }
    var bytes = file.bytes instanceof Uint8Array ? file.bytes : new Uint8Array(file.bytes);
    return { name: file.name, bytes: bytes, size: bytes.length, key: null };
  }

  function failed(text, command) {
    return Promise.resolve({ status: 1, document: new Uint8Array(0), output: "", messages: text,
                             command: command });
  }

  // files: File objects or {name, bytes}; args: the command line's words.
  // A promise of {status, document, messages, output, command}.
  function convert(files, args) {
    var entries = Array.from(files || []).map(entryOf);
    var command = commandFor(entries, Array.from(args || []));
    var total = entries.reduce(function (sum, e) { return sum + e.size; }, 0);
    if (total > LIMIT) {
      return failed("quillmap: the files come to " + (total / 1048576).toFixed(0) +
                    " MB, more than the 1024 MB the page can read; convert them with the program\n", command);
    }
    var output = valueOf(command, "svg");
    return new Promise(function (resolve, reject) {
      var job = { id: nextId++, reject: reject };
      job.request = { id: job.id, files: entries.map(function (e) {
        return { name: e.name, file: e.file, bytes: e.bytes, key: e.key };
      }), args: command, output: output };
      job.finish = function (result) {
        resolve({ status: result.status, document: result.document, messages: result.messages,
                  output: result.output, command: command });
      };
      queue.push(job);
      pump();
    });
  }

  // Stops the conversion under way and those waiting: their promises are
  // rejected.
  function cancel() {
    var jobs = queue.splice(0);
    if (running) {
      jobs.unshift(running);
      running = null;
      stopWorker();
    }
    jobs.forEach(function (job) { job.reject(new Error("cancelled")); });
  }

  window.quillmap = { convert: convert, cancel: cancel };

  // ---- The form ----

  // The command line's own words: spaces part them, quotes hold spaces.
  function splitWords(text) {
    var words = [];
    var word = null;
    var quote = null;
    for (var i = 0; i < text.length; ++i) {
      var c = text[i];
      if (quote) {
        if (c === quote) quote = null;
        else word += c;
      } else if (c === '"' || c === "'") {
        quote = c;
        if (word === null) word = "";
      } else if (/\s/.test(c)) {
        if (word !== null) words.push(word);
        word = null;
      } else {
        word = (word === null ? "" : word) + c;
      }
    }
    if (word !== null) words.push(word);
    return words;
  }

  // The field names of a .dbf file, from its header.
  function tableFields(bytes) {
    var names = [];
    for (var at = 32; at + 32 <= bytes.length && bytes[at] !== 0x0d; at += 32) {
      var end = at;
      while (end < at + 11 && bytes[end] !== 0) ++end;
      names.push(new TextDecoder("latin1").decode(bytes.subarray(at, end)));
    }
    return names;
  }

  var chosen = [];
  var timer = null;
  var shownUrl = null;

  function $(id) { return document.getElementById(id); }

  function formArgs() {
    var args = [];
    document.querySelectorAll("[data-option]").forEach(function (input) {
      var value = input.type === "checkbox" ? (input.checked ? "1" : "") : input.value.trim();
      if (value !== "") args.push("-" + input.dataset.option + "=" + value);
    });
    return args.concat(splitWords($("other").value));
  }

  function setState(state) { document.body.dataset.state = state; }

  function showFields() {
    var list = $("fields");
    list.textContent = "";
    var dbf = chosen.find(function (f) { return /\.dbf$/i.test(f.name); });
    if (!dbf) return;
    dbf.slice(0, 65536).arrayBuffer().then(function (buffer) {
      tableFields(new Uint8Array(buffer)).forEach(function (name) {
        var option = document.createElement("option");
        option.value = name;
        list.appendChild(option);
      });
    });
  }

  function showFiles() {
    $("chosen").textContent = chosen.map(function (f) { return f.name; }).join(", ") || "no files yet";
  }

  function show(result) {
    if (shownUrl) URL.revokeObjectURL(shownUrl);
    shownUrl = null;
    var messages = $("messages");
    messages.textContent = result.messages;
    messages.className = result.status === 0 ? "" : "failure";
    $("command").textContent = "quillmap " + result.command.join(" ");
    var download = $("download");
    if (result.status === 0) {
      shownUrl = URL.createObjectURL(new Blob([result.document], { type: "image/svg+xml" }));
      $("map").src = shownUrl;
      $("map").hidden = false;
      download.href = shownUrl;
      download.download = valueOf(result.command, "svg").replace(/^.*\//, "");
      download.hidden = false;
      setState("done");
    } else {
      $("map").hidden = true;
      download.hidden = true;
      download.removeAttribute("href");
      setState("failed");
    }
  }

  function convertForm() {
    timer = null;
    if (chosen.length === 0) return;
    cancel();
    setState("converting");
    $("download").hidden = true;
    convert(chosen, formArgs()).then(show, function () {});
  }

  function later() {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(convertForm, 250);
  }

  function addFiles(list) {
    Array.from(list).forEach(function (file) {
      chosen = chosen.filter(function (f) { return lower(f.name) !== lower(file.name); });
      chosen.push(file);
    });
    showFiles();
    showFields();
    later();
  }

  function setUp() {
    var drop = $("drop");
    drop.addEventListener("dragover", function (event) {
      event.preventDefault();
      drop.classList.add("over");
    });
    drop.addEventListener("dragleave", function () { drop.classList.remove("over"); });
    drop.addEventListener("drop", function (event) {
      event.preventDefault();
      drop.classList.remove("over");
      addFiles(event.dataTransfer.files);
    });
    $("files").addEventListener("change", function (event) {
      chosen = [];
      addFiles(event.target.files);
    });
    $("options").addEventListener("input", later);
    $("options").addEventListener("change", later);
    $("options").addEventListener("submit", function (event) { event.preventDefault(); convertForm(); });
    $("cancel").addEventListener("click", function () {
      cancel();
      $("messages").textContent = "cancelled";
      setState("cancelled");
    });
    showFiles();
    setState("idle");
    // The form offers only the options this program has (its usage text
    // names each as "-name=").
    convert([], ["-help"]).then(function (usage) {
      document.querySelectorAll("[data-option]").forEach(function (input) {
        if (usage.output.indexOf("-" + input.dataset.option + "=") < 0) input.closest("label").hidden = true;
      });
    });
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", setUp);
  else setUp();
})();
