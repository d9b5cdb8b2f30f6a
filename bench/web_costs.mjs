// What the page's conversion costs against the program's: each input
// converted by the native program on one thread (a whole process) and by
// the page in headless Chromium (quillmap.convert over File objects), in
// turn, RUNS rounds in one run. Prints the medians and their ratio; the
// page's first run, which also copies the files into the engine's memory,
// is given apart, and so is the program's start (a run that prints the
// usage text), which the last ratio leaves out of the program's time.
//
//   node bench/web_costs.mjs BUILD-WEB-DIR QUILLMAP RUNS STEM [STEM...]
//
// A STEM names a shapefile without its extension (bench/make_data.py's
// polygons, examples/world/world). Needs tests/web's npm packages (npm ci).
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const { default: puppeteer } = await import(
  path.join(root, "tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js"));

const [webBuild, native, runsText, ...stems] = process.argv.slice(2);
const runs = Number(runsText);
if (!webBuild || !native || !(runs > 0) || stems.length === 0) {
  console.error("usage: web_costs.mjs BUILD-WEB-DIR QUILLMAP RUNS STEM [STEM...]");
  process.exit(2);
}
const out = fs.mkdtempSync(path.join(os.tmpdir(), "quillmap-web-costs-"));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu"],
  protocolTimeout: 600000,
});
try {
  const page = await browser.newPage();
  await page.goto("file://" + path.resolve(webBuild, "web/index.html"));
  const startMs = [];
  for (let round = 0; round < Math.max(runs, 5); ++round) {
    const start = process.hrtime.bigint();
    spawnSync(path.resolve(native), ["-help"]);
    startMs.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  const started = median(startMs);
  console.log(`the program's start: ${started.toFixed(1)} ms`);
  console.log("input                 native ms   page ms   ratio   page first run ms   ratio less the start");
  for (const stem of stems) {
    const dir = path.dirname(path.resolve(stem));
    const base = path.basename(stem);
    const files = fs.readdirSync(dir).filter((n) => n.startsWith(base + ".") &&
      /\.(shp|shx|dbf|prj|cpg)$/i.test(n)).map((n) => path.join(dir, n));
    await page.evaluate(() => {
      document.getElementById("benchfiles")?.remove();
      const input = document.createElement("input");
      input.type = "file";
      input.multiple = true;
      input.id = "benchfiles";
      input.hidden = true;
      document.body.appendChild(input);
    });
    await (await page.$("#benchfiles")).uploadFile(...files);
    const args = ["-threads=1"];
    const nativeMs = [];
    const pageMs = [];
    let first = null;
    for (let round = 0; round <= runs; ++round) {
      const start = process.hrtime.bigint();
      const run = spawnSync(path.resolve(native), ["-shp=" + path.resolve(stem), "-svg=" + path.join(out, "q.svg"), ...args]);
      const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
      if (run.status !== 0) throw new Error("the program failed: " + run.stderr);
      const inPage = await page.evaluate(async (words) => {
        const started = performance.now();
        const r = await quillmap.convert(document.getElementById("benchfiles").files, words);
        return { ms: performance.now() - started, status: r.status, messages: r.messages, size: r.document.length };
      }, args);
      if (inPage.status !== 0) throw new Error("the page failed: " + inPage.messages);
      if (inPage.size !== fs.statSync(path.join(out, "q.svg")).size) throw new Error("the documents differ in size");
      // The page's first run copies the files in; the rounds after reuse them.
      if (round === 0) {
        first = inPage.ms;
        continue;
      }
      nativeMs.push(elapsed);
      pageMs.push(inPage.ms);
    }
    const n = median(nativeMs);
    const p = median(pageMs);
    console.log(`${base.padEnd(20)} ${n.toFixed(1).padStart(10)} ${p.toFixed(1).padStart(9)} ${(p / n).toFixed(2).padStart(7)} ${first.toFixed(1).padStart(19)} ${(p / Math.max(n - started, 0.01)).toFixed(2).padStart(22)}`);
  }
} finally {
  await browser.close();
  fs.rmSync(out, { recursive: true, force: true });
}
