// The browser build in headless Chromium, as a phone would meet it: the page loads, PLAY is tapped
// by touch, the ball is steered by touch drags and gathers cubes (the game's --events lines on the
// console), the level is won, and after a reload the stored progress is there (the next level).
// Pictures go to <shots>/web-*.png; the level's first second is compared with the desktop game's
// picture of the same moment, edge by edge.
//
//   node tests/web/browser-test.cjs <build-web> <screenshots> <desktop blockroll>
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');

const [webDir, shotDir, desktopGame] = process.argv.slice(2);
const chromium = require('../support/chromium.cjs');

function fail(why) {
  console.error('FAILED: ' + why);
  process.exitCode = 1;
  throw new Error(why);
}
function check(ok, why) {
  if (!ok) fail(why);
  console.log('ok: ' + why);
}

// The console: the game's JSON lines, each with the time it came.
class Lines {
  constructor(page) {
    this.all = [];
    this.waiters = [];
    page.on('console', (msg) => {
      const text = msg.text();
      let line = null;
      if (text.startsWith('{')) {
        try { line = JSON.parse(text); } catch (e) {}
      } else if (text === 'store: synced') {
        line = {store: 'synced'};
      } else if (msg.type() === 'error' || msg.type() === 'warn') {
        console.log('page: ' + text);
      }
      if (!line) return;
      line.at = Date.now();
      this.all.push(line);
      this.waiters = this.waiters.filter((w) => !(w.test(line) && (w.resolve(line), true)));
    });
    page.on('pageerror', (e) => console.log('page error: ' + e.message));
  }
  // The first line from now on (or already seen after `since`) that passes `test`.
  wait(test, what, seconds, since = Infinity) {
    const seen = this.all.find((l) => l.at >= since && test(l));
    if (seen) return Promise.resolve(seen);
    // The deadline goes once the line comes: a pending timer would keep node running to its end.
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('no ' + what + ' within ' + seconds + ' s')), seconds * 1000);
      const w = {test, resolve: (line) => { clearTimeout(timer); resolve(line); }};
      this.waiters.push(w);
    });
  }
}

async function canvasBox(page) {
  const box = await (await page.$('#canvas')).boundingBox();
  check(box && box.width > 0 && box.height > box.width, 'the canvas is portrait (' + (box && box.width) + ' x ' +
        (box && box.height) + ' CSS pixels)');
  return box;
}

async function shot(page, name) {
  fs.mkdirSync(shotDir, {recursive: true});
  const file = path.join(shotDir, name);
  await (await page.$('#canvas')).screenshot({path: file});
  console.log('screenshot: ' + file);
  return file;
}

// A finger's drag: down, moved along the points over `ms`, then up; `halfway` runs while it is
// down, once the ball is under way.
async function drag(page, points, ms, halfway) {
  const t = page.touchscreen;
  await t.touchStart(points[0][0], points[0][1]);
  const steps = Math.max(2, Math.round(ms / 100));
  for (let i = 1; i <= steps; ++i) {
    if (halfway && i === 2) await halfway();
    const f = i / steps * (points.length - 1), k = Math.min(Math.floor(f), points.length - 2), u = f - k;
    await t.touchMove(points[k][0] + (points[k + 1][0] - points[k][0]) * u,
                      points[k][1] + (points[k + 1][1] - points[k][1]) * u);
    await new Promise((r) => setTimeout(r, 100));
  }
  await t.touchEnd();
}

// Edges of two same-sized RGBA pictures: the share of each one's edge pixels that have an edge of
// the other within `reach` pixels, worked out in the page.
async function compareEdges(page, fileA, fileB) {
  const a = 'data:image/png;base64,' + fs.readFileSync(fileA).toString('base64');
  const b = 'data:image/png;base64,' + fs.readFileSync(fileB).toString('base64');
  return page.evaluate(async (a, b) => {
    const load = (src) => new Promise((ok) => { const i = new Image(); i.onload = () => ok(i); i.src = src; });
    const [ia, ib] = await Promise.all([load(a), load(b)]);
    const w = Math.min(ia.width, ib.width), h = Math.min(ia.height, ib.height);
    const edges = (img) => {
      const c = document.createElement('canvas');
      c.width = w; c.height = h;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0, w, h);
      const d = g.getImageData(0, 0, w, h).data, lum = new Float32Array(w * h), e = new Uint8Array(w * h);
      for (let i = 0; i < w * h; ++i) lum[i] = 0.299 * d[4 * i] + 0.587 * d[4 * i + 1] + 0.114 * d[4 * i + 2];
      for (let y = 1; y < h - 1; ++y)
        for (let x = 1; x < w - 1; ++x) {
          const p = (dx, dy) => lum[(y + dy) * w + x + dx];
          const gx = p(1, -1) + 2 * p(1, 0) + p(1, 1) - p(-1, -1) - 2 * p(-1, 0) - p(-1, 1);
          const gy = p(-1, 1) + 2 * p(0, 1) + p(1, 1) - p(-1, -1) - 2 * p(0, -1) - p(1, -1);
          e[y * w + x] = Math.hypot(gx, gy) > 96 ? 1 : 0;
        }
      return {e, lum};
    };
    const A = edges(ia), B = edges(ib), reach = 2;
    const covered = (from, to) => {
      let n = 0, hit = 0;
      for (let y = 0; y < h; ++y)
        for (let x = 0; x < w; ++x) {
          if (!from[y * w + x]) continue;
          ++n;
          search: for (let dy = -reach; dy <= reach; ++dy)
            for (let dx = -reach; dx <= reach; ++dx) {
              const xx = x + dx, yy = y + dy;
              if (xx >= 0 && yy >= 0 && xx < w && yy < h && to[yy * w + xx]) { ++hit; break search; }
            }
        }
      return {n, share: n ? hit / n : 1};
    };
    let diff = 0;
    for (let i = 0; i < w * h; ++i) diff += Math.abs(A.lum[i] - B.lum[i]);
    return {width: w, height: h, ab: covered(A.e, B.e), ba: covered(B.e, A.e), meanLumDiff: diff / (w * h)};
  }, a, b);
}

// PLAY opens the level pop-up; its START begins the level. START sits at 70.5 % of the portrait
// screen's height once the pop-up has slid in.
async function playThenStart(lines, tap, what) {
  const tapped = Date.now();
  await tap(0.79);
  await lines.wait((l) => l.popup === 'LevelPanel' && l.open === true, 'the level pop-up for ' + what, 60, tapped);
  await new Promise((r) => setTimeout(r, 1500));
  await tap(0.705);
  return lines.wait((l) => l.event === 'level started', 'level started for ' + what, 60, tapped);
}

async function main() {
  const server = await chromium.serve(webDir);
  const base = 'http://127.0.0.1:' + server.address().port + '/index.html';
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'blockroll-chromium-'));
  const browser = await chromium.launch(webDir, [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--autoplay-policy=no-user-gesture-required', '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'], {userDataDir: profile});
  try {
    const page = await browser.newPage();
    // A phone held upright: touch, at twice the CSS pixels.
    await page.emulate({
      userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36',
      viewport: {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
    });
    const lines = new Lines(page);

    // ---- the menu, PLAY by touch, steering by touch
    await page.goto(base + '?events&seed=7');
    await lines.wait((l) => l.panel === 'menu', 'menu', 180);
    await new Promise((r) => setTimeout(r, 1500));
    const box = await canvasBox(page);
    await shot(page, 'web-menu.png');
    // PLAY sits in the middle, at 79 % of the portrait screen's height.
    const touch = (h) => page.touchscreen.tap(box.x + box.width * 0.5, box.y + box.height * h);
    const started = await playThenStart(lines, touch, 'the taps on PLAY and START');
    check(started.args && started.args.level === 1, 'a tap on PLAY started level 1');

    // Forward, then a curve each way: the first level's cubes lie ahead of the ball.
    const cx = box.x + box.width / 2, cy = box.y + box.height * 0.75, r = box.width * 0.15;
    const cubesAt = () => Math.max(0, ...lines.all.filter((l) => l.at >= started.at && 'ballCubes' in l)
                                                  .map((l) => l.ballCubes));
    const before = cubesAt();
    // Short drags: a software-drawn page runs slowly, and a long push rolls off the stage. The turn
    // sweeps across without pushing on, so the ball stays among the items in the picture.
    await drag(page, [[cx, cy], [cx, cy - r], [cx + r * 0.2, cy - r]], 1000, () => shot(page, 'web-play.png'));
    await drag(page, [[cx, cy], [cx + r * 0.7, cy], [cx - r * 0.7, cy]], 1200, () => shot(page, 'web-play-turn.png'));
    const after = cubesAt();
    check(after > before, 'touch steering gathered cubes: the ball reported ' + after + ' cubes (from ' + before + ')');

    // ---- progress kept across a reload: level 1 won (by the bot if the drags did not), then the
    // next load's PLAY starts level 2.
    let won = lines.all.find((l) => l.event === 'level completed');
    if (!won) {
      await page.goto(base + '?events&seed=7&autoplay');
      won = await lines.wait((l) => l.event === 'level completed', 'level 1 won by the bot', 180);
    }
    await lines.wait((l) => l.store === 'synced', 'the store written to IndexedDB', 30, won.at);
    await new Promise((r) => setTimeout(r, 500));
    const reloaded = Date.now();
    await page.goto(base + '?events&seed=7');
    await lines.wait((l) => l.panel === 'menu', 'menu after the reload', 180, reloaded);
    await new Promise((r) => setTimeout(r, 1000));
    await shot(page, 'web-menu-after-reload.png');
    const next = await playThenStart(lines, touch, 'the reload');
    check(next.args && next.args.level === 2, 'after the reload PLAY starts level ' + (next.args && next.args.level) +
          ' (the stored progress)');

    // ---- the same moment as the desktop game draws it: level 1, PLAY tapped, one second after the
    // level started, at 540 x 960
    await page.emulate({userAgent: 'Mozilla/5.0', viewport: {width: 540, height: 960, deviceScaleFactor: 1}});
    const fresh = Date.now();
    await page.goto(base + '?events&seed=7&level=1');
    await lines.wait((l) => l.panel === 'menu', 'menu for the comparison', 180, fresh);
    await new Promise((r) => setTimeout(r, 500));
    const s2 = await playThenStart(lines, (h) => page.mouse.click(270, 960 * h), 'the comparison');
    await new Promise((r) => setTimeout(r, Math.max(0, 1000 - (Date.now() - s2.at))));
    const web = await shot(page, 'web-level1.png');
    const desk = path.join(shotDir, 'web-desktop-level1.png');
    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'blockroll-desktop-'));
    fs.writeFileSync(path.join(data, 'script.txt'), 'at 0.5 click PlayButton\nat 1.5 click LevelStartButton\n');
    const out = execFileSync(desktopGame, ['--headless', '--level', '1', '--seed', '7', '--frames', '200', '--events',
                                           '--data-dir', data, '--script', path.join(data, 'script.txt')]).toString();
    const deskStart = out.split('\n').filter((l) => l.includes('"level started"')).map((l) => JSON.parse(l).frame)[0];
    check(deskStart > 0, 'the desktop game started level 1 at frame ' + deskStart);
    execFileSync(desktopGame, ['--headless', '--level', '1', '--seed', '7', '--frames', String(deskStart + 61),
                               '--at-frame', String(deskStart + 60), '--data-dir', data, '--script',
                               path.join(data, 'script.txt'), '--screenshot', desk], {stdio: 'ignore'});
    fs.rmSync(data, {recursive: true, force: true});
    const c = await compareEdges(page, web, desk);
    console.log('edges: ' + JSON.stringify(c));
    check(c.width === 540 && c.height === 960, 'both pictures are 540 x 960');
    check(c.ab.n > 2000 && c.ba.n > 2000, 'both pictures have edges to compare (' + c.ab.n + ', ' + c.ba.n + ')');
    check(c.ab.share > 0.9 && c.ba.share > 0.9, 'the browser\'s edges match the desktop\'s within 2 pixels (' +
          (100 * c.ab.share).toFixed(1) + ' %, ' + (100 * c.ba.share).toFixed(1) + ' %)');
    check(c.meanLumDiff < 12, 'the brightness differs by ' + c.meanLumDiff.toFixed(2) + ' on average');
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exitCode = 1;
});
