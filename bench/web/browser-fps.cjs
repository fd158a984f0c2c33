// Frames per second of levels played by the bot in the browser build, in headless Chromium, beside
// the desktop game playing the same levels headless on the same machine, both drawing 540 x 960.
//
//   node bench/web/browser-fps.cjs <build-web> <desktop blockroll> [levels, default 1,25] [angle] [runs]
// angle: "gl-egl" (ANGLE on the machine's OpenGL through EGL: llvmpipe here, the default),
// "swiftshader", or "both". runs: measurements per level and build (default 3; medians are printed).
//
// What is measured is play: from the level's start until it is won or lost, at most 12 seconds of
// game time. The browser runs on real time, one frame per animation frame; the desktop game runs
// headless as fast as it goes with a fixed 1/60 s step. Frame times in the browser are those
// between animation frames; the desktop's are the mean of each second of game time (the game's
// once-a-second lines). The machine's load is its busy share of all cores during the window and
// the one-minute load average.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawn} = require('child_process');

const [webDir, desktopGame, levelList = '1,25', angleArg = 'gl-egl', runsArg = '3'] = process.argv.slice(2);
if (!webDir || !desktopGame) {
  console.error('usage: node bench/web/browser-fps.cjs <build-web> <desktop blockroll> [levels] [angle] [runs]');
  process.exit(2);
}
const chromium = require('../../tests/support/chromium.cjs');
const levels = levelList.split(',').map(Number);
const angles = angleArg === 'both' ? ['gl-egl', 'swiftshader'] : [angleArg];
const runs = Math.max(1, Number(runsArg) || 3);
const windowSeconds = 12;  // of game time, from the level's start
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The machine's busy share of all its cores between two readings of /proc/stat.
function cpuTimes() {
  const f = fs.readFileSync('/proc/stat', 'utf8').split('\n')[0].trim().split(/\s+/).slice(1).map(Number);
  return {idle: f[3] + f[4], total: f.reduce((a, b) => a + b, 0)};
}
function busyShare(a, b) { return b.total > a.total ? 1 - (b.idle - a.idle) / (b.total - a.total) : 0; }

const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
const quantile = (v, q) => { const s = [...v].sort((a, b) => a - b); return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : NaN; };
const isEnd = (l) => l.event === 'level completed' || l.event === 'level failed';

// One window of play from timed lines ({frame, t in ms}): the frames and the time from the level's
// start to its end or to the last line within the window's game time.
function playWindow(lines, frameCap) {
  const start = lines.find((l) => l.event === 'level started');
  if (!start) return null;
  const after = lines.filter((l) => l.t >= start.t && l.frame > start.frame);
  let end = after.find((l) => isEnd(l) && l.frame <= start.frame + frameCap(start));
  if (!end) end = after.filter((l) => l.frame <= start.frame + frameCap(start)).pop();
  if (!end) return null;
  return {start, end, frames: end.frame - start.frame, ms: end.t - start.t, ended: isEnd(end)};
}

// The browser: the page with the bot on `level`, its console lines and animation frames timed in
// the page's own clock.
async function browserRun(browser, base, level) {
  const page = await browser.newPage();
  try {
    await page.setViewport({width: 540, height: 960, deviceScaleFactor: 1});
    await page.evaluateOnNewDocument(() => {
      window.__lines = [];
      window.__ticks = [];
      const log = console.log.bind(console);
      console.log = (text, ...rest) => {
        if (typeof text === 'string' && text.startsWith('{')) {
          try {
            const l = JSON.parse(text);
            if (typeof l.frame === 'number') { l.t = performance.now(); window.__lines.push(l); }
          } catch (e) {}
        }
        log(text, ...rest);
      };
      const tick = (t) => { window.__ticks.push(t); requestAnimationFrame(tick); };
      requestAnimationFrame(tick);
    });
    await page.goto(base + '?events&seed=7&autoplay&level=' + level);
    const limit = Date.now() + 180000;
    let w = null;
    for (;;) {
      const lines = await page.evaluate(() => window.__lines);
      const started = lines.find((l) => l.event === 'level started');
      if (started) {
        const now = await page.evaluate(() => performance.now());
        if (lines.some(isEnd) || now - started.t >= windowSeconds * 1000) {
          // The browser's game time is its real time: the window ends by the clock.
          w = playWindow(lines.filter((l) => l.t <= started.t + windowSeconds * 1000), () => Infinity);
          break;
        }
      }
      if (Date.now() > limit) throw new Error('level ' + level + ' did not start and play in the browser');
      await sleep(250);
    }
    const ticks = await page.evaluate(() => window.__ticks);
    const canvas = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
    if (!w) throw new Error('no window of play in the browser on level ' + level);
    const inside = ticks.filter((t) => t >= w.start.t && t <= w.end.t);
    const deltas = inside.slice(1).map((t, i) => t - inside[i]);
    return {fps: 1000 * w.frames / w.ms, frames: w.frames, seconds: w.ms / 1000, ended: w.ended,
            medianMs: median(deltas), p95Ms: quantile(deltas, 0.95), worstMs: Math.max(...deltas), canvas};
  } finally {
    await page.close();
  }
}

// The desktop game: the same level with the bot, headless at 540 x 960, its lines timed as they come.
function desktopRun(level) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'blockroll-bench-'));
  return new Promise((resolve, reject) => {
    const frames = 60 * windowSeconds + 600;  // the menu and the loading come first
    const game = spawn(desktopGame, ['--headless', '--level', String(level), '--autoplay', '--seed', '7', '--frames',
                                     String(frames), '--events', '--data-dir', data], {stdio: ['ignore', 'pipe', 'ignore']});
    const lines = [];
    let rest = '', done = false;
    const t0 = process.hrtime.bigint();
    const finish = () => {
      if (done) return;
      done = true;
      fs.rmSync(data, {recursive: true, force: true});
      const w = playWindow(lines, () => 60 * windowSeconds);
      if (!w) return reject(new Error('no window of play on the desktop on level ' + level));
      // Each second of game time, from the once-a-second lines.
      const inside = lines.filter((l) => l.frame >= w.start.frame && l.frame <= w.end.frame);
      const perSecond = [];
      for (let i = 1; i < inside.length; ++i) {
        const df = inside[i].frame - inside[i - 1].frame;
        if (df >= 30) perSecond.push((inside[i].t - inside[i - 1].t) / df);
      }
      resolve({fps: 1000 * w.frames / w.ms, frames: w.frames, seconds: w.ms / 1000, ended: w.ended,
               medianMs: median(perSecond), worstMs: perSecond.length ? Math.max(...perSecond) : NaN});
    };
    game.stdout.on('data', (chunk) => {
      const t = Number(process.hrtime.bigint() - t0) / 1e6;
      const parts = (rest + chunk.toString()).split('\n');
      rest = parts.pop();
      for (const p of parts) {
        try {
          const l = JSON.parse(p);
          if (typeof l.frame === 'number') { l.t = t; lines.push(l); }
        } catch (e) {}
      }
      const w = playWindow(lines, () => 60 * windowSeconds);
      // Once the window is over the rest of the run is not needed.
      if (w && (w.ended || lines[lines.length - 1].frame >= w.start.frame + 60 * windowSeconds)) {
        game.kill();
        finish();
      }
    });
    game.on('error', reject);
    game.on('close', finish);
  });
}

// A measurement with the machine's load around it.
async function measured(what) {
  const a = cpuTimes();
  const r = await what();
  r.busy = busyShare(a, cpuTimes());
  r.load = os.loadavg()[0];
  return r;
}

function row(cells, widths) { return cells.map((c, i) => String(c).padStart(widths[i])).join('  '); }

async function main() {
  const server = await chromium.serve(webDir);
  const base = 'http://127.0.0.1:' + server.address().port + '/index.html';
  const results = [];
  try {
    for (const angle of angles) {
      const browser = await chromium.launch(webDir, [
        '--use-gl=angle', '--use-angle=' + angle, '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
        '--disable-gpu-vsync', '--disable-frame-rate-limit', '--disable-background-timer-throttling',
        '--disable-renderer-backgrounding']);
      try {
        const probe = await browser.newPage();
        const gpu = await probe.evaluate(() => {
          const gl = document.createElement('canvas').getContext('webgl2');
          const ext = gl && gl.getExtension('WEBGL_debug_renderer_info');
          return gl ? (ext ? gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER)) : 'no WebGL2';
        });
        await probe.close();
        console.log('browser (' + angle + '): ' + gpu);
        for (const level of levels)
          for (let i = 0; i < runs; ++i) {
            const r = await measured(() => browserRun(browser, base, level));
            console.log(JSON.stringify({build: 'browser', angle, level, run: i + 1, ...r}));
            results.push({build: 'browser ' + angle, level, ...r});
          }
      } finally {
        await browser.close();
      }
    }
    for (const level of levels)
      for (let i = 0; i < runs; ++i) {
        const r = await measured(() => desktopRun(level));
        console.log(JSON.stringify({build: 'desktop', level, run: i + 1, ...r}));
        results.push({build: 'desktop', level, ...r});
      }
  } finally {
    server.close();
  }

  // Medians over the runs, one row per build and level.
  const widths = [20, 5, 7, 11, 10, 9, 9, 7, 6];
  console.log('\n' + row(['build', 'level', 'fps', 'frame ms', 'p95 ms', 'worst ms', 'played s', 'busy', 'load'], widths));
  for (const build of [...new Set(results.map((r) => r.build))])
    for (const level of levels) {
      const rs = results.filter((r) => r.build === build && r.level === level);
      if (!rs.length) continue;
      const m = (k) => median(rs.map((r) => r[k]));
      const f = (v, d = 1) => (Number.isFinite(v) ? v.toFixed(d) : '-');
      console.log(row([build, level, f(m('fps')), f(m('medianMs')), f(m('p95Ms')), f(m('worstMs')), f(m('seconds')),
                       (100 * m('busy')).toFixed(0) + ' %', f(m('load'))], widths));
    }
  console.log('(frame ms: the browser\'s median time between animation frames; the desktop\'s median per second' +
              ' of game time. busy: all ' + os.cpus().length + ' cores. medians of ' + runs + ' runs)');
}

main().catch((e) => { console.error(e.stack || String(e)); process.exitCode = 1; });
