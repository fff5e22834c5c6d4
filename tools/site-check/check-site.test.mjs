// The site check finds each kind of fault in a small site made to hold them
// (broken-site/), and passes what is sound in it.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import path from "node:path";
import test from "node:test";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

test("a missing page, image, resource or anchor fails the check, and nothing else", () => {
  const run = spawnSync(process.execPath, [path.join(here, "check-site.mjs"),
                                           path.join(here, "broken-site")],
                        { encoding: "utf8" });
  assert.equal(run.status, 1, run.stderr);
  assert.deepEqual(run.stderr.trim().split("\n").sort(), [
    "site-check: /index.html: /gone.png answered 404",
    "site-check: /index.html: /missing.css answered 404",
    "site-check: /index.html: image /broken.png does not show",
    "site-check: /index.html: image /gone.png does not show",
    "site-check: /index.html: link to missing /absent.html",
    "site-check: /index.html: link to missing /sub/page.html#nowhere",
  ]);
  assert.equal(run.stdout.trim(),
               "site-check: 3 pages, 3 images, 7 internal links: 6 problems");
});

test("a folder without a site is refused before Chromium starts", () => {
  const run = spawnSync(process.execPath, [path.join(here, "check-site.mjs"), here],
                        { encoding: "utf8" });
  assert.equal(run.status, 2);
  assert.match(run.stderr, /no index\.html in/);
});
