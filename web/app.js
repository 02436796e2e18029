// The page: files in, the engine's words and map out, saved games back.
// Every text comes from the engine, the page's own words too. Loaded in
// the head, before anything else: the page's elements are looked up once
// the document is parsed.
(function () {
  "use strict";

  const $ = (id) => document.getElementById(id);
  let openButton, chooser, boxes, editButton, saveAllButton, progressArea, progress, phase, note, list, question;

  let texts = null;
  // Until the engine has answered, the page is busy too.
  let busy = true;
  const files = []; // { id, name, heading, state, card, ... }
  // Files dropped or chosen while the page was busy, in the order they came.
  const waiting = [];

  const fill = (template, values) => template.replace(/\{(\w+)\}/g, (_, key) => values[key]);

  // ---- The language: asked for at once; the engine chooses ----

  const LANGUAGE_KEY = "qmv-language";

  // Best first: the language the address asks for (?lang=fr), which is
  // kept for the next visits, or the one kept from before; then the
  // browser's. The engine takes the first it has, else English.
  function languagePreferences() {
    const asked = new URLSearchParams(location.search).get("lang");
    let kept = null;
    try {
      if (asked) localStorage.setItem(LANGUAGE_KEY, asked);
      kept = localStorage.getItem(LANGUAGE_KEY);
    } catch (e) {
      // No storage here (a private window, a page from disk that may not
      // keep any): the address's choice holds for this visit.
    }
    return [asked || kept, ...(navigator.languages || [navigator.language])].filter(Boolean);
  }

  const preferences = languagePreferences();
  // The English words the page was built with show at once; where another
  // language may replace them, they wait for the engine's rather than
  // flash by.
  if (!/^en(-|$)/i.test(preferences[0] || "en")) document.documentElement.dataset.texts = "pending";

  // ---- Drops: from the first moment, so that the browser never opens a
  // dropped file itself and leaves the page ----

  const dragging = (on) => document.body && document.body.classList.toggle("dropping", on);
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    dragging(true);
  });
  document.addEventListener("dragleave", (event) => {
    if (!event.relatedTarget) dragging(false);
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    dragging(false);
    if (event.dataTransfer && event.dataTransfer.files.length) take([...event.dataTransfer.files]);
  });

  // ---- The engine, in a worker where one can be had ----

  let seq = 0;
  const answers = new Map();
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
    const pending = answers.get(data.seq);
    if (!pending) return;
    answers.delete(data.seq);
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
    const pending = [...answers.entries()];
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
      answers.set(message.seq, { resolve, reject, message });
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

  // Whole device pixels per tile, as many as the map's place on the
  // screen holds, so that it stays sharp and shows every tile.
  function pixelsPerTile(canvas) {
    const side = canvas.clientWidth || 256;
    return Math.min(32, Math.max(1, Math.floor((side * (window.devicePixelRatio || 1)) / 128)));
  }

  const element = (tag, className, text) => {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  };

  // The second card of a name is "NAME (2)", and so on, so that two cards
  // of one file can be told apart.
  function headingFor(name) {
    const copies = files.filter((f) => f.name === name).map((f) => f.copy);
    const copy = copies.length ? Math.max(...copies) + 1 : 1;
    return { copy, heading: copy === 1 ? name : fill(texts.copyHeading, { name, copy }) };
  }

  function makeLegend(file) {
    const key = element("div", "legend");
    const title = element("p", "legend-title", texts.mapKey);
    title.id = "legend-" + file.id;
    const items = element("ul");
    items.setAttribute("aria-labelledby", title.id);
    const swatch = (rgb, mark) => {
      const s = element("span", mark ? "swatch mark" : "swatch");
      s.style.setProperty("--swatch", "#" + rgb.toString(16).padStart(6, "0"));
      s.setAttribute("aria-hidden", "true");
      return s;
    };
    for (const entry of texts.legend) {
      const item = element("li");
      item.append(swatch(entry.rgb, false), entry.name);
      items.append(item);
    }
    const mark = element("li");
    mark.append(swatch(texts.mark.rgb, true), texts.mark.name);
    items.append(mark);
    key.append(title, items);
    return key;
  }

  function makeViewSwitch(file) {
    const view = element("fieldset", "view");
    view.append(element("legend", null, texts.viewLegend));
    for (const [after, caption] of [[false, texts.viewBefore], [true, texts.viewAfter]]) {
      const label = element("label");
      const radio = element("input");
      radio.type = "radio";
      radio.name = "view-" + file.id;
      radio.value = after ? "after" : "before";
      radio.checked = after === file.after;
      radio.addEventListener("change", () => {
        if (radio.checked) setView(file, after);
      });
      label.append(radio, " " + caption);
      view.append(label);
    }
    return view;
  }

  function setView(file, after) {
    file.after = after;
    for (const radio of file.card.view.querySelectorAll("input")) radio.checked = (radio.value === "after") === after;
    drawMap(file);
    if (file.pointed) showTile(file, file.pointed.row, file.pointed.column);
  }

  function makeCard(file) {
    const li = element("li", "file");
    const head = element("div", "card-head");
    const heading = element("h3", null, file.heading);
    heading.tabIndex = -1;
    const close = element("button", "close", "\u00d7");
    close.type = "button";
    close.setAttribute("aria-label", fill(texts.closeLabel, { name: file.heading }));
    close.title = close.getAttribute("aria-label");
    close.addEventListener("click", () => closeFile(file));
    head.append(heading, close);
    const summary = element("p", "summary");
    const failure = element("p", "failure");
    failure.setAttribute("role", "alert");
    const outcome = element("p", "outcome");
    outcome.setAttribute("role", "status");
    const mapArea = element("div", "map");
    const frame = element("div", "map-frame");
    const canvas = element("canvas");
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", texts.mapName);
    canvas.tabIndex = 0;
    const cursor = element("div", "cursor");
    cursor.hidden = true;
    frame.append(canvas, cursor);
    const side = element("div", "map-side");
    const counts = element("p", "counts");
    counts.id = "counts-" + file.id;
    canvas.setAttribute("aria-describedby", counts.id);
    const tile = element("p", "tile");
    tile.setAttribute("aria-live", "polite");
    const view = makeViewSwitch(file);
    side.append(view, counts, tile, makeLegend(file));
    mapArea.append(frame, side);
    const notice = element("p", "notice");
    const details = element("details");
    const detailsText = element("pre");
    details.append(element("summary", null, texts.details), detailsText);
    const actions = element("div", "row");
    const save = element("button", null, texts.save);
    save.type = "button";
    save.title = texts.saveHint;
    save.hidden = true;
    save.addEventListener("click", () => saveFile(file));
    const saveAs = element("button", null, texts.saveAs);
    saveAs.type = "button";
    saveAs.title = texts.saveAsHint;
    saveAs.hidden = true;
    saveAs.addEventListener("click", () => saveFileAs(file));
    actions.append(save, saveAs);
    li.append(head, summary, failure, outcome, notice, mapArea, actions, details);
    list.append(li);

    canvas.addEventListener("pointermove", (event) => {
      const rect = canvas.getBoundingClientRect();
      const column = Math.floor(((event.clientX - rect.left) / rect.width) * 128);
      const row = Math.floor(((event.clientY - rect.top) / rect.height) * 128);
      showTile(file, row, column);
    });
    canvas.addEventListener("pointerleave", () => {
      if (document.activeElement === canvas && file.row !== undefined) showTile(file, file.row, file.column);
      else clearTile(file);
    });
    canvas.addEventListener("keydown", (event) => {
      const moves = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
      const move = moves[event.key];
      if (!move) return;
      event.preventDefault();
      file.row = Math.min(127, Math.max(0, (file.row ?? 63) + move[0]));
      file.column = Math.min(127, Math.max(0, (file.column ?? 63) + move[1]));
      placeCursor(file);
      showTile(file, file.row, file.column);
    });
    canvas.addEventListener("focus", () => placeCursor(file));
    canvas.addEventListener("blur", () => {
      cursor.hidden = true;
    });
    // A new place on the screen (a turned phone, a zoom) may take more or
    // fewer pixels a tile.
    const resized = new ResizeObserver(() => {
      if (file.card && file.drawnAt !== pixelsPerTile(canvas)) drawMap(file);
    });
    resized.observe(canvas);

    file.card = { li, heading, close, summary, failure, outcome, notice, mapArea, canvas, cursor, view, counts, tile,
      detailsText, save, saveAs, resized };
  }

  // The tile chosen with the keys, marked on the map while it has the focus.
  function placeCursor(file) {
    const c = file.card;
    if (file.row === undefined || document.activeElement !== c.canvas) return;
    c.cursor.style.setProperty("--row", file.row);
    c.cursor.style.setProperty("--column", file.column);
    c.cursor.hidden = false;
  }

  // Answers arrive out of order: only the latest request's line is shown,
  // and none once the pointer has left.
  async function showTile(file, row, column) {
    if (row < 0 || row > 127 || column < 0 || column > 127) return;
    const asked = ++file.tileAsked;
    file.pointed = { row, column };
    const answer = await call("tile", { id: file.id, options: chosenOptions(), row, column, after: file.after });
    if (asked === file.tileAsked && file.card) file.card.tile.textContent = answer.line;
  }

  function clearTile(file) {
    ++file.tileAsked;
    file.pointed = null;
    file.card.tile.textContent = "";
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
    const canvas = file.card.canvas;
    const ppt = pixelsPerTile(canvas);
    const after = file.after;
    const [image, state] = await Promise.all([
      call("map", { id: file.id, options, pixelsPerTile: ppt, after }),
      call("state", { id: file.id, options }),
    ]);
    if (!image || !file.card) return;
    canvas.width = image.side;
    canvas.height = image.side;
    const context = canvas.getContext("2d");
    context.putImageData(new ImageData(new Uint8ClampedArray(image.pixels), image.side, image.side), 0, 0);
    file.drawnAt = ppt;
    file.card.counts.textContent = state.counts;
    canvas.dataset.options = String(options);
    canvas.dataset.view = after ? "after" : "before";
  }

  function redrawAll() {
    return Promise.all(files.map(drawMap));
  }

  // ---- Opening, one batch at a time ----

  // Files from the chooser or a drop: opened at once when the page is
  // free, or else kept, and opened in turn once it is.
  function take(list) {
    waiting.push(...list);
    if (busy) showWaiting();
    else openWaiting();
  }

  function showWaiting() {
    if (waiting.length && texts) announce(fill(texts.waiting, { names: waiting.map((f) => f.name).join(", ") }));
  }

  function openWaiting() {
    if (!busy && waiting.length) openFiles(waiting.splice(0));
  }

  // The bytes of a file, with the bar showing how far the reading is.
  async function readFile(blob) {
    showProgress(fill(texts.reading, { name: blob.name }), 0);
    if (typeof blob.stream !== "function") return blob.arrayBuffer();
    const bytes = new Uint8Array(blob.size);
    const reader = blob.stream().getReader();
    let at = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (at + value.length > bytes.length) throw new Error(texts.grewWhileRead);
      bytes.set(value, at);
      at += value.length;
      showProgress(null, at / bytes.length);
    }
    if (at !== bytes.length) throw new Error(texts.shrankWhileRead);
    return bytes.buffer;
  }

  function showProgress(text, fraction) {
    progressArea.hidden = false;
    if (text !== null) phase.textContent = text;
    if (fraction === null) progress.removeAttribute("value");
    else progress.value = Math.round(fraction * 100);
  }

  async function openFiles(fileList) {
    setBusy(true);
    announce("");
    const failures = [];
    try {
      for (const blob of fileList) {
        let bytes;
        try {
          bytes = await readFile(blob);
        } catch (e) {
          failures.push(fill(texts.cannotOpen, { name: blob.name, reason: e.message }));
          continue;
        }
        showProgress(fill(texts.opening, { name: blob.name }), null);
        const state = await call("open", { name: blob.name, bytes }, [bytes]);
        if (state.error) {
          failures.push(state.error);
          continue;
        }
        const file = { id: state.id, name: blob.name, after: false, tileAsked: 0, ...headingFor(blob.name) };
        files.push(file);
        makeCard(file);
        showState(file, state);
        await drawMap(file);
      }
    } finally {
      hideProgress();
      announce(failures.join("\n"));
      setBusy(false);
    }
    // Back where the player was: the new cards are announced, and the boxes
    // and Edit scenery come next.
    settleFocus(openButton, { preventScroll: true });
  }

  function hideProgress() {
    progress.value = 0;
    phase.textContent = "";
    progressArea.hidden = true;
  }

  // ---- Closing a card: the engine lets go of everything of the file ----

  async function closeFile(file) {
    if (busy) return;
    const at = files.indexOf(file);
    if (at < 0) return;
    files.splice(at, 1);
    const c = file.card;
    file.card = null;
    c.resized.disconnect();
    c.canvas.width = 0;
    c.canvas.height = 0;
    c.li.remove();
    announce("");
    setBusy(busy);
    const next = files[Math.min(at, files.length - 1)];
    (next ? next.card.heading : openButton).focus();
    await call("close", { id: file.id });
  }

  function announce(text) {
    note.textContent = text;
  }

  // After a command, the focus goes on where the player goes next, unless
  // they have put it somewhere themselves meanwhile. from: what had the
  // focus when the command began (a closed question may hand it back, or
  // keep it on its own button until the browser moves it).
  function settleFocus(target, options, from) {
    const now = document.activeElement;
    const lost = !now || now === document.body || now.disabled || !now.isConnected || question.contains(now);
    if (lost || now === from) target.focus(options);
  }

  function setBusy(on) {
    busy = on;
    openButton.disabled = on;
    editButton.disabled = on || files.length === 0;
    for (const f of files) {
      f.card.save.disabled = on;
      f.card.saveAs.disabled = on;
      f.card.close.disabled = on;
    }
    updateSaveAll();
    if (!on) setTimeout(openWaiting, 0);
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
    const from = document.activeElement;
    setBusy(true);
    announce("");
    const options = chosenOptions();
    const converted = [];
    progressArea.hidden = false;
    try {
      for (const file of files) {
        file.card.failure.textContent = "";
        file.card.outcome.textContent = "";
        progress.value = 0;
        let answer = await call("edit", { id: file.id, options, answer: -1 });
        if (answer.outcome === "asked") {
          const yes = await ask(answer.question);
          if (yes) answer = await call("edit", { id: file.id, options, answer: 1 });
          else file.card.outcome.textContent = fill(texts.notConverted, { name: file.name });
        }
        if (answer.outcome === "failed") file.card.failure.textContent = answer.error;
        showState(file, answer);
        if (answer.outcome === "done") {
          converted.push(file);
          // The result, with the park as it was a click away.
          setView(file, true);
        } else {
          await drawMap(file);
        }
      }
    } finally {
      hideProgress();
      setBusy(false);
    }
    // On to saving what was converted; back to the button when nothing was.
    const next = converted.length > 1 && !saveAllButton.hidden ? saveAllButton : converted.length ? converted[0].card.save : editButton;
    settleFocus(next, undefined, from);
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
      file.card.failure.textContent = fill(texts.cannotCreate, { name: handle.name, reason: e.message });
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

  // ---- The language chosen ----

  // The page's own elements, its manifest and the choice of language, in
  // the language the engine chose.
  function showLanguage({ language, languages }) {
    document.documentElement.lang = language;
    for (const e of document.querySelectorAll("[data-text]")) e.textContent = texts[e.dataset.text];
    document.querySelector("link[rel=manifest]").href = "manifest." + language + ".webmanifest";
    if (languages.length < 2) return;
    const choice = element("ul");
    for (const { code, name } of languages) {
      const link = element("a", null, name);
      link.href = "?lang=" + encodeURIComponent(code);
      link.lang = code;
      link.hreflang = code;
      if (code === language) link.setAttribute("aria-current", "true");
      const item = element("li");
      item.append(link);
      choice.append(item);
    }
    const nav = $("languages");
    nav.append(choice);
    nav.hidden = false;
  }

  // ---- Start ----

  async function start() {
    openButton = $("open");
    chooser = $("chooser");
    boxes = $("boxes");
    editButton = $("edit");
    saveAllButton = $("save-all");
    progressArea = $("progress-area");
    progress = $("progress");
    phase = $("phase");
    note = $("note");
    list = $("files");
    question = $("question");
    openButton.addEventListener("click", () => chooser.click());
    chooser.addEventListener("change", () => {
      const chosen = [...chooser.files];
      chooser.value = "";
      take(chosen);
    });
    editButton.addEventListener("click", editAll);
    saveAllButton.addEventListener("click", saveAll);
    window.addEventListener("beforeunload", (event) => {
      if (!files.some((f) => f.state && f.state.unsaved)) return;
      event.preventDefault();
      event.returnValue = texts.leavePrompt;
    });
    startEngine();
    try {
      const language = await call("language", { preferences });
      texts = await call("texts");
      showLanguage(language);
    } finally {
      delete document.documentElement.dataset.texts;
    }
    buildBoxes();
    chooser.accept = texts.chooserTypes;
    openButton.title = texts.openHint;
    saveAllButton.title = texts.saveAllHint;
    showWaiting();
    setBusy(false);
    document.documentElement.dataset.ready = "yes";
  }

  if ("serviceWorker" in navigator && /^https?:$/.test(location.protocol)) {
    navigator.serviceWorker.register("sw.js").catch(() => {});
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
