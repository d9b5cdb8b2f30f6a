// The page in headless Chromium against the command-line program: the same
// document bytes, standard error, standard output and status for every real
// fixture under three option sets, through quillmap.convert and through the
// form (its file input, its fields, its download), layers, a zip archive, a
// gzipped document, a damaged file's failure text, cancelling; and the
// README's screenshot.
//   node tests/web/page_test.mjs BUILD-WEB-DIR NATIVE-PROGRAM [SCREENSHOT.png]
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const [webBuild, nativeProgram, screenshot] = process.argv.slice(2);
if (!webBuild || !nativeProgram) {
  console.error("usage: page_test.mjs BUILD-WEB-DIR NATIVE-PROGRAM [SCREENSHOT.png]");
  process.exit(2);
}
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const real = path.join(root, "tests/data/real");
const pageUrl = "file://" + path.resolve(webBuild, "web/index.html");
const native = path.resolve(nativeProgram);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "quillmap-web-"));

let failures = 0;
let checks = 0;
// How the fixtures' conversions ended, by option set: a document or a failure.
const outcomes = {};
function fail(what, detail) {
  failures++;
  console.log(`FAIL ${what}${detail ? "\n  " + detail : ""}`);
}

// The program run as the page ran it: the files in a folder of their own
// under the same names, the same words.
function runNative(files, command) {
  const dir = fs.mkdtempSync(path.join(scratch, "run-"));
  for (const f of files) fs.writeFileSync(path.join(dir, f.name), f.bytes);
  const run = spawnSync(native, command, { cwd: dir, encoding: "buffer" });
  const outputWord = command.find((w) => /^[-/]svg=/i.test(w));
  const outputPath = path.join(dir, outputWord.slice(5));
  const document = fs.existsSync(outputPath) ? fs.readFileSync(outputPath) : Buffer.alloc(0);
  return { status: run.status, document, messages: run.stderr.toString(), output: run.stdout.toString() };
}

function firstDifference(a, b) {
  let i = 0;
  while (i < a.length && i < b.length && a[i] === b[i]) ++i;
  return i;
}

function compare(what, page, program) {
  checks++;
  const problems = [];
  if (page.status !== program.status) problems.push(`status ${page.status}, the program's ${program.status}`);
  if (page.messages !== program.messages) {
    problems.push(`standard error ${JSON.stringify(page.messages)}, the program's ${JSON.stringify(program.messages)}`);
  }
  if (page.output !== undefined && page.output !== program.output) {
    problems.push(`standard output ${JSON.stringify(page.output)}, the program's ${JSON.stringify(program.output)}`);
  }
  if (!page.document.equals(program.document)) {
    const at = firstDifference(page.document, program.document);
    problems.push(`documents of ${page.document.length} and ${program.document.length} bytes differ at byte ${at}: ` +
      JSON.stringify(page.document.subarray(at, at + 60).toString()) + " against " +
      JSON.stringify(program.document.subarray(at, at + 60).toString()));
  }
  if (problems.length) fail(what, problems.join("\n  "));
}

function fixtureFiles(name) {
  const dir = path.join(real, name);
  return fs.readdirSync(dir).sort().map((n) => ({ name: n, bytes: fs.readFileSync(path.join(dir, n)) }));
}

// The first field of a fixture's table, and the middle of its box.
function firstField(files) {
  const dbf = files.find((f) => /\.dbf$/i.test(f.name));
  if (!dbf || dbf.bytes.length < 64 || dbf.bytes[32] === 0x0d) return "NAME";
  const name = dbf.bytes.subarray(32, 43);
  const end = name.indexOf(0);
  return name.subarray(0, end < 0 ? 11 : end).toString("latin1");
}

function middleBox(files) {
  const shp = files.find((f) => /\.shp$/i.test(f.name)).bytes;
  if (shp.length < 100) return "0,0,1,1";
  const [xmin, ymin, xmax, ymax] = [36, 44, 52, 60].map((at) => shp.readDoubleLE(at));
  const w = (xmax - xmin) / 4;
  const h = (ymax - ymin) / 4;
  return [xmin + w, ymin + h, xmax - w, ymax - h].map((v) => String(v)).join(",");
}

async function convertInPage(page, files, args) {
  const result = await page.evaluate(async (sent, words) => {
    const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const encode = (bytes) => {
      let text = "";
      for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
      return btoa(text);
    };
    const r = await quillmap.convert(sent.map((f) => ({ name: f.name, bytes: decode(f.bytes) })), words);
    return { status: r.status, document: encode(r.document), messages: r.messages, output: r.output, command: r.command };
  }, files.map((f) => ({ name: f.name, bytes: f.bytes.toString("base64") })), args);
  result.document = Buffer.from(result.document, "base64");
  return result;
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu"],
});
try {
  const page = await browser.newPage();
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));
  await page.setViewport({ width: 1280, height: 820 });
  await page.goto(pageUrl);

  // Every real fixture, three option sets.
  const fixtures = fs.readdirSync(real).filter((n) => fs.existsSync(path.join(real, n, n + ".shp"))).sort();
  if (fixtures.length < 20) fail("the real fixtures", `only ${fixtures.length} found under ${real}`);
  for (const name of fixtures) {
    const files = fixtureFiles(name);
    const sets = {
      plain: [],
      choropleth: ["-width=600", `-fillby=${firstField(files)}`, "-classes=4", "-legend=1"],
      projection: ["-proj=mercator", `-bbox=${middleBox(files)}`, "-verbose=1"],
    };
    for (const [set, args] of Object.entries(sets)) {
      const result = await convertInPage(page, files, args);
      compare(`${name} (${set})`, result, runNative(files, result.command));
      outcomes[set] ??= { documents: 0, failures: 0 };
      outcomes[set][result.status === 0 ? "documents" : "failures"]++;
    }
  }

  // Several shapefiles become layers, in the order given.
  {
    const files = [...fixtureFiles("spdata_world"), ...fixtureFiles("gpd_ne_cities")];
    const result = await convertInPage(page, files, ["-width=500", "-radius=2"]);
    if (!result.command.includes("-layer=spdata_world") || !result.command.includes("-layer=gpd_ne_cities")) {
      fail("two shapefiles as layers", "command: " + result.command.join(" "));
    }
    compare("two shapefiles as layers", result, runNative(files, result.command));
  }

  // The finishing options: labels, shared borders, a legend beside a titled
  // map, a sort order and merged paths give the program's bytes too.
  {
    const files = fixtureFiles("sf_nc");
    const result = await convertInPage(page, files, ["-width=600", "-fillby=BIR74", "-legend=right",
      "-title=North Carolina", "-credit=Data: sf", "-labelfield=NAME", "-labelsize=8", "-topology=1",
      "-simplify=visvalingam", "-sortby=AREA:desc"]);
    compare("labels, shared borders and a titled legend", result, runNative(files, result.command));
    const merged = await convertInPage(page, files, ["-fillby=BIR74", "-merge=1"]);
    compare("merged paths", merged, runNative(files, merged.command));
  }

  // A zip archive, its members deflated: the page inflates them as the program does.
  {
    const zipPath = path.join(scratch, "sf_nc.zip");
    execFileSync("python3", ["-c",
      "import sys, zipfile\n" +
      "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n" +
      "[z.write(f, f.split('/')[-1]) for f in sys.argv[2:]]\nz.close()",
      zipPath, ...["shp", "shx", "dbf", "prj"].map((e) => path.join(real, "sf_nc", "sf_nc." + e))]);
    const files = [{ name: "sf_nc.zip", bytes: fs.readFileSync(zipPath) }];
    const result = await convertInPage(page, files, ["-fillby=BIR74", "-legend=1"]);
    compare("a zip archive", result, runNative(files, result.command));
  }

  // A gzipped document, asked for on several threads: the page's zlib and
  // its single thread give the program's bytes.
  {
    const files = fixtureFiles("sf_nc");
    const result = await convertInPage(page, files, ["-svg=sf_nc.svgz", "-threads=7", "-fillby=NAME"]);
    compare("a gzipped document on seven threads", result, runNative(files, result.command));
  }

  // Tables in the double-byte code pages, decoded by the system's converter
  // (glibc's iconv natively, musl's in the page): text of the code page, its
  // extensions beyond the standard it extends, a byte pair it lacks and a
  // lead byte cut off at the field's end.
  const doubleByte = {
    936: { texts: [[0xd6, 0xd0, 0xb9, 0xfa, 0x20, 0xb1, 0xb1, 0xbe, 0xa9], [0x41, 0x80, 0x20, 0x42, 0xff, 0xfe], [0x43, 0x44, 0xd6]], shows: "中国 北京" },
    // Of 932 and 950, only what the standards they extend hold: musl lacks
    // Microsoft's extensions of Shift JIS (NEC's row 13, IBM's kanji, the
    // wave dash as a full-width tilde) and 950's single byte 0x80.
    932: { texts: [[0x93, 0xfa, 0x96, 0x7b, 0x20, 0x5c, 0x7e], [0x82, 0xa0, 0x83, 0x41, 0x85, 0x40], [0x41, 0x93]], shows: "日本" },
    949: { texts: [[0xc7, 0xd1, 0xb1, 0xb9], [0x81, 0x41, 0xc9, 0xa1, 0xff, 0x41], [0x41, 0xc7]], shows: "한국" },
    950: { texts: [[0xa4, 0xa4, 0xb5, 0xd8], [0xf9, 0xd6, 0xa3, 0xe1, 0xff, 0x41], [0x41, 0xa4]], shows: "中華" },
  };
  for (const [codePage, { texts, shows }] of Object.entries(doubleByte)) {
    const files = fixtureFiles("sf_nc").map((f) => ({ name: f.name, bytes: Buffer.from(f.bytes) }));
    const dbf = files.find((f) => f.name === "sf_nc.dbf").bytes;
    const headerLength = dbf.readUInt16LE(8);
    const recordLength = dbf.readUInt16LE(10);
    let offset = 1;
    let width = 0;
    for (let at = 32; dbf[at] !== 0x0d; at += 32) {
      const name = dbf.subarray(at, at + 11).toString("latin1").replace(/\0.*$/, "");
      if (name === "NAME") {
        width = dbf[at + 16];
        break;
      }
      offset += dbf[at + 16];
    }
    texts.forEach((bytes, record) => {
      const at = headerLength + record * recordLength + offset;
      dbf.fill(0x20, at, at + width);
      Buffer.from(bytes).copy(dbf, record === texts.length - 1 ? at + width - bytes.length : at);
    });
    files.push({ name: "sf_nc.cpg", bytes: Buffer.from(codePage) });
    const result = await convertInPage(page, files, ["-titlefield=NAME", "-datafields=NAME"]);
    compare(`a table in code page ${codePage}`, result, runNative(files, result.command));
    checks++;
    if (!result.document.includes(Buffer.from(shows))) fail(`a table in code page ${codePage}`, `no ${shows} in the document`);
  }

  // Cancelling: the promise is rejected, and the next conversion is whole.
  {
    const files = fixtureFiles("sf_nc");
    const outcome = await page.evaluate(async (sent) => {
      const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
      const inputs = sent.map((f) => ({ name: f.name, bytes: decode(f.bytes) }));
      const first = quillmap.convert(inputs, ["-width=300"]).then(() => "finished", (e) => e.message);
      quillmap.cancel();
      const after = await quillmap.convert(inputs, ["-width=300"]);
      return { first: await first, status: after.status, size: after.document.length };
    }, files.map((f) => ({ name: f.name, bytes: f.bytes.toString("base64") })));
    checks++;
    const expected = runNative(files, ["-svg=sf_nc.svg", "-width=300", "-shp=sf_nc.shp"]);
    if (outcome.first !== "cancelled" || outcome.status !== 0 || outcome.size !== expected.document.length) {
      fail("a cancelled conversion", JSON.stringify(outcome));
    }
  }

  // The form: the file input, fields, the preview, the download.
  const client = await page.createCDPSession();
  const downloads = fs.mkdtempSync(path.join(scratch, "downloads-"));
  await client.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  const sfDir = path.join(real, "sf_nc");
  async function useForm(filePaths, fields) {
    await page.goto(pageUrl);
    const input = await page.$("#files");
    await input.uploadFile(...filePaths);
    for (const [id, value] of Object.entries(fields)) {
      if (value === true) await page.click("#" + id);
      else if (await page.$eval("#" + id, (e) => e.tagName === "SELECT")) await page.select("#" + id, value);
      else await page.type("#" + id, value);
    }
    await page.waitForFunction(() => ["done", "failed"].includes(document.body.dataset.state) &&
      document.getElementById("command").textContent !== "", { timeout: 60000 });
    // The last change's conversion, not one started before it.
    await new Promise((r) => setTimeout(r, 600));
    await page.waitForFunction(() => ["done", "failed"].includes(document.body.dataset.state), { timeout: 60000 });
    return page.evaluate(() => ({
      state: document.body.dataset.state,
      command: document.getElementById("command").textContent.replace(/^quillmap /, "").split(" "),
      messages: document.getElementById("messages").textContent,
      downloadShown: !document.getElementById("download").hidden,
      previewShown: !document.getElementById("map").hidden,
    }));
  }
  {
    const shown = await useForm(["shp", "shx", "dbf", "prj"].map((e) => path.join(sfDir, "sf_nc." + e)),
      { width: "640", fillby: "BIR74", palette: "Blues", legend: true, strokecolor: "#ffffff" });
    const expectedWords = ["-svg=sf_nc.svg", "-width=640", "-fillby=BIR74", "-palette=Blues", "-legend=1",
      "-strokecolor=#ffffff", "-shp=sf_nc.shp"];
    checks++;
    if (JSON.stringify(shown.command) !== JSON.stringify(expectedWords)) {
      fail("the form's command line", shown.command.join(" "));
    }
    if (!shown.downloadShown || !shown.previewShown) fail("the form's preview and download", JSON.stringify(shown));
    await page.click("#download");
    const saved = path.join(downloads, "sf_nc.svg");
    for (let i = 0; i < 100 && !fs.existsSync(saved); ++i) await new Promise((r) => setTimeout(r, 100));
    const program = runNative(fixtureFiles("sf_nc"), shown.command);
    const downloaded = fs.existsSync(saved) ? fs.readFileSync(saved) : Buffer.alloc(0);
    compare("the form's download", { status: 0, document: downloaded, messages: shown.messages }, program);
  }

  // A damaged file: the program's failure text, shown, and no download.
  {
    const damaged = path.join(scratch, "damaged");
    fs.mkdirSync(damaged);
    const shp = fs.readFileSync(path.join(sfDir, "sf_nc.shp"));
    fs.writeFileSync(path.join(damaged, "sf_nc.shp"), Buffer.concat([shp.subarray(0, 24), Buffer.from([0, 0, 0, 9]), shp.subarray(28, 90)]));
    fs.copyFileSync(path.join(sfDir, "sf_nc.shx"), path.join(damaged, "sf_nc.shx"));
    const shown = await useForm([path.join(damaged, "sf_nc.shp"), path.join(damaged, "sf_nc.shx")], {});
    const program = runNative(fs.readdirSync(damaged).map((n) => ({ name: n, bytes: fs.readFileSync(path.join(damaged, n)) })),
      shown.command);
    checks++;
    if (program.status === 0) fail("the damaged fixture", "the program converts it");
    if (shown.state !== "failed" || shown.downloadShown || shown.messages !== program.messages) {
      fail("a damaged file in the form", `${JSON.stringify(shown)}\n  the program: ${JSON.stringify(program.messages)}`);
    }
  }

  if (screenshot) {
    const world = path.join(root, "examples/world");
    await useForm(fs.readdirSync(world).filter((n) => /^world\./.test(n)).map((n) => path.join(world, n)),
      { width: "760", proj: "equalearth", fillby: "lifeExp", legend: true, strokecolor: "#ffffff" });
    await page.evaluate(() => { document.activeElement.blur(); window.scrollTo(0, 0); });
    await page.screenshot({ path: screenshot });
  }
  if (pageErrors.length) fail("the page's script", pageErrors.join("\n  "));
} finally {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
for (const [set, o] of Object.entries(outcomes)) {
  console.log(`${set}: ${o.documents} documents, ${o.failures} failures, each as the program's`);
}
console.log(`${checks - failures} of ${checks} checks passed`);
process.exit(failures ? 1 : 0);
