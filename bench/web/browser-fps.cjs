// Frames per second of levels played by the bot in the browser build, in headless Chromium, beside
// the desktop game drawing the same levels headless on the same machine.
//
//   node bench/web/browser-fps.cjs <build-web> <desktop blockroll> [levels, default 1,25] [angle]
// angle: "gl-egl" (ANGLE on the machine's OpenGL through EGL: llvmpipe here, the default) or "swiftshader".
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');

const [webDir, desktopGame, levelList = '1,25', angle = 'gl-egl'] = process.argv.slice(2);
const puppeteer = require(path.resolve(webDir, 'npm/node_modules/puppeteer-core'));
const seconds = 10;

function serve(dir) {
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
  const server = http.createServer((req, res) => {
    const file = path.resolve(dir, new URL(req.url, 'http://x').pathname.replace(/^\/+/, '') || 'index.html');
    if (!file.startsWith(path.resolve(dir) + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The desktop game: the same level with the bot, drawn offscreen at 540 x 960, as fast as it goes.
function desktopFps(level) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'blockroll-bench-'));
  const frames = 600, t0 = process.hrtime.bigint();
  execFileSync(desktopGame, ['--headless', '--level', String(level), '--autoplay', '--seed', '7', '--frames',
                             String(frames), '--data-dir', data], {stdio: 'ignore'});
  const s = Number(process.hrtime.bigint() - t0) / 1e9;
  fs.rmSync(data, {recursive: true, force: true});
  return frames / s;
}

async function main() {
  const server = await serve(webDir);
  const base = 'http://127.0.0.1:' + server.address().port + '/index.html';
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--use-gl=angle', '--use-angle=' + angle, '--enable-unsafe-swiftshader',
           '--ignore-gpu-blocklist', '--disable-gpu-vsync', '--disable-frame-rate-limit'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 540, height: 960, deviceScaleFactor: 1});
    let started = null;
    page.on('console', (m) => { if (m.text().includes('"level started"')) started = Date.now(); });
    const gpu = await page.evaluate(() => {
      const gl = document.createElement('canvas').getContext('webgl2');
      const ext = gl && gl.getExtension('WEBGL_debug_renderer_info');
      return gl ? (ext ? gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER)) : 'no WebGL2';
    });
    console.log('browser: ' + gpu);
    for (const level of levelList.split(',').map(Number)) {
      started = null;
      await page.goto(base + '?events&seed=7&autoplay&level=' + level);
      for (let i = 0; i < 600 && !started; ++i) await new Promise((r) => setTimeout(r, 200));
      if (!started) throw new Error('level ' + level + ' did not start');
      await new Promise((r) => setTimeout(r, 2000));
      // The game draws one frame per animation frame: count them.
      const frames = await page.evaluate((ms) => new Promise((ok) => {
        let n = 0; const end = performance.now() + ms;
        const tick = (t) => { ++n; if (t < end) requestAnimationFrame(tick); else ok(n); };
        requestAnimationFrame(tick);
      }), seconds * 1000);
      const web = frames / seconds, desk = desktopFps(level);
      console.log(JSON.stringify({level, browserFps: +web.toFixed(1), desktopFps: +desk.toFixed(1)}));
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => { console.error(e.stack || String(e)); process.exitCode = 1; });
