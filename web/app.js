// The page: files in, the engine's words and map out, saved games back.
// Every text that the program has designed comes from the engine; the
// page's own are only those that no desktop window has.
(function () {
  "use strict";

  const $ = (id) => document.getElementById(id);
  const openButton = $("open");
  const chooser = $("chooser");
  const boxes = $("boxes");
  const editButton = $("edit");
  const saveAllButton = $("save-all");
  const progressArea = $("progress-area");
  const progress = $("progress");
  const phase = $("phase");
  const note = $("note");
  const list = $("files");
  const question = $("question");

  let texts = null;
  let busy = false;
  const files = []; // { id, name, state, card, ... }

  // ---- The engine, in a worker where one can be had ----

  let seq = 0;
  const waiting = new Map();
  let channel = null;

  function onEngineMessage(data) {
    if (data.event === "progress") {
      progress.value = Math.round(data.fraction * 100);
      return;
    }
    if (data.event === "status") {
      phase.textContent = data.text;
      return;
    }
    const pending = waiting.get(data.seq);
    if (!pending) return;
    waiting.delete(data.seq);
    if ("failure" in data) pending.reject(new Error(data.failure));
    else pending.resolve(data.result);
  }

  function startEngine() {
    const source = "(" + qmvEngineMain.toString() + ")(self);";
    try {
      const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
      const worker = new Worker(url);
      let answered = false;
      worker.onmessage = (event) => {
        answered = true;
        onEngineMessage(event.data);
      };
      worker.onerror = (event) => {
        // A worker that cannot start (a browser that refuses them here):
        // the engine runs on the page instead.
        event.preventDefault();
        if (channel === worker && !answered) {
          worker.terminate();
          startOnPage();
        }
      };
      channel = worker;
      document.documentElement.dataset.engine = "worker";
    } catch (e) {
      startOnPage();
    }
  }

  function startOnPage() {
    const inside = {
      postMessage(message) {
        setTimeout(() => onEngineMessage(message), 0);
      },
      onmessage: null,
    };
    qmvEngineMain(inside);
    const pending = [...waiting.entries()];
    channel = {
      postMessage(message) {
        setTimeout(() => inside.onmessage({ data: message }), 0);
      },
    };
    document.documentElement.dataset.engine = "page";
    // What was sent to the worker that never started, sent again.
    for (const [, p] of pending) channel.postMessage(p.message);
  }

  function call(op, args, transfer) {
    return new Promise((resolve, reject) => {
      const message = Object.assign({ seq: ++seq, op }, args || {});
      waiting.set(message.seq, { resolve, reject, message });
      channel.postMessage(message, transfer || []);
    });
  }

  // ---- The conversions ----

  function chosenOptions() {
    let bits = 0;
    boxes.querySelectorAll("input[type=checkbox]").forEach((box, i) => {
      if (box.checked) bits |= 1 << i;
    });
    return bits;
  }

  function buildBoxes() {
    texts.choices.forEach((caption, i) => {
      const label = document.createElement("label");
      const box = document.createElement("input");
      box.type = "checkbox";
      box.id = "choice-" + i;
      box.addEventListener("change", redrawAll);
      label.append(box, " " + caption);
      boxes.append(label);
    });
  }

  // ---- One file ----

  const pixelsPerTile = () => Math.min(32, Math.max(1, Math.round(2 * (window.devicePixelRatio || 1))));

  function makeCard(file) {
    const li = document.createElement("li");
    li.className = "file";
    const heading = document.createElement("h3");
    heading.textContent = file.name;
    const summary = document.createElement("p");
    summary.className = "summary";
    const failure = document.createElement("p");
    failure.className = "failure";
    failure.setAttribute("role", "alert");
    const mapArea = document.createElement("div");
    mapArea.className = "map";
    const canvas = document.createElement("canvas");
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", texts.mapName);
    canvas.tabIndex = 0;
    const counts = document.createElement("p");
    counts.className = "counts";
    counts.id = "counts-" + file.id;
    canvas.setAttribute("aria-describedby", counts.id);
    const tile = document.createElement("p");
    tile.className = "tile";
    tile.setAttribute("aria-live", "polite");
    const notice = document.createElement("p");
    notice.className = "notice";
    mapArea.append(canvas, counts, tile);
    const details = document.createElement("details");
    const detailsSummary = document.createElement("summary");
    detailsSummary.textContent = "Details";
    const detailsText = document.createElement("pre");
    details.append(detailsSummary, detailsText);
    const actions = document.createElement("div");
    actions.className = "row";
    const save = document.createElement("button");
    save.type = "button";
    save.textContent = texts.save;
    save.title = texts.saveHint;
    save.hidden = true;
    save.addEventListener("click", () => saveFile(file));
    const saveAs = document.createElement("button");
    saveAs.type = "button";
    saveAs.textContent = texts.saveAs;
    saveAs.title = texts.saveAsHint;
    saveAs.hidden = true;
    saveAs.addEventListener("click", () => saveFileAs(file));
    actions.append(save, saveAs);
    li.append(heading, summary, failure, notice, mapArea, actions, details);
    list.append(li);

    canvas.addEventListener("pointermove", (event) => {
      const rect = canvas.getBoundingClientRect();
      const column = Math.floor(((event.clientX - rect.left) / rect.width) * 128);
      const row = Math.floor(((event.clientY - rect.top) / rect.height) * 128);
      showTile(file, row, column);
    });
    canvas.addEventListener("keydown", (event) => {
      const moves = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
      const move = moves[event.key];
      if (!move) return;
      event.preventDefault();
      file.row = Math.min(127, Math.max(0, (file.row ?? 63) + move[0]));
      file.column = Math.min(127, Math.max(0, (file.column ?? 63) + move[1]));
      showTile(file, file.row, file.column);
    });

    file.card = { li, summary, failure, notice, mapArea, canvas, counts, tile, detailsText, save, saveAs };
  }

  async function showTile(file, row, column) {
    if (row < 0 || row > 127 || column < 0 || column > 127) return;
    const answer = await call("tile", { id: file.id, options: chosenOptions(), row, column });
    file.card.tile.textContent = answer.line;
  }

  function showState(file, state) {
    file.state = state;
    const c = file.card;
    c.summary.textContent = state.summary;
    c.detailsText.textContent = state.details;
    c.notice.textContent = state.notice;
    c.notice.hidden = !state.notice;
    c.mapArea.hidden = !state.hasMap;
    c.counts.textContent = state.counts;
    c.save.hidden = !state.edited;
    c.saveAs.hidden = !state.edited || typeof window.showSaveFilePicker !== "function";
    file.li = c.li;
    c.li.dataset.kind = state.kind;
    c.li.dataset.edited = state.edited ? "yes" : "no";
  }

  async function drawMap(file) {
    if (!file.state || !file.state.hasMap) return;
    const options = chosenOptions();
    const ppt = pixelsPerTile();
    const [image, state] = await Promise.all([
      call("map", { id: file.id, options, pixelsPerTile: ppt }),
      call("state", { id: file.id, options }),
    ]);
    if (!image) return;
    const canvas = file.card.canvas;
    canvas.width = image.side;
    canvas.height = image.side;
    const context = canvas.getContext("2d");
    context.putImageData(new ImageData(new Uint8ClampedArray(image.pixels), image.side, image.side), 0, 0);
    file.card.counts.textContent = state.counts;
    file.card.canvas.dataset.options = String(options);
  }

  function redrawAll() {
    return Promise.all(files.map(drawMap));
  }

  async function openFiles(fileList) {
    if (busy) return;
    setBusy(true);
    try {
      for (const blob of fileList) {
        let bytes;
        try {
          bytes = await blob.arrayBuffer();
        } catch (e) {
          announce(fill(texts.cannotOpen, blob.name, e.message));
          continue;
        }
        const state = await call("open", { name: blob.name, bytes }, [bytes]);
        if (state.error) {
          announce(state.error);
          continue;
        }
        const file = { id: state.id, name: blob.name };
        files.push(file);
        makeCard(file);
        showState(file, state);
        await drawMap(file);
      }
    } finally {
      setBusy(false);
    }
  }

  // A designed message of the engine's with the file's name and the
  // reason put in.
  function fill(template, name, reason) {
    return template.replace(/\{(name|reason)\}/g, (_, key) => (key === "name" ? name : reason));
  }

  function announce(text) {
    note.textContent = text;
  }

  function setBusy(on) {
    busy = on;
    openButton.disabled = on;
    editButton.disabled = on || files.length === 0;
    for (const f of files) {
      f.card.save.disabled = on;
      f.card.saveAs.disabled = on;
    }
    updateSaveAll();
  }

  function updateSaveAll() {
    const edited = files.filter((f) => f.state && f.state.edited);
    saveAllButton.hidden = edited.length < 2;
    saveAllButton.disabled = busy;
  }

  // ---- Edit scenery ----

  // The damaged-file question; resolves true for Yes. No has the focus,
  // and Escape answers No.
  function ask(text) {
    return new Promise((resolve) => {
      $("question-text").textContent = text;
      const done = (answer) => {
        question.removeEventListener("cancel", onCancel);
        $("yes").onclick = null;
        $("no").onclick = null;
        question.close();
        resolve(answer);
      };
      const onCancel = (event) => {
        event.preventDefault();
        done(false);
      };
      question.addEventListener("cancel", onCancel);
      $("yes").onclick = () => done(true);
      $("no").onclick = () => done(false);
      question.showModal();
      $("no").focus();
    });
  }

  async function editAll() {
    if (busy || files.length === 0) return;
    setBusy(true);
    const options = chosenOptions();
    progressArea.hidden = false;
    try {
      for (const file of files) {
        file.card.failure.textContent = "";
        progress.value = 0;
        let answer = await call("edit", { id: file.id, options, answer: -1 });
        if (answer.outcome === "asked") {
          const yes = await ask(answer.question);
          if (yes) answer = await call("edit", { id: file.id, options, answer: 1 });
        }
        if (answer.outcome === "failed") file.card.failure.textContent = answer.error;
        showState(file, answer);
        await drawMap(file);
      }
    } finally {
      progress.value = 0;
      progressArea.hidden = true;
      setBusy(false);
    }
  }

  // ---- Saving ----

  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type: type || "application/octet-stream" }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  async function savedBytes(file, name) {
    const answer = await call("saved", { id: file.id, name });
    if (answer.error) {
      file.card.failure.textContent = answer.error;
      return null;
    }
    return new Uint8Array(answer.bytes);
  }

  // The card says where the bytes went, and what the document says of
  // saving under that name.
  async function delivered(file, name, how, zip) {
    const state = await call("delivered", { id: file.id, name, how, zip });
    if (!state.error) showState(file, state);
  }

  async function saveFile(file) {
    const bytes = await savedBytes(file, file.name);
    if (!bytes) return;
    download(file.name, bytes);
    await delivered(file, file.name, 0);
  }

  async function saveFileAs(file) {
    let handle;
    try {
      handle = await window.showSaveFilePicker({ suggestedName: file.name });
    } catch (e) {
      return; // cancelled
    }
    const bytes = await savedBytes(file, handle.name);
    if (!bytes) return;
    try {
      const writable = await handle.createWritable();
      await writable.write(bytes);
      await writable.close();
    } catch (e) {
      file.card.failure.textContent = fill(texts.cannotCreate, handle.name, e.message);
      return;
    }
    await delivered(file, handle.name, 1);
  }

  async function saveAll() {
    const zip = "saved-games.zip";
    const entries = {};
    const members = [];
    for (const file of files) {
      if (!file.state.edited) continue;
      const bytes = await savedBytes(file, file.name);
      if (!bytes) return;
      // Two files of one name are both kept; the copy's name keeps the
      // extension, so its trailer still fits it.
      let name = file.name;
      for (let n = 2; name in entries; ++n) {
        const dot = file.name.lastIndexOf(".");
        name = dot > 0 ? file.name.slice(0, dot) + " (" + n + ")" + file.name.slice(dot) : file.name + " (" + n + ")";
      }
      entries[name] = [bytes, { level: 0 }];
      members.push([file, name]);
    }
    download(zip, fflate.zipSync(entries), "application/zip");
    for (const [file, name] of members) await delivered(file, name, 2, zip);
  }

  // ---- Start ----

  async function start() {
    startEngine();
    texts = await call("texts");
    buildBoxes();
    const types = texts.openTypes[texts.openTypeIndex - 1];
    const accept = (types ? types.patterns : [])
      .filter((p) => /^\*\.[^*?[]+$/.test(p))
      .map((p) => p.slice(1));
    if (accept.length) chooser.accept = accept.join(",");
    openButton.title = texts.openHint;
    saveAllButton.title = texts.saveAllHint;
    openButton.disabled = false;
    openButton.addEventListener("click", () => chooser.click());
    chooser.addEventListener("change", () => {
      const chosen = [...chooser.files];
      chooser.value = "";
      openFiles(chosen);
    });
    editButton.addEventListener("click", editAll);
    saveAllButton.addEventListener("click", saveAll);
    document.addEventListener("dragover", (event) => {
      event.preventDefault();
      document.body.classList.add("dropping");
    });
    document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      document.body.classList.remove("dropping");
      if (event.dataTransfer && event.dataTransfer.files.length) openFiles([...event.dataTransfer.files]);
    });
    document.documentElement.dataset.ready = "yes";
  }

  if ("serviceWorker" in navigator && /^https?:$/.test(location.protocol)) {
    navigator.serviceWorker.register("sw.js").catch(() => {});
  }

  start();
})();
