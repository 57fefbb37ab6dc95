// Differential test: the corpus through velmora-url and through the npm
// package whatwg-url (the URL Standard's reference implementation), every
// getter compared.
//
//   node differential.js --tool <velmora-url> --unicode-check <helper>
//        --wpt <tests/url/wpt> --npm <folder with node_modules> [--seed N] [--size N]
//
// Exit status 0: no unexplained mismatch; 1: mismatches, no WPT data, or a
// missing tool in CI; 77: skipped (no whatwg-url outside CI).
//
// The only differences that are not faults of either side come from the
// Unicode version, and each is listed with its reason:
// - newer-unicode: the host holds a code point whose UTS #46 status differs
//   between the system ICU's Unicode 15.0 and whatwg-url's newer tables (tr46,
//   Unicode 18.0; the same rule the IdnaTestV2 conformance test uses, via
//   --unicode-check).
// Every other difference is a mismatch. The reference's answers are compared
// as they are, never adjusted.
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const path = require("path");
const { generate } = require("./corpus.js");

const GETTERS = ["href", "protocol", "username", "password", "host", "hostname", "port",
  "pathname", "search", "hash"];
const SKIP = 77;

function options() {
  const args = process.argv.slice(2);
  const out = { seed: 20260513, size: 24000 };
  for (let i = 0; i < args.length; i += 2) out[args[i].replace(/^--/, "")] = args[i + 1];
  out.seed = Number(out.seed);
  out.size = Number(out.size);
  return out;
}

function unavailable(message) {
  if (process.env.CI === "true") {
    console.error(`FAIL: ${message}`);
    process.exit(1);
  }
  console.log(`SKIP: ${message}`);
  process.exit(SKIP);
}

function loadReference(npmDir) {
  const modules = path.resolve(npmDir || "", "node_modules");
  let whatwgUrl;
  try {
    whatwgUrl = require(path.join(modules, "whatwg-url"));
  } catch (error) {
    unavailable(`npm package whatwg-url not found under ${modules} ` +
      `(install it with tests/url/differential/install.sh ${npmDir}): ${error.message}`);
  }
  const version = require(path.join(modules, "whatwg-url", "package.json")).version;
  const run = (entry) => {
    try {
      const url = entry.base === undefined ? new whatwgUrl.URL(entry.input)
        : new whatwgUrl.URL(entry.input, entry.base);
      const out = {};
      for (const getter of GETTERS) out[getter] = url[getter];
      return out;
    } catch {
      return { failure: true };
    }
  };
  return { run, version };
}

function runLines(executable, lines) {
  const result = childProcess.spawnSync(executable, [], {
    input: lines.join("\n") + "\n",
    maxBuffer: 1 << 30,
    encoding: "utf8",
  });
  if (result.status !== 0) {
    console.error(`FAIL: ${executable} exited with ${result.status} ${result.signal || ""}`);
    console.error(result.stderr);
    process.exit(1);
  }
  const out = result.stdout.split("\n");
  out.pop();
  if (out.length !== lines.length) {
    console.error(`FAIL: ${executable} answered ${out.length} lines for ${lines.length}`);
    process.exit(1);
  }
  return out.map((line) => JSON.parse(line));
}

// The getters where ours and the reference differ ("failure" when only one fails).
function differences(ours, reference) {
  if (ours.failure || reference.failure) return ours.failure && reference.failure ? [] : ["failure"];
  return GETTERS.filter((getter) => ours[getter] !== reference[getter]);
}

function main() {
  const opts = options();
  if (!opts.wpt || !fs.existsSync(path.join(opts.wpt, "urltestdata.json"))) {
    console.error(`FAIL: URL test data not found in ${opts.wpt}`);
    process.exit(1);
  }
  const reference = loadReference(opts.npm);
  const corpus = generate(opts.wpt, opts.seed, opts.size);
  const lines = corpus.map((entry) => JSON.stringify(entry.base === undefined ? entry.input : entry));
  const ours = runLines(opts.tool, lines);

  const explained = { "newer-unicode": [] };
  const candidates = [];  // the host differences, for the Unicode check
  const unexplained = [];
  let agreeing = 0;
  corpus.forEach((entry, i) => {
    const mine = ours[i];
    if (mine.error) {
      unexplained.push({ entry, why: `velmora-url: ${mine.error}` });
      return;
    }
    const theirs = reference.run(entry);
    const differing = differences(mine, theirs);
    if (differing.length === 0) {
      agreeing++;
      return;
    }
    if (differing.every((g) => ["failure", "href", "host", "hostname"].includes(g))) {
      candidates.push({ i, entry, mine, reference: theirs });
      return;
    }
    unexplained.push({ entry, mine, reference: theirs, differing });
  });

  if (candidates.length > 0) {
    const reasons = runLines(opts["unicode-check"], candidates.map((c) =>
      JSON.stringify([c.entry.input, c.reference.failure ? null : c.reference.hostname])));
    candidates.forEach((c, k) => {
      if (reasons[k] !== null) explained["newer-unicode"].push({ ...c, reason: reasons[k] });
      else unexplained.push({ ...c, differing: differences(c.mine, c.reference) });
    });
  }

  const show = (entry) => JSON.stringify(entry.base === undefined ? entry.input : entry);
  const result = (r) => (r.failure ? "failure" : r.href);
  console.log(`differential: ${corpus.length} inputs (seed ${opts.seed}), whatwg-url ${reference.version}`);
  console.log(`  ${agreeing} agree on every getter`);
  for (const [name, list] of Object.entries(explained)) {
    console.log(`  ${list.length} ${name}`);
    for (const x of list) {
      console.log(`    ${name}: ${show(x.entry)} -> ${result(x.mine)}` +
        (x.reference ? ` (whatwg-url: ${result(x.reference)})` : "") + (x.reason ? `: ${x.reason}` : ""));
    }
  }
  console.log(`  ${unexplained.length} unexplained mismatches`);
  for (const x of unexplained.slice(0, 100)) {
    console.log(`    MISMATCH ${show(x.entry)}: ${x.why || `getters ${x.differing.join(",")}`}`);
    if (x.mine) console.log(`      velmora-url: ${JSON.stringify(x.mine)}`);
    if (x.reference) console.log(`      whatwg-url:  ${JSON.stringify(x.reference)}`);
  }
  if (opts["corpus-out"]) fs.writeFileSync(opts["corpus-out"], lines.join("\n") + "\n");
  process.exit(unexplained.length === 0 ? 0 : 1);
}

main();
