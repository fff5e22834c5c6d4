// Opens every page of a built static site in headless Chromium and fails on a
// page that does not load, a local image or resource that does not load, or
// an internal link to a missing file or anchor.
//
//   node tools/site-check/check-site.mjs SITE_FOLDER
//
// The site is served from 127.0.0.1 on a free port; requests to any other host
// (the CDN scripts and fonts of the page template) are answered inside the
// browser with a failure and never leave the machine. Chromium is the one on
// PATH, or the path in the CHROMIUM environment variable.

import { chromium } from "playwright-core";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

const root = path.resolve(process.argv[2] ?? "build/site");
if (!fs.existsSync(path.join(root, "index.html"))) {
  console.error(`site-check: no index.html in ${root}; build the site first (make site)`);
  process.exit(2);
}

const types = {
  ".html": "text/html; charset=utf-8", ".css": "text/css", ".js": "text/javascript",
  ".json": "application/json", ".png": "image/png", ".svg": "image/svg+xml",
  ".jpg": "image/jpeg", ".ico": "image/x-icon", ".xml": "application/xml",
  ".txt": "text/plain; charset=utf-8", ".woff": "font/woff", ".woff2": "font/woff2",
};

// The file a site path names (a folder names its index.html), or null.
function siteFile(pathname) {
  const file = path.join(root, decodeURIComponent(pathname));
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  const target = fs.existsSync(file) && fs.statSync(file).isDirectory()
    ? path.join(file, "index.html") : file;
  return fs.existsSync(target) && fs.statSync(target).isFile() ? target : null;
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
      const candidate = path.join(dir, name);
      if (dir && fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("site-check: Chromium not found on PATH; set CHROMIUM to its path");
}

const server = http.createServer((request, response) => {
  const file = siteFile(new URL(request.url, "http://127.0.0.1").pathname);
  if (!file) {
    response.writeHead(404).end("not found");
    return;
  }
  response.writeHead(200, {
    "content-type": types[path.extname(file)] ?? "application/octet-stream",
  });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const root_user = process.getuid?.() === 0;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "site-check-profile-"));
const args = ["--headless", "--disable-gpu", "--disable-background-networking",
              "--disable-component-update", "--no-first-run"];
if (root_user) args.push("--no-sandbox");
const context = await chromium.launchPersistentContext(profile, {
  executablePath: findChromium(), headless: true, args, chromiumSandbox: !root_user,
});
await context.route("**/*", (route) => {
  const url = new URL(route.request().url());
  return url.origin === origin ? route.continue() : route.abort("blockedbyclient");
});

const problems = [];
const local = (url) => url.startsWith(origin + "/");
const sitePath = (url) => new URL(url).pathname;

// Every HTML file of the site is a page to open, linked or not; links add the
// rest (a folder's index).
const pages = new Set();
for (const entry of fs.readdirSync(root, { recursive: true })) {
  if (entry.endsWith(".html") && !entry.split(path.sep).includes("deps")) {
    pages.add("/" + entry.split(path.sep).join("/"));
  }
}
const queue = [...pages].sort();
const anchors = new Map(); // page path -> ids it has
const wanted = [];         // [from page, target page path, id]
let images = 0;
let links = 0;

const page = await context.newPage();
const answered = new Set(); // local URLs that answered with an error
page.on("response", (response) => {
  if (local(response.url()) && response.status() >= 400) {
    answered.add(response.url());
    problems.push(`${sitePath(page.url())}: ${sitePath(response.url())} answered ` +
                  `${response.status()}`);
  }
});
page.on("requestfailed", (request) => {
  if (local(request.url()) && !answered.has(request.url())) {
    problems.push(`${sitePath(page.url())}: ${sitePath(request.url())} failed to load`);
  }
});

while (queue.length > 0) {
  const at = queue.shift();
  const response = await page.goto(origin + at, { waitUntil: "load" });
  if (!response || !response.ok()) {
    problems.push(`${at}: page did not load (${response ? response.status() : "no response"})`);
    continue;
  }
  const found = await page.evaluate(() => ({
    ids: [...document.querySelectorAll("[id], a[name]")].map((e) => e.id || e.name),
    images: [...document.images].map((img) => ({
      src: img.currentSrc || img.src, shown: img.complete && img.naturalWidth > 0,
    })),
    links: [...document.querySelectorAll("a[href]")].map((a) => a.href),
  }));
  anchors.set(at, new Set(found.ids));
  for (const img of found.images) {
    if (!local(img.src)) continue;
    images += 1;
    if (!img.shown) problems.push(`${at}: image ${sitePath(img.src)} does not show`);
  }
  for (const href of found.links) {
    if (!local(href)) continue;
    links += 1;
    const url = new URL(href);
    const file = siteFile(url.pathname);
    if (!file) {
      problems.push(`${at}: link to missing ${url.pathname}`);
      continue;
    }
    const target = path.extname(file) === ".html"
      ? "/" + path.relative(root, file).split(path.sep).join("/") : null;
    if (target && !pages.has(target)) {
      pages.add(target);
      queue.push(target);
    }
    const id = decodeURIComponent(url.hash.slice(1));
    if (target && id) wanted.push([at, target, id]);
  }
}

for (const [from, target, id] of wanted) {
  if (!anchors.get(target)?.has(id)) problems.push(`${from}: link to missing ${target}#${id}`);
}

await context.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });

const unique = [...new Set(problems)];
for (const problem of unique) console.error(`site-check: ${problem}`);
console.log(`site-check: ${pages.size} pages, ${images} images, ${links} internal links: ` +
            `${unique.length === 0 ? "all present" : unique.length + " problems"}`);
process.exit(unique.length === 0 ? 0 : 1);
