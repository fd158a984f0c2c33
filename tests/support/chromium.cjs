// The browser build's page in headless Chromium, for the browser test (tests/web) and the browser
// benchmark (bench/web): puppeteer from the build's own npm folder, a small static server for the
// build folder (the page needs http for the wasm and its data), and Chromium started headless.
//
//   const chromium = require('../../tests/support/chromium.cjs');
//   const server = await chromium.serve(webDir);
//   const browser = await chromium.launch(webDir, ['--use-angle=swiftshader']);
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.data': 'application/octet-stream', '.png': 'image/png'};

// Serves `dir` on a free port of 127.0.0.1; nothing outside it.
function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.resolve(dir, name);
    if (!file.startsWith(path.resolve(dir) + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Headless Chromium ($CHROMIUM, else /usr/bin/chromium) without its sandbox, with `args` and
// puppeteer's own `options` (a profile folder, say).
function launch(webDir, args, options = {}) {
  const puppeteer = require(path.resolve(webDir, 'npm/node_modules/puppeteer-core'));
  return puppeteer.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, ...options,
                           args: ['--no-sandbox', ...args]});
}

module.exports = {serve, launch};
