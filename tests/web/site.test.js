// The web edition in Debian's Chromium, served over http and opened from
// disk. Run by scripts/test-web: node --test tests/web/ with
// QMV_SITE (build-web/site), QMV_ENGINE (the engine for Node, whose texts
// the page must show), QMV_SV4TOOL (the Linux sv4tool), QMV_SHOTS (where
// the screenshots go, or nothing) and NODE_PATH at the npm packages.
"use strict";
const { test, before, after, describe } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const http = require("http");
const { execFileSync, spawnSync } = require("child_process");
const { chromium } = require("playwright-core");
const fflate = require("fflate");

const SITE = process.env.QMV_SITE;
const ENGINE = process.env.QMV_ENGINE;
const SV4TOOL = process.env.QMV_SV4TOOL;
const SHOTS = process.env.QMV_SHOTS || "";
const ALL = 15; // all four boxes
const BOXES = ["#choice-0", "#choice-1", "#choice-2", "#choice-3"];
const SV4TOOL_FLAGS = ["--roads", "--sphinx", "--mine-shaft", "--repair"];

let work, browser, server, origin, engine;
const requests = [];

// ---- Files to open, and what sv4tool makes of them ----

function sample(seed, name) {
  const file = path.join(work, "in", name);
  execFileSync(SV4TOOL, ["sample", "--force", "--seed", String(seed), "-o", file]);
  return file;
}

// sv4tool convert's bytes for the file with the conversions of bits.
function converted(file, bits, extra = [], out = path.basename(file)) {
  const target = path.join(work, "expected-" + bits + "-" + (extra.length ? "x-" : "") + out);
  if (!fs.existsSync(target)) {
    const flags = SV4TOOL_FLAGS.filter((_, i) => bits & (1 << i));
    execFileSync(SV4TOOL, ["convert", ...flags, ...extra, "-o", target, file], { stdio: "pipe" });
  }
  return fs.readFileSync(target);
}

function damagedCopy() {
  const bytes = fs.readFileSync(sample(7, "Damaged.SV4"));
  bytes[bytes.length - 1] ^= 0x5a; // the trailer no longer matches
  const file = path.join(work, "in", "Damaged.SV4");
  fs.writeFileSync(file, bytes);
  return file;
}

function decodeBomb() {
  // Every block repeats a byte 128 times: 1.1 GB from 16 MiB.
  const bytes = Buffer.alloc(16 << 20);
  for (let i = 0; i < bytes.length; i += 2) bytes[i] = 0x80;
  const file = path.join(work, "in", "Bomb.SV4");
  fs.writeFileSync(file, bytes);
  return file;
}

// ---- What the engine says in a language, under Node ----

function engineAnswer(call, ...texts) {
  const pointers = texts.map((t) => {
    const size = engine.lengthBytesUTF8(t) + 1;
    const p = engine._malloc(size);
    engine.stringToUTF8(t, p, size);
    return p;
  });
  try {
    return JSON.parse(engine.UTF8ToString(call(...pointers)));
  } finally {
    pointers.forEach((p) => engine._free(p));
  }
}

// { language, languages: [{ code, name }] }
const engineLanguage = (code) => engineAnswer((p) => engine._qmv_set_language(p), code);
const availableLanguages = () => engineLanguage("en").languages.map((l) => l.code);

function engineTexts(code) {
  assert.equal(engineLanguage(code).language, code);
  return engineAnswer(() => engine._qmv_texts());
}

// The summary of a file's card, as the engine writes it in the language.
function engineSummary(code, file) {
  assert.equal(engineLanguage(code).language, code);
  const bytes = fs.readFileSync(file);
  const data = engine._malloc(bytes.length);
  engine.HEAPU8.set(bytes, data);
  try {
    const state = engineAnswer((n) => engine._qmv_open(data, bytes.length, n), path.basename(file));
    engine._qmv_close(state.id);
    return state.summary;
  } finally {
    engine._free(data);
  }
}

// ---- The browser ----

function serve() {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png",
    ".webmanifest": "application/manifest+json", ".txt": "text/plain" };
  server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    const name = url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname.slice(1));
    const file = path.join(SITE, name);
    if (!file.startsWith(SITE) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server.address().port)));
}

async function newPage(url, options = {}, inBrowser = browser) {
  const context = await inBrowser.newContext({ acceptDownloads: true, viewport: { width: 900, height: 1000 }, ...options });
  const page = await context.newPage();
  const errors = [];
  context.on("request", (r) => requests.push(r.url()));
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  await page.goto(url);
  await page.waitForSelector("html[data-ready=yes]", { timeout: 30000 });
  page.errors = errors;
  return page;
}

async function open(page, files) {
  const before = await page.locator("li.file").count();
  await page.setInputFiles("#chooser", files);
  await page.waitForFunction((n) => document.querySelectorAll("li.file").length === n, before + files.length, {
    timeout: 60000,
  });
}

async function choose(page, bits) {
  for (let i = 0; i < 4; ++i) await page.setChecked(BOXES[i], (bits & (1 << i)) !== 0);
}

const card = (page, name) => page.locator("li.file", { has: page.locator("h3", { hasText: name }) });

async function editAll(page) {
  await page.click("#edit");
  await page.waitForFunction(() => !document.querySelector("#edit").disabled && document.querySelector("#progress-area").hidden, null, { timeout: 120000 });
}

async function downloadBytes(page, click) {
  const [download] = await Promise.all([page.waitForEvent("download"), click()]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

async function shot(page, name, fullPage = true) {
  if (SHOTS) await page.screenshot({ path: path.join(SHOTS, name), fullPage });
}

// A file dropped on the page as a person would drop it; true when the page
// kept the browser from handling the drop itself.
async function drop(page, file) {
  return page.evaluate(dropInPage, { name: path.basename(file), data: fs.readFileSync(file).toString("base64") });
}

function dropInPage({ name, data }) {
  const transfer = new DataTransfer();
  transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
  const events = ["dragenter", "dragover", "drop"].map((type) => new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
  for (const e of events) document.body.dispatchEvent(e);
  return events[1].defaultPrevented && events[2].defaultPrevented;
}

// What the engine holds, in bytes.
const engineMemory = (page) => page.workers()[0].evaluate(() => self.qmvMemoryInUse());

async function axeViolations(page) {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ path: require.resolve("axe-core/axe.min.js") });
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
  return result.violations.map((v) => v.id + ": " + v.nodes.map((n) => n.target).join(" "));
}

const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e === document.body ? "body" : e.id || e.tagName.toLowerCase() + ":" + e.textContent;
});

// The canvas as it is drawn now.
const mapPixels = (locator) => locator.evaluate((canvas) => canvas.toDataURL());

const launch = () =>
  chromium.launch({
    executablePath: process.env.QMV_CHROMIUM || "/usr/bin/chromium",
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
  });

before(async () => {
  assert.ok(SITE && fs.existsSync(path.join(SITE, "index.html")), "QMV_SITE must name the built site");
  assert.ok(SV4TOOL && fs.existsSync(SV4TOOL), "QMV_SV4TOOL must name sv4tool");
  assert.ok(ENGINE && fs.existsSync(ENGINE), "QMV_ENGINE must name the engine for Node");
  engine = await require(path.resolve(ENGINE))();
  work = fs.mkdtempSync(path.join(os.tmpdir(), "qmv-web-"));
  fs.mkdirSync(path.join(work, "in"));
  origin = "http://127.0.0.1:" + (await serve());
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// ---- The cases ----

for (const where of ["http", "file"]) {
  describe("over " + where, () => {
    const url = () => (where === "http" ? origin + "/" : "file://" + path.join(SITE, "index.html"));

    test("open, summary, boxes, map, Edit scenery and Save, byte for byte as sv4tool", async () => {
      const page = await newPage(url());
      assert.equal(await page.getAttribute("html", "data-engine"), "worker");
      assert.equal(await page.getAttribute("html", "lang"), "en");
      const file = sample(1, "Forest.SV4");
      await open(page, [file]);
      const c = card(page, "Forest.SV4");
      assert.match(await c.locator(".summary").innerText(), /^Forest\.SV4, .*: sound saved game\.\nCan be converted: 464 path tiles/);
      assert.equal(await page.locator("#files").getAttribute("aria-live"), "polite");
      // The captions are the dialog's.
      const labels = await page.locator("#boxes label").allInnerTexts();
      assert.deepEqual(labels.map((l) => l.trim()), [
        "Convert double wide tarmac paths to roads", "Convert Sphinx to house",
        "Convert mine shaft to house", "Repair Vandalized objects"]);
      // The map follows the boxes.
      const map = c.getByRole("img", { name: "Park map" });
      const pixels = () => map.evaluate((canvas) => canvas.toDataURL());
      await choose(page, 0);
      await page.waitForFunction(() => document.querySelector("canvas").dataset.options === "0");
      const unmarked = await pixels();
      assert.equal(await c.locator(".counts").innerText(), "Nothing to convert");
      await choose(page, 1);
      await page.waitForFunction(() => document.querySelector("canvas").dataset.options === "1");
      assert.notEqual(await pixels(), unmarked);
      assert.match(await c.locator(".counts").innerText(), /^464 path tiles become roads/);
      // Details: what sv4tool info prints.
      await c.locator("details summary").click();
      assert.equal(await c.locator("details pre").evaluate((e) => e.textContent), execFileSync(SV4TOOL, ["info", "Forest.SV4"], { cwd: path.dirname(file) }).toString());

      await choose(page, ALL);
      await editAll(page);
      assert.match(await c.locator(".summary").innerText(), /^Changed: 464 path tiles became roads.*\nNot saved yet/);
      const saved = await downloadBytes(page, () => c.getByRole("button", { name: "Save", exact: true }).click());
      assert.equal(saved.name, "Forest.SV4");
      assert.ok(saved.bytes.equals(converted(file, ALL)), "the download is sv4tool's file");
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });

    test("the damaged-file question, No and then Yes", async () => {
      const page = await newPage(url());
      const file = damagedCopy();
      await open(page, [file]);
      const c = card(page, "Damaged.SV4");
      const summary = await c.locator(".summary").innerText();
      assert.match(summary, /damaged saved game \(its file checksum does not match its contents\)/);
      await choose(page, 1);
      await page.click("#edit");
      const dialog = page.getByRole("dialog");
      await dialog.waitFor();
      assert.match(await dialog.innerText(), /^Damaged\.SV4 is damaged: its file checksum does not match its contents\./);
      assert.equal(await page.evaluate(() => document.activeElement.id), "no");
      await page.keyboard.press("Enter"); // No, which has the focus
      await page.waitForFunction(() => !document.querySelector("#edit").disabled);
      assert.equal(await c.locator(".summary").innerText(), summary);
      assert.equal(await c.getAttribute("data-edited"), "no");
      assert.equal(await c.getByRole("button", { name: "Save", exact: true }).isVisible(), false);

      await page.click("#edit");
      await dialog.waitFor();
      await page.getByRole("button", { name: "Yes" }).click();
      await page.waitForFunction(() => document.querySelector("li.file").dataset.edited === "yes");
      const saved = await downloadBytes(page, () => c.getByRole("button", { name: "Save", exact: true }).click());
      assert.ok(saved.bytes.equals(converted(file, 1, ["--accept-damaged"])));
      await page.context().close();
    });

    test("files dropped before the engine is ready or while the page is busy are kept and opened", async () => {
      // Dropped the moment the document is parsed, long before the engine
      // answers.
      const early = sample(11, "Early.SV4");
      const context = await browser.newContext({ viewport: { width: 900, height: 1000 } });
      context.on("request", (r) => requests.push(r.url()));
      const file = JSON.stringify({ name: "Early.SV4", data: fs.readFileSync(early).toString("base64") });
      await context.addInitScript({
        content: `document.addEventListener("DOMContentLoaded", () => {
          window.earlyDrop = { ready: document.documentElement.dataset.ready || "no", kept: (${dropInPage})(${file}) };
        });`,
      });
      const page = await context.newPage();
      await page.goto(url());
      await card(page, "Early.SV4").waitFor();
      assert.deepEqual(await page.evaluate(() => window.earlyDrop), { ready: "no", kept: true });
      assert.equal(page.url(), url());

      // While the question waits for an answer: one dropped, one chosen
      // and gone from the disk before it could be read.
      await open(page, [damagedCopy()]);
      await choose(page, 1);
      await page.click("#edit");
      await page.getByRole("dialog").waitFor();
      assert.equal(await drop(page, sample(12, "Dropped.SV4")), true);
      const gone = path.join(work, "in", "Gone.SV4");
      fs.copyFileSync(sample(13, "Gone-source.SV4"), gone);
      await page.setInputFiles("#chooser", [gone]);
      fs.unlinkSync(gone);
      assert.equal(await page.locator("#note").innerText(), "Opens once the page is free: Dropped.SV4, Gone.SV4.");
      assert.equal(await page.locator("li.file").count(), 2);
      await page.getByRole("button", { name: "No" }).click();
      await card(page, "Dropped.SV4").waitFor();
      await page.waitForFunction(() => /Gone/.test(document.querySelector("#note").textContent));
      assert.match(await page.locator("#note").innerText(), /^Cannot open file Gone\.SV4: .+\.$/);
      assert.equal(await page.locator("li.file").count(), 3);
      // The message goes with the next thing the page does.
      await open(page, [sample(14, "Later.SV4")]);
      assert.equal(await page.locator("#note").innerText(), "");
      await context.close();
    });

    test("cards close and give their memory back; a file that cannot be converted keeps only its card", async () => {
      const page = await newPage(url());
      const empty = await engineMemory(page);
      await open(page, [sample(15, "Kept.SV4")]);
      const one = await engineMemory(page);
      // 16 MiB that would decode to 1.1 GB, and a few words.
      const text = path.join(work, "in", "Note.txt");
      fs.writeFileSync(text, "Not a park\n");
      await open(page, [decodeBomb(), text]);
      assert.ok((await engineMemory(page)) - one < 256 << 10, "no bytes held for cards that cannot be converted");
      await editAll(page);
      assert.equal(await card(page, "Bomb.SV4").locator(".failure").innerText(),
        "This file would decode to 1.1 GB, far more than any saved game; nothing was changed.");

      await card(page, "Bomb.SV4").getByRole("button", { name: "Close Bomb.SV4" }).click();
      assert.equal(await card(page, "Bomb.SV4").count(), 0);
      // The focus goes to the card that took its place.
      assert.equal(await focused(page), "h3:Note.txt");
      await card(page, "Note.txt").getByRole("button", { name: "Close Note.txt" }).click();
      await card(page, "Kept.SV4").getByRole("button", { name: "Close Kept.SV4" }).click();
      assert.equal(await page.locator("li.file").count(), 0);
      assert.equal(await focused(page), "open");
      assert.equal(await page.locator("#edit").isDisabled(), true);
      const after = await engineMemory(page);
      assert.ok(after - empty < 64 << 10, "all given back: " + empty + " then " + after);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });

    test("progress while a large file is read, for the eye and for a screen reader", async () => {
      const page = await newPage(url());
      const big = path.join(work, "in", "Big.bin");
      if (!fs.existsSync(big)) fs.writeFileSync(big, Buffer.alloc(24 << 20, 0x41));
      await page.evaluate(() => {
        window.seen = { phases: [], values: [], shown: false };
        const area = document.querySelector("#progress-area");
        new MutationObserver((records) => {
          for (const r of records) {
            if (r.target.id === "phase") for (const n of r.addedNodes) window.seen.phases.push(n.data);
            if (r.target.id === "progress" && r.oldValue !== null) window.seen.values.push(Number(r.oldValue));
            if (r.target === area && !area.hidden) window.seen.shown = true;
          }
        }).observe(area, { subtree: true, childList: true, attributes: true, attributeOldValue: true });
      });
      await open(page, [big]);
      const seen = await page.evaluate(() => window.seen);
      assert.equal(seen.shown, true);
      assert.ok(seen.phases.includes("Reading Big.bin\u2026"), seen.phases.join(" | "));
      assert.ok(seen.values.some((v) => v > 0 && v < 100), "part-way: " + seen.values.slice(0, 20));
      // The bar is named by the phase, which screen readers hear.
      assert.equal(await page.getAttribute("#phase", "role"), "status");
      assert.equal(await page.locator("#progress-area").isVisible(), false);
      await page.context().close();
    });

    test("the chooser lists both types; two cards of one file; the map's key, the keys' mark, the pointer's line", async () => {
      const page = await newPage(url());
      assert.deepEqual((await page.getAttribute("#chooser", "accept")).split(","), [".SV4", ".TD4"]);
      const forest = sample(1, "Forest.SV4");
      await open(page, [forest]);
      // The same file again: its card says which it is.
      await open(page, [forest]);
      assert.deepEqual(await page.locator("li.file h3").allInnerTexts(), ["Forest.SV4", "Forest.SV4 (2)"]);
      await page.getByRole("button", { name: "Close Forest.SV4 (2)" }).click();

      const c = card(page, "Forest.SV4");
      // The key: what each colour means, as the core says it.
      const key = await c.locator(".legend li").allInnerTexts();
      assert.equal(key.length, 7);
      assert.equal(key[0].trim(), "the Sphinx");
      assert.equal(key[6].trim(), "outline of a tile the chosen conversions change");
      assert.equal(await c.locator(".legend").isVisible(), true);
      // The tile chosen with the keys is marked where it is.
      const canvas = c.locator("canvas");
      await canvas.focus();
      await page.keyboard.press("ArrowRight");
      const cursor = c.locator(".cursor");
      await cursor.waitFor();
      const [box, mark] = [await canvas.boundingBox(), await cursor.boundingBox()];
      const tile = box.width / 128;
      assert.ok(Math.abs(mark.x + mark.width / 2 - (box.x + 64.5 * tile)) < 1, "column 64");
      assert.ok(Math.abs(mark.y + mark.height / 2 - (box.y + 63.5 * tile)) < 1, "row 63");
      assert.ok(mark.width >= 10);
      await page.click("#choice-0");
      assert.equal(await cursor.isVisible(), false);
      // The pointer's line goes with the pointer.
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.waitForFunction(() => document.querySelector(".tile").textContent !== "");
      await page.mouse.move(box.x + box.width + 40, box.y + box.height / 2);
      await page.waitForFunction(() => document.querySelector(".tile").textContent === "");

      await page.context().close();
    });

    test("focus after Open, Edit scenery and No; No says so; leaving with unsaved edits asks first", async () => {
      const page = await newPage(url());
      // Open, by the button: the focus stays on it.
      const chooser = page.waitForEvent("filechooser");
      await page.click("#open");
      await (await chooser).setFiles([sample(1, "Forest.SV4")]);
      await page.locator("li.file").waitFor();
      await page.waitForFunction(() => !document.querySelector("#open").disabled);
      assert.equal(await focused(page), "open");
      const c = card(page, "Forest.SV4");
      // Edit scenery: the focus goes on to Save.
      await choose(page, 1);
      await editAll(page);
      assert.equal(await focused(page), "button:Save");
      // Leaving with the change unsaved asks first; not once it is saved.
      const leave = async () => {
        const asked = page.waitForEvent("dialog").then(
          async (d) => {
            await d.dismiss();
            return d.type();
          },
          () => new Promise(() => {}));
        const closed = page.waitForEvent("close").then(() => "closed");
        await page.close({ runBeforeUnload: true });
        return Promise.race([asked, closed]);
      };
      assert.equal(await leave(), "beforeunload");
      await downloadBytes(page, () => c.getByRole("button", { name: "Save", exact: true }).click());
      await c.getByRole("button", { name: "Close Forest.SV4" }).click();

      // No: the card says so, and the focus goes back to Edit scenery.
      await open(page, [damagedCopy()]);
      await page.click("#edit");
      await page.getByRole("dialog").waitFor();
      await page.getByRole("button", { name: "No" }).click();
      await page.waitForFunction(() => !document.querySelector("#edit").disabled);
      assert.equal(await card(page, "Damaged.SV4").locator(".outcome").innerText(), "Damaged.SV4 was not converted.");
      assert.equal(await focused(page), "edit");
      assert.equal(await leave(), "closed");
    });

    test("the map before and after an edit, the changed tiles marked", async () => {
      const page = await newPage(url());
      await open(page, [sample(1, "Forest.SV4")]);
      await choose(page, 1);
      const c = card(page, "Forest.SV4");
      const canvas = c.getByRole("img", { name: "Park map" });
      const showing = (view) => page.waitForFunction((v) => document.querySelector("canvas").dataset.view === v && document.querySelector("canvas").dataset.options === "1", view);
      await showing("before");
      const before = await mapPixels(canvas);
      // The tiles that change are marked in white.
      const white = await canvas.evaluate((e) => {
        const d = e.getContext("2d").getImageData(0, 0, e.width, e.height).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) if (d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255) ++n;
        return n;
      });
      assert.ok(white >= 464 * 4, "464 tiles marked: " + white);
      await c.getByRole("radio", { name: "as it will be" }).check();
      await showing("after");
      const preview = await mapPixels(canvas);
      assert.notEqual(preview, before);
      await c.getByRole("radio", { name: "as it was" }).check();
      await showing("before");

      await editAll(page);
      // After the edit: the result, and the park as it was a click away,
      // each just as the preview showed it.
      await showing("after");
      assert.equal(await c.getByRole("radio", { name: "as it will be" }).isChecked(), true);
      assert.equal(await mapPixels(canvas), preview);
      await c.getByRole("radio", { name: "as it was" }).check();
      await showing("before");
      assert.equal(await mapPixels(canvas), before);
      // The boxes no longer change it: it shows what the edit did.
      await choose(page, 8);
      await page.waitForFunction(() => document.querySelector("canvas").dataset.options === "8");
      assert.equal(await mapPixels(canvas), before);
      if (where === "http") await shot(page, "web-before.png");
      await page.context().close();
    });

    test("in a German browser: every text of the page, a card's summary, <html lang> and the manifest in German; axe clean", async () => {
      const [en, de] = [engineTexts("en"), engineTexts("de")];
      assert.notEqual(de.open, en.open, "German is not English");
      const page = await newPage(url(), { locale: "de-DE", bypassCSP: true });
      assert.equal(await page.getAttribute("html", "lang"), "de");
      assert.equal(await page.title(), de.title);
      const shown = await page.locator("[data-text]").evaluateAll((es) => es.map((e) => [e.dataset.text, e.textContent]));
      assert.deepEqual(shown, shown.map(([key]) => [key, de[key]]));
      assert.equal(await page.getByRole("heading", { level: 2, name: de.conversionsHeading }).isVisible(), true);
      assert.equal(await page.getByRole("button", { name: de.editScenery }).isVisible(), true);
      assert.deepEqual((await page.locator("#boxes label").allInnerTexts()).map((l) => l.trim()), de.choices);
      const file = sample(1, "Forest.SV4");
      await open(page, [file]);
      const c = card(page, "Forest.SV4");
      assert.equal(await c.locator(".summary").innerText(), engineSummary("de", file));
      assert.equal(await c.locator("details summary").innerText(), de.details);
      if (where === "http") {
        await page.waitForFunction(() => document.querySelector("canvas").dataset.options === "0");
        await shot(page, "web-de.png");
      }
      const href = await page.locator("link[rel=manifest]").evaluate((l) => l.href);
      assert.equal(path.basename(new URL(href).pathname), "manifest.de.webmanifest");
      const manifest = JSON.parse(fs.readFileSync(path.join(SITE, "manifest.de.webmanifest"), "utf8"));
      assert.deepEqual([manifest.lang, manifest.name, manifest.description], ["de", de.title, de.choices.join(", ")]);
      assert.deepEqual(page.errors, []);
      assert.deepEqual(await axeViolations(page), []);
      await page.context().close();
    });

    test("?lang=fr: French, kept for the next visit; the choice of language on the page", async () => {
      const [en, de, fr] = [engineTexts("en"), engineTexts("de"), engineTexts("fr")];
      const page = await newPage(url() + "?lang=fr", { locale: "de-DE" });
      const showing = async () => [await page.getAttribute("html", "lang"), await page.locator("#open").innerText()];
      assert.deepEqual(await showing(), ["fr", fr.open]);
      // Every language by its own name, the one shown marked.
      const choice = await page.locator("#languages a").evaluateAll((links) =>
        links.map((a) => [a.lang, a.textContent, a.getAttribute("aria-current")]));
      assert.deepEqual(choice, engineLanguage("fr").languages.map((l) => [l.code, l.name, l.code === "fr" ? "true" : null]));
      // The address without the parameter: the choice was kept.
      await page.goto(url());
      await page.waitForSelector("html[data-ready=yes]");
      assert.deepEqual(await showing(), ["fr", fr.open]);
      for (const [code, texts] of [["de", de], ["en", en]]) {
        await page.locator("#languages a[lang=" + code + "]").click();
        await page.waitForURL((u) => u.searchParams.get("lang") === code);
        await page.waitForSelector("html[data-ready=yes]");
        assert.deepEqual(await showing(), [code, texts.open]);
      }
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });

    test("layout: one primary action, a drop area, the map growing on a wide screen; axe clean in every state", async () => {
      const page = await newPage(url(), { viewport: { width: 1400, height: 1000 }, bypassCSP: true });
      assert.deepEqual(await page.locator("button.primary").evaluateAll((b) => b.map((e) => e.id)), ["edit"]);
      const colour = (selector) => page.locator(selector).evaluate((e) => getComputedStyle(e).backgroundColor);
      assert.notEqual(await colour("#edit"), await colour("#open"));
      const area = page.locator("#drop");
      assert.equal(await area.isVisible(), true);
      assert.match(await area.innerText(), /Drop saved games here/);
      assert.equal(await area.locator("#open").count(), 1);
      assert.deepEqual(await axeViolations(page), [], "empty");
      if (where === "http") await shot(page, "web-empty.png");

      await open(page, [sample(1, "Forest.SV4"), sample(2, "Desert.SV4"), damagedCopy()]);
      const canvas = page.locator("canvas").first();
      const shown = await canvas.evaluate((e) => e.clientWidth);
      assert.ok(shown > 256, "the map grows: " + shown);
      assert.ok((await canvas.evaluate((e) => e.width)) >= shown, "drawn at least as large as it is shown");
      await choose(page, ALL);
      assert.deepEqual(await axeViolations(page), [], "three parks");
      if (where === "http") await shot(page, "web-three-parks.png");

      await page.click("#edit");
      await page.getByRole("dialog").waitFor();
      assert.deepEqual(await axeViolations(page), [], "the question");
      if (where === "http") await shot(page, "web-question.png");
      await page.getByRole("button", { name: "Yes" }).click();
      await page.waitForFunction(() => document.querySelectorAll("li.file[data-edited=yes]").length === 3);
      await page.waitForFunction(() => !document.querySelector("#edit").disabled);
      assert.deepEqual(await axeViolations(page), [], "after the edit");
      if (where === "http") await shot(page, "web-page.png");
      await page.context().close();
    });
  });
}

test("twenty parks, the zip of all of them, and each byte for byte as sv4tool", async () => {
  const page = await newPage(origin + "/");
  const names = [];
  for (let seed = 1; seed <= 20; ++seed) {
    // A few with the other extension, whose trailer differs.
    const name = "Park" + seed + (seed % 7 === 0 ? ".TD4" : ".SV4");
    names.push(sample(100 + seed, name));
  }
  await open(page, names);
  const bits = 1 | 8;
  await choose(page, bits);
  await editAll(page);
  assert.equal(await page.locator("li.file[data-edited=yes]").count(), 20);
  const zip = await downloadBytes(page, () => page.getByRole("button", { name: "Save all" }).click());
  assert.equal(zip.name, "saved-games.zip");
  const entries = fflate.unzipSync(new Uint8Array(zip.bytes));
  assert.deepEqual(Object.keys(entries).sort(), names.map((n) => path.basename(n)).sort());
  for (const file of names)
    assert.ok(Buffer.from(entries[path.basename(file)]).equals(converted(file, bits)), path.basename(file));
  // A second run on top of the first: the earlier changes stay, as sv4tool
  // run on its own output gives.
  await choose(page, 2 | 4);
  await editAll(page);
  const first = path.basename(names[0]);
  fs.mkdirSync(path.join(work, "twice"));
  fs.writeFileSync(path.join(work, "twice", first), converted(names[0], bits));
  const twice = converted(path.join(work, "twice", first), 2 | 4, [], "twice-" + first);
  const second = await downloadBytes(page, () => card(page, first).getByRole("button", { name: "Save", exact: true }).click());
  assert.ok(second.bytes.equals(twice));
  await page.context().close();
});

test("Save as... a .TD4 name from a .SV4: the edit's bytes and sv4tool's sentence", async () => {
  const page = await newPage(origin + "/");
  // The system's save picker, answered with a .TD4 name.
  await page.evaluate(() => {
    window.showSaveFilePicker = async () => ({
      name: "Forest.TD4",
      createWritable: async () => {
        const parts = [];
        return {
          write: async (bytes) => { for (const b of bytes) parts.push(b); },
          close: async () => { window.savedBytes = parts; },
        };
      },
    });
  });
  const file = sample(1, "Forest.SV4");
  await open(page, [file]);
  const c = card(page, "Forest.SV4");
  await choose(page, 1);
  await editAll(page);
  assert.match(await c.locator(".summary").innerText(), /\nNot saved yet: Save below downloads it\.$/);
  await c.getByRole("button", { name: "Save as..." }).click();
  await page.waitForFunction(() => Array.isArray(window.savedBytes));
  const saved = Buffer.from(await page.evaluate(() => window.savedBytes));
  const target = path.join(work, "page-Forest.TD4");
  const tool = spawnSync(SV4TOOL, ["convert", "--roads", "--force", "-o", target, file]);
  assert.equal(tool.status, 0, String(tool.stderr));
  assert.ok(saved.equals(fs.readFileSync(target)), "the page saved other bytes than sv4tool");
  const sentence = String(tool.stderr).trim().replace("sv4tool convert: warning: " + target + ": ", "");
  assert.ok(sentence.length > 0 && !sentence.startsWith("sv4tool"), String(tool.stderr));
  await page.waitForFunction(() => document.querySelector(".summary").innerText.startsWith("Saved as Forest.TD4."));
  assert.equal(await c.locator(".summary").innerText(), "Saved as Forest.TD4.\n" + sentence);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("refusals in the desktop's words: not a saved game, a decode bomb", async () => {
  const page = await newPage(origin + "/");
  const text = path.join(work, "in", "hello.txt");
  fs.writeFileSync(text, "Hello\n");
  const good = sample(3, "Good.SV4");
  await open(page, [text, decodeBomb(), good]);
  const t = card(page, "hello.txt");
  assert.match(await t.locator(".summary").innerText(), /^hello\.txt, 6 bytes: not a saved game \(/);
  const b = card(page, "Bomb.SV4");
  assert.match(await b.locator(".summary").innerText(),
    /not a saved game \(This file would decode to 1\.1 GB, far more than any saved game; nothing was changed\)\.$/);
  assert.equal(await b.locator(".map").isVisible(), false);
  await editAll(page);
  // As the summary said it.
  const reason = (await t.locator(".summary").innerText()).match(/not a saved game \((.*)\)\.$/)[1];
  assert.equal(await t.locator(".failure").innerText(), "This file is not a saved game (" + reason + "); nothing was changed.");
  assert.equal(await b.locator(".failure").innerText(),
    "This file would decode to 1.1 GB, far more than any saved game; nothing was changed.");
  // Nothing of theirs is offered; the saved game beside them is converted.
  assert.equal(await t.getByRole("button", { name: "Save", exact: true }).isVisible(), false);
  assert.equal(await b.getByRole("button", { name: "Save", exact: true }).isVisible(), false);
  assert.equal(await card(page, "Good.SV4").getAttribute("data-edited"), "yes");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("from disk without a worker, the page runs the engine itself", async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  await context.addInitScript(() => {
    window.Worker = function () {
      throw new Error("no workers here");
    };
  });
  const page = await context.newPage();
  await page.goto("file://" + path.join(SITE, "index.html"));
  await page.waitForSelector("html[data-ready=yes]");
  assert.equal(await page.getAttribute("html", "data-engine"), "page");
  const file = sample(4, "Lonely.SV4");
  await open(page, [file]);
  await choose(page, ALL);
  await editAll(page);
  const saved = await downloadBytes(page, () => page.getByRole("button", { name: "Save", exact: true }).click());
  assert.ok(saved.bytes.equals(converted(file, ALL)));
  await context.close();
});

test("the first of the browser's languages the engine has, else English", async () => {
  for (const [languages, expected] of [[["ja", "nl-BE", "de"], "nl"], [["ja", "en-GB", "fr"], "en"], [["ja"], "en"]]) {
    const context = await browser.newContext();
    await context.addInitScript((list) => Object.defineProperty(Navigator.prototype, "languages", { get: () => list }), languages);
    const page = await context.newPage();
    await page.goto(origin + "/");
    await page.waitForSelector("html[data-ready=yes]");
    assert.equal(await page.getAttribute("html", "lang"), expected, languages.join(" "));
    assert.equal(await page.locator("#open").innerText(), engineTexts(expected).open);
    await context.close();
  }
});

test("the built English shows at once; a page in another language shows no words before the engine's", async () => {
  for (const [locale, early] of [["en-US", "visible"], ["de-DE", "hidden"], ["ja-JP", "hidden"]]) {
    const context = await browser.newContext({ locale });
    await context.addInitScript(() => document.addEventListener("DOMContentLoaded", () => {
      const h1 = document.querySelector("h1");
      window.early = [document.documentElement.dataset.ready || "no", getComputedStyle(h1).visibility];
    }));
    const page = await context.newPage();
    await page.goto(origin + "/");
    await page.waitForSelector("html[data-ready=yes]");
    assert.deepEqual(await page.evaluate(() => window.early), ["no", early], locale);
    assert.equal(await page.locator("h1").evaluate((h1) => getComputedStyle(h1).visibility), "visible", locale);
    await context.close();
  }
});

test("without scripts: the page in English, and the no-script line in every language", async () => {
  const context = await browser.newContext({ javaScriptEnabled: false });
  const page = await context.newPage();
  await page.goto(origin + "/");
  const en = engineTexts("en");
  assert.equal(await page.locator("h1").innerText(), en.title);
  assert.equal(await page.locator("#open").isVisible(), true);
  const lines = await page.locator("noscript p").evaluateAll((ps) => ps.map((p) => [p.lang, p.textContent]));
  assert.deepEqual(lines, availableLanguages().map((code) => [code, engineTexts(code).noScript]));
  await context.close();
});

test("the engine, given no bytes where the page found no memory for them, says so in the windows' words", () => {
  engineLanguage("en");
  const answer = engineAnswer((n) => engine._qmv_open(0, 1 << 20, n), "Big.SV4");
  assert.deepEqual(answer, { error: "Out of memory while expanding memory stream." });
});

test("offline after the first visit", async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  await page.goto(origin + "/");
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  await context.setOffline(true);
  await page.reload();
  await page.waitForSelector("html[data-ready=yes]");
  const manifest = await page.evaluate(() => fetch(document.querySelector("link[rel=manifest]").href).then((r) => r.json()));
  assert.equal(manifest.name, "QMV Save Game Modifier");
  assert.equal(manifest.icons[0].sizes, "256x256");
  const file = sample(5, "Offline.SV4");
  await open(page, [file]);
  await choose(page, 1);
  await editAll(page);
  const saved = await downloadBytes(page, () => page.getByRole("button", { name: "Save", exact: true }).click());
  assert.ok(saved.bytes.equals(converted(file, 1)));
  await context.close();
});

test("keyboard only", async () => {
  // A browser of its own: after a page that ran the engine without a
  // worker, this browser's next file chooser may not open at all.
  const own = await launch();
  try {
    await keyboardOnly(await newPage(origin + "/", {}, own));
  } finally {
    await own.close();
  }
});

async function keyboardOnly(page) {
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.id), "open");
  // The browser intercepts file choosers only once it has been told to,
  // which it is after the wait begins: a round trip to the page makes sure
  // of that before the key goes down, or the chooser may open unseen.
  const opened = page.waitForEvent("filechooser");
  await page.evaluate(() => 0);
  await page.keyboard.press("Enter");
  const chooser = await opened;
  assert.ok(chooser.isMultiple());
  await chooser.setFiles([damagedCopy()]);
  await page.waitForSelector("li.file");
  await page.keyboard.press("Tab"); // the first box
  assert.equal(await page.evaluate(() => document.activeElement.id), "choice-0");
  await page.keyboard.press("Space");
  for (let i = 0; i < 4; ++i) await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.id), "edit");
  await page.keyboard.press("Enter");
  await page.getByRole("dialog").waitFor();
  await page.keyboard.press("Shift+Tab"); // from No back to Yes
  assert.equal(await page.evaluate(() => document.activeElement.id), "yes");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelector("li.file").dataset.edited === "yes");
  // The focus goes on to the file's Save.
  await page.waitForFunction(() => document.activeElement.textContent === "Save");
  const saved = await downloadBytes(page, () => page.keyboard.press("Enter"));
  assert.equal(saved.name, "Damaged.SV4");
  await page.focus("canvas");
  await page.keyboard.press("ArrowRight");
  await page.waitForFunction(() => document.querySelector(".tile").textContent !== "");
  assert.match(await page.locator(".tile").innerText(), /63|64/);
}

test("360 pixels wide and 200 % zoom: nothing runs off the side, the map square; accessibility", async () => {
  // 180 at twice the scale: a 360-pixel screen at 200 %.
  for (const [width, scale, name] of [[360, 1, "web-narrow.png"], [180, 2, "web-zoom.png"], [640, 2, null]]) {
    const page = await newPage(origin + "/", { viewport: { width, height: 900 }, deviceScaleFactor: scale, bypassCSP: true });
    await open(page, [sample(6, "A park with a rather long name for a narrow screen.SV4"), damagedCopy()]);
    await choose(page, ALL);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.equal(overflow, 0, "width " + width);
    const canvas = page.locator("canvas").first();
    const box = await canvas.boundingBox();
    assert.ok(Math.abs(box.width - box.height) < 0.5, "square at " + width + ": " + box.width + " x " + box.height);
    if (width >= 360) assert.equal(await canvas.evaluate((c) => c.width), 128 * 2 * scale);
    // At 200 %, the first map and what is around it.
    if (scale === 2) await canvas.scrollIntoViewIfNeeded();
    if (name) await shot(page, name, scale === 1);
    await page.addScriptTag({ path: require.resolve("axe-core/axe.min.js") });
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
    assert.deepEqual(result.violations.map((v) => v.id + ": " + v.nodes.map((n) => n.target).join(" ")), []);
    await page.context().close();
  }
});

test("no request went anywhere but the site itself", () => {
  assert.ok(requests.length > 0);
  const foreign = requests.filter(
    (u) => !u.startsWith(origin + "/") && !u.startsWith("blob:") && !u.startsWith("data:") && !u.startsWith("file://" + SITE));
  assert.deepEqual(foreign, []);
});
