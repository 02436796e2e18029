// Writes the site: node build-site.js ENGINE.js ENGINE-NODE.js NODE_MODULES ICON.png OUT
// The texts that the HTML, the manifests and the page's title show come
// from the engine itself, in each of its languages.
"use strict";
const fs = require("fs");
const path = require("path");
const crypto = require("crypto");

const [enginePath, engineNodePath, modules, iconPath, out] = process.argv.slice(2);
const here = __dirname;

const escapeHtml = (s) =>
  String(s).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);

// Nothing but the site's own files, and WebAssembly compiled from them.
const csp = [
  "default-src 'none'",
  "script-src 'self' 'wasm-unsafe-eval'",
  "worker-src 'self' blob:",
  "connect-src 'self'",
  "style-src 'self'",
  "img-src 'self' blob: data:",
  "manifest-src 'self'",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");

// The page's worker around the engine for Node, asked as the page asks it.
function engineWorker(createQmvEngine) {
  const source = fs.readFileSync(path.join(here, "engine-worker.js"), "utf8");
  const pending = new Map();
  const scope = {
    postMessage(message) {
      const answer = pending.get(message.seq);
      if (!answer) return;
      pending.delete(message.seq);
      if ("failure" in message) answer.reject(new Error(message.failure));
      else answer.resolve(message.result);
    },
  };
  new Function("createQmvEngine", "scope", source + "\nqmvEngineMain(scope);")(createQmvEngine, scope);
  let seq = 0;
  return (op, args) =>
    new Promise((resolve, reject) => {
      pending.set(++seq, { resolve, reject });
      scope.onmessage({ data: { seq, op, ...args } });
    });
}

// The engine's texts in each of its languages, English first.
async function textsByLanguage(call) {
  const { languages } = await call("language", { preferences: ["en"] });
  const byLanguage = new Map();
  for (const code of ["en", ...languages.map((l) => l.code).filter((c) => c !== "en")]) {
    const chosen = (await call("language", { preferences: [code] })).language;
    if (chosen !== code) throw new Error("the engine has no " + code + " although it lists it");
    byLanguage.set(code, await call("texts"));
  }
  return byLanguage;
}

async function main() {
  const byLanguage = await textsByLanguage(engineWorker(require(path.resolve(engineNodePath))));
  const texts = byLanguage.get("en");

  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  const write = (name, content) => fs.writeFileSync(path.join(out, name), content);

  const worker = fs.readFileSync(path.join(here, "engine-worker.js"), "utf8");
  const wasm = fs.readFileSync(enginePath, "utf8");
  const marker = "/* QMV_ENGINE */";
  if (!worker.includes(marker)) throw new Error("engine-worker.js has lost its marker");
  write("engine.js", worker.replace(marker, () => wasm));

  // The page in English, as it shows until the engine has given the texts
  // of the player's language: each element with data-text="key" holds
  // texts[key]. Without scripts nothing can choose, so the no-script line
  // is there in every language.
  const text = (key) => {
    if (!(key in texts)) throw new Error("index.html names an unknown text: " + key);
    return escapeHtml(texts[key]);
  };
  const noScript = [...byLanguage]
    .map(([code, t]) => '<p lang="' + code + '">' + escapeHtml(t.noScript) + "</p>")
    .join("\n");
  const page = fs
    .readFileSync(path.join(here, "index.html"), "utf8")
    .replace(/(<([a-z0-9]+)\b[^>]*\bdata-text="(\w+)"[^>]*>)<\/\2>/g, (_, open, tag, key) => open + text(key) + "</" + tag + ">")
    .replace(/\{\{(\w+)\}\}/g, (_, key) => {
      if (key === "csp") return csp;
      if (key === "noScript") return noScript;
      throw new Error("index.html names an unknown placeholder: " + key);
    });
  write("index.html", page);
  for (const name of ["app.js", "style.css"]) fs.copyFileSync(path.join(here, name), path.join(out, name));
  fs.copyFileSync(path.join(modules, "fflate/umd/index.js"), path.join(out, "fflate.js"));
  fs.copyFileSync(path.join(modules, "fflate/LICENSE"), path.join(out, "fflate-LICENSE.txt"));
  fs.copyFileSync(iconPath, path.join(out, "icon-256.png"));

  // A manifest per language, manifest.CODE.webmanifest; the page points
  // its link at the one of the language it shows.
  for (const [code, t] of byLanguage) {
    write(
      "manifest." + code + ".webmanifest",
      JSON.stringify(
        {
          name: t.title,
          short_name: "QMV",
          description: t.choices.join(", "),
          lang: code,
          start_url: "./index.html",
          scope: "./",
          display: "standalone",
          background_color: "#ffffff",
          theme_color: "#1f5fbf",
          icons: [{ src: "icon-256.png", sizes: "256x256", type: "image/png", purpose: "any" }],
        },
        null,
        2
      ) + "\n"
    );
  }

  // The service worker keeps every file but itself, under a version made
  // of their contents, so that a new site replaces the old one whole.
  const files = fs.readdirSync(out).sort();
  const hash = crypto.createHash("sha256");
  for (const name of files) hash.update(name).update(fs.readFileSync(path.join(out, name)));
  const version = "qmv-" + hash.digest("hex").slice(0, 16);
  write(
    "sw.js",
    fs
      .readFileSync(path.join(here, "sw.js"), "utf8")
      .replace("{{version}}", version)
      .replace("{{files}}", JSON.stringify(["./", ...files]))
  );
  console.log("site: " + out + " (" + (files.length + 1) + " files, " + version + ")");
}

main().catch((e) => {
  console.error("build-site: " + e.message);
  process.exit(1);
});
