// Differential test: the corpus through velmora-url and through the npm
// package whatwg-url (the URL Standard's reference implementation), every
// getter compared.
//
//   node differential.js --tool <velmora-url> --unicode-check <helper>
//        --wpt <shared/wpt> --npm <folder with node_modules> [--seed N] [--size N]
//
// Exit status 0: no unexplained mismatch; 1: mismatches or a missing tool in
// CI; 77: skipped (no WPT data, or no whatwg-url outside CI).
//
// Differences that are not faults of either side are listed with a reason:
// - ascii-domain-rule: the URL Standard now lowercases an ASCII domain
//   without Unicode ToASCII (web compatibility; WPT urltestdata.json and
//   toascii.json test it). whatwg-url 16.0.1 predates that step, so such a
//   case counts as agreeing when the reference, with only that step added,
//   gives our result.
// - newer-unicode: the host holds a code point whose UTS #46 status differs
//   between the system ICU's Unicode 15.0 and whatwg-url's newer tables (the
//   same rule the IdnaTestV2 conformance test uses, via --unicode-check).
// - reference-userinfo-defect: whatwg-url 16.0.1 turns the code point after
//   a supplementary-plane code point in the userinfo into U+FFFD; WPT
//   urltestdata.json ("http://\u{1F600}x@host/") expects it kept.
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
  let tr46;
  try {
    tr46 = require(path.join(modules, "tr46"));
    whatwgUrl = require(path.join(modules, "whatwg-url"));
  } catch (error) {
    unavailable(`npm package whatwg-url not found under ${modules} ` +
      `(install it with tests/url/differential/install.sh ${npmDir}): ${error.message}`);
  }
  // The Standard's step for ASCII domains, switched on only to explain a mismatch.
  const toASCII = tr46.toASCII;
  const state = { asciiDomainRule: false };
  tr46.toASCII = (domain, opts) => {
    if (state.asciiDomainRule && !opts.useSTD3ASCIIRules && /^[\x00-\x7f]*$/.test(domain)) {
      return domain.replace(/[A-Z]/g, (c) => c.toLowerCase());
    }
    return toASCII(domain, opts);
  };
  const version = require(path.join(modules, "whatwg-url", "package.json")).version;
  const run = (entry, asciiDomainRule) => {
    state.asciiDomainRule = asciiDomainRule;
    try {
      const url = entry.base === undefined ? new whatwgUrl.URL(entry.input)
        : new whatwgUrl.URL(entry.input, entry.base);
      const out = {};
      for (const getter of GETTERS) out[getter] = url[getter];
      return out;
    } catch {
      return { failure: true };
    } finally {
      state.asciiDomainRule = false;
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
    console.log(`SKIP: conformance data not found in ${opts.wpt}`);
    process.exit(SKIP);
  }
  const reference = loadReference(opts.npm);
  const corpus = generate(opts.wpt, opts.seed, opts.size);
  const lines = corpus.map((entry) => JSON.stringify(entry.base === undefined ? entry.input : entry));
  const ours = runLines(opts.tool, lines);

  const explained = { "ascii-domain-rule": [], "newer-unicode": [], "reference-userinfo-defect": [] };
  const candidates = [];  // [index, reference result] for the Unicode check
  const unexplained = [];
  let agreeing = 0;
  corpus.forEach((entry, i) => {
    const mine = ours[i];
    if (mine.error) {
      unexplained.push({ entry, why: `velmora-url: ${mine.error}` });
      return;
    }
    if (differences(mine, reference.run(entry, false)).length === 0) {
      agreeing++;
      return;
    }
    const patched = reference.run(entry, true);
    const differing = differences(mine, patched);
    if (differing.length === 0) {
      explained["ascii-domain-rule"].push({ entry, mine });
      return;
    }
    const userinfoOnly = differing.every((g) => ["href", "username", "password"].includes(g));
    if (userinfoOnly && /[\u{10000}-\u{10ffff}]/u.test(entry.input) &&
        /%EF%BF%BD/.test(patched.username + patched.password) &&
        !/%EF%BF%BD/.test(mine.username + mine.password)) {
      explained["reference-userinfo-defect"].push({ entry, mine, reference: patched });
      return;
    }
    if (differing.every((g) => ["failure", "href", "host", "hostname"].includes(g))) {
      candidates.push({ i, entry, mine, reference: patched });
      return;
    }
    unexplained.push({ entry, mine, reference: patched, differing });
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
