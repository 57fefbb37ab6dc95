// Deterministic corpus of URL parser inputs for the differential test.
// Every run with the same seed and the same WPT data yields the same list of
// {input, base?} entries.
"use strict";

const fs = require("fs");
const path = require("path");

// mulberry32: small, seeded, good enough to pick mutations.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Characters the parser's states turn on, and their encoded forms.
const SIGNIFICANT = [
  "/", "\\", "?", "#", "@", ":", "[", "]", ".", "..", "%", "%2e", "%2E", "%2e%2e", "%00", "%41",
  "%zz", " ", "\t", "\n", "\r", "\u0000", "\u001f", "\u007f", "|", "^", "{", "}", "<", ">", "\"",
  "'", "`", "~", "=", "&", "+", ";", ",", "$", "!", "*", "(", ")", "0", "0x", "1", "9", "C:", "c|",
  "//", "\\\\", "/./", "/../", "xn--", "::", "%3A", "%40", "%2F", "%5C",
];

// Non-ASCII code points: Latin, Greek, Cyrillic look-alikes, fullwidth and
// ideographic dots, compatibility forms, joiners, bidi, ignorables, emoji.
const UNICODE = [
  "é", "É", "ß", "ẞ", "ſ", "ς", "Σ", "а", "е", "о", "р", "с", "ԁ", "ɡ", "ı", "İ", "。", "．", "｡",
  "①", "𝟝", "ｗ", "Ａ", "\u200c", "\u200d", "\u00ad", "\u034f", "\u200b", "\u2060", "\ufeff",
  "\u05d0", "\u0627", "\u0661", "\u06f0", "\u0300", "\u0308", "≠", "≮", "⁄", "∕", "／", "＼", "？",
  "＃", "＠", "：", "😀", "💩", "中", "文", "日本", "한", "ü", "ñ", "ø", "\ufffd", "\ud800", "\udfff",
  "\u{10ffff}", "\u{e0001}", "\u2028", "\u0085", "ǅ", "ﬁ", "㎒", "™",
];

const SCHEMES = ["http", "https", "HTTPS", "ftp", "ws", "wss", "file", "FILE", "mailto", "tel",
  "about", "data", "blob", "javascript", "sc", "non-special", "web+demo", "a1+-.b", "sms"];

const BASES = [
  "http://example.com/a/b/c?q=1#f",
  "https://user:pw@example.org:8443/dir/sub/file.html?x#y",
  "https://accounts.google.com/o/oauth2/auth?client_id=1",
  "file:///C:/dir/file.txt",
  "file://server/share/dir/",
  "file:///tmp/a/b",
  "non-special://host/a/b/c",
  "sc://h:1/x?y",
  "web+demo:/.//not-a-host/x",
  "sc:/a/b",
  "about:blank",
  "data:text/plain,hello",
  "mailto:someone@example.com",
  "http://[::1]:8080/p/",
  "http://192.168.0.1/p",
];

const RELATIVE = [
  "", "x", "./x", "../x", "../../../../x", "/x", "//h/x", "///x", "////x", "\\x", "\\\\h\\x", "?q", "#f",
  "?", "#", ".", "..", "./", "../", "/.", "/..", "/./x", "/../x", "..\\x", "x/./y/../z", "%2e%2e/x",
  ".%2E/x", "C:/x", "C|x", "/C:/x", "//C:/x", "file:x", "file:/x", "http:x", "http:/x", "https:x",
  "sc:x", "sc:/x", "sc://x/", "//[::1]/", "//user@h/", "//:@h/", "x?y#z", "  x  ", "\tx\n",
  "//h:0/", "//h:65535/", "//h:65536/", "//h:/", "//h:8a/", "/?a=b&c=d", "#a#b", "??", "x#?",
];

const HOSTS = [
  "example.com", "EXAMPLE.COM", "accounts.google.com", "ACCOUNTS.google.COM", "consent.google.com",
  "accounts.google.com.", "xn--accounts-q6a.google.com", "аccounts.google.com", "accounts.gооgle.com",
  "accounts．google．com", "accounts。google。com", "ａｃｃｏｕｎｔｓ.google.com", "google.com",
  "www.google.com", "faß.de", "xn--fa-hia.de", "bücher.de", "xn--bcher-kva.de", "ドメイン.テスト",
  "中文.com", "παράδειγμα.δοκιμή", "пример.рф", "مثال.إختبار", "a\u200db.com", "a\u200cb.com",
  "a\u00adb.com", "xn--a.com", "xn--.com", "xn--zca.xn--zca", "-x.y", "x-.y", "ab--c.d", "a..b", ".",
  "..", "a.", "%41.com", "%e4%b8%ad.com", "%ff.com", "%2e", "a%00b", "a b", "a<b", "a^b", "a|b",
  "a%b", "\u0661.\u0662", "\u05d0a.com", "a\u05d0.com", "ⓐ.com", "①.com", "㎒.com", "ﬁ.com",
  "localhost", "LOCALHOST", "localhost.", "velmora.ir", "app.velmora.ir",
];

function ipv4Variants(rand) {
  const out = [];
  const part = () => {
    const n = Math.floor(rand() * (rand() < 0.8 ? 256 : 70000));
    const form = rand();
    if (form < 0.5) return String(n);
    if (form < 0.7) return "0x" + n.toString(16);
    if (form < 0.8) return "0X" + n.toString(16).toUpperCase();
    if (form < 0.9) return "0" + n.toString(8);
    return "0".repeat(1 + Math.floor(rand() * 3)) + String(n);
  };
  for (let i = 0; i < 1500; i++) {
    const count = 1 + Math.floor(rand() * 5);
    const parts = [];
    for (let k = 0; k < count; k++) parts.push(part());
    if (rand() < 0.1) parts[parts.length - 1] = String(Math.floor(rand() * 2 ** 32 * 1.2));
    let host = parts.join(".");
    if (rand() < 0.15) host += ".";
    if (rand() < 0.05) host += "..";
    if (rand() < 0.05) host = host.replace(/\d$/, "x");
    if (rand() < 0.05) host = "a." + host;
    out.push(host);
  }
  return out;
}

function ipv6Variants(rand) {
  const out = [];
  const piece = () => Math.floor(rand() * (rand() < 0.5 ? 16 : 65536)).toString(16);
  for (let i = 0; i < 1500; i++) {
    const count = Math.floor(rand() * 10);
    const pieces = [];
    for (let k = 0; k < count; k++) pieces.push(rand() < 0.3 ? "0" : piece());
    if (rand() < 0.5 && pieces.length > 0) pieces.splice(Math.floor(rand() * pieces.length), 0, "");
    let text = pieces.join(":");
    if (rand() < 0.2) text = "::" + text;
    if (rand() < 0.1) text += "::";
    if (rand() < 0.2) {
      const v4 = [0, 0, 0, 0].map(() => Math.floor(rand() * (rand() < 0.9 ? 256 : 400))).join(".");
      text += (text === "" || text.endsWith(":") ? "" : ":") + v4;
    }
    if (rand() < 0.05) text = text.toUpperCase();
    if (rand() < 0.05) text += "%eth0";
    if (rand() < 0.03) text = "[" + text;
    out.push(text);
  }
  return out;
}

function mutate(input, rand) {
  const codeUnits = Array.from(input);
  const edits = 1 + Math.floor(rand() * 3);
  for (let e = 0; e < edits; e++) {
    const pool = rand() < 0.75 ? SIGNIFICANT : UNICODE;
    const insert = pool[Math.floor(rand() * pool.length)];
    const at = Math.floor(rand() * (codeUnits.length + 1));
    const kind = rand();
    if (kind < 0.45) codeUnits.splice(at, 0, insert);
    else if (kind < 0.7 && codeUnits.length > 0) codeUnits.splice(Math.min(at, codeUnits.length - 1), 1);
    else codeUnits.splice(Math.min(at, codeUnits.length), 1, insert);
  }
  return codeUnits.join("");
}

function wptSeeds(wptDir) {
  const data = JSON.parse(fs.readFileSync(path.join(wptDir, "urltestdata.json"), "utf8"));
  const cases = data.filter((x) => typeof x === "object");
  const idna = JSON.parse(fs.readFileSync(path.join(wptDir, "IdnaTestV2.json"), "utf8"))
    .filter((x) => typeof x === "object" && x.input !== "")
    .map((x) => x.input);
  const toascii = JSON.parse(fs.readFileSync(path.join(wptDir, "toascii.json"), "utf8"))
    .filter((x) => typeof x === "object")
    .map((x) => x.input);
  return { cases, domains: [...toascii, ...idna] };
}

// The corpus: at least `size` entries, deterministic for a seed.
function generate(wptDir, seed, size) {
  const rand = random(seed);
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const corpus = [];
  const seen = new Set();
  const add = (input, base) => {
    const key = JSON.stringify([input, base]);
    if (seen.has(key)) return;
    seen.add(key);
    corpus.push(base === undefined ? { input } : { input, base });
  };
  const { cases, domains } = wptSeeds(wptDir);

  // The WPT cases themselves, then mutants of them.
  for (const c of cases) add(c.input, c.base === null ? undefined : c.base);
  for (let round = 0; round < 10; round++) {
    for (const c of cases) {
      const base = c.base === null ? undefined : (rand() < 0.2 ? mutate(c.base, rand) : c.base);
      add(mutate(c.input, rand), base);
    }
  }
  // Unicode and look-alike hosts, plain and mutated, under several schemes.
  for (const host of HOSTS) {
    for (const scheme of ["https", "http", "sc", "file"]) add(`${scheme}://${host}/p?q#f`);
    for (let k = 0; k < 6; k++) add(`${pick(SCHEMES)}://${mutate(host, rand)}${pick(["", "/", ":443/", ":8080/x"])}`);
  }
  for (const domain of domains) {
    add(`https://${domain}/x`);
    if (rand() < 0.3) add(`https://${mutate(domain, rand)}/`);
    if (rand() < 0.1) add(`sc://${domain}/`);
  }
  // IPv4 and IPv6 forms.
  for (const host of ipv4Variants(rand)) add(`${pick(["http", "https", "file", "sc"])}://${host}/`);
  for (const text of ipv6Variants(rand)) add(`${pick(["http", "https", "sc"])}://[${text}]${pick(["", ":80", "/p"])}`);
  // Relative inputs against several bases.
  for (const base of BASES) {
    for (const relative of RELATIVE) add(relative, base);
    for (let k = 0; k < 120; k++) add(mutate(pick(RELATIVE) + pick(["", "a/b", "?x", "#y", "/c"]), rand), base);
  }
  // Links of the kind the shell routes.
  for (let k = 0; k < 1500; k++) {
    const scheme = pick(SCHEMES);
    const host = pick(HOSTS);
    const tail = pick(["", "/", "/a/../b", "?q=1&r=ü", "#x y", "/%2e%2E/", ":99999/", ":0443/", "@evil.com/"]);
    const userinfo = rand() < 0.1 ? pick(["u@", "u:p@", ":p@", "@", "a@b@"]) : "";
    add(`${scheme}:${pick(["//", "/", "", "\\\\", "///"])}${userinfo}${host}${tail}`);
  }
  // Top up with further mutants of everything so far until the size is reached.
  const stock = corpus.slice();
  while (corpus.length < size) {
    const entry = pick(stock);
    add(mutate(entry.input, rand), entry.base);
  }
  return corpus;
}

module.exports = { generate };
