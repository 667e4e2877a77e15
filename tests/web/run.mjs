// The web edition in headless Chromium, served from 127.0.0.1: the page's
// screen memory, cell by cell, against the native reader's (webcells) after
// the same keys; T's download against the native file; X running linedemo
// in the page and coming back; the keys a browser could keep reaching the
// reader.  With --bench it measures instead of testing.
//
//   node run.mjs --site DIR --issue SOURCE --cells WEBCELLS --mkissue MKISSUE
//                [--bench | --shots DIR]
// SOURCE is the issue the site was made of.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const args = {};
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  if (a === '--bench') args.bench = true;
  else if (a === '--shots') args.shots = path.resolve(process.argv[++i]);
  else args[a.replace(/^--/, '')] = process.argv[++i];
}
for (const need of ['site', 'issue', 'cells', 'mkissue']) {
  if (!args[need]) throw new Error(`run.mjs needs --${need}`);
  args[need] = path.resolve(args[need]);
}
if (!fs.existsSync(path.join(args.site, 'index.html')))
  throw new Error(`no site in ${args.site}: run scripts/build-web`);

// Keys as the browser sends them and as a terminal sends them.
const hex = (s) => Buffer.from(s, 'latin1').toString('hex');
const K = {
  Down: {dom: 'ArrowDown', term: '1b5b42'},
  Up: {dom: 'ArrowUp', term: '1b5b41'},
  PgDn: {dom: 'PageDown', term: '1b5b367e'},
  PgUp: {dom: 'PageUp', term: '1b5b357e'},
  End: {dom: 'End', term: '1b5b46'},
  Home: {dom: 'Home', term: '1b5b48'},
  F10: {dom: 'F10', term: '1b5b32317e'},
  Tab: {dom: 'Tab', term: '09'},
  Esc: {dom: 'Escape', term: '1b'},
  Enter: {dom: 'Enter', term: '0d'},
  CtrlC: {dom: 'KeyC', mods: ['Control'], term: '03'},
  // A wheel step, and the terminal's mouse report of it (SGR, buttons 65 and 64).
  WheelDown: {wheel: 100, term: hex('\x1b[<65;40;12M')},
  WheelUp: {wheel: -100, term: hex('\x1b[<64;40;12M')},
  AltC: {dom: 'KeyC', mods: ['Alt'], term: '1b63'},
};
const text = (s) => [...s].map((c) => ({dom: c, term: hex(c)}));
const repeat = (k, n) => Array(n).fill(k);

// A small static server for the site folders.
const types = {'.html': 'text/html', '.js': 'text/javascript'};
function serve(roots) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const [, site, ...rest] = url.pathname.split('/');
    const file = path.join(roots[site] || '/nonexistent', rest.join('/') || 'index.html');
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404);
        return res.end();
      }
      res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':'))
    for (const name of ['chromium', 'chromium-browser'])
      if (fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  throw new Error('no chromium on PATH (scripts/setup installs it)');
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'webtest-'));
const browser = await puppeteer.launch({
  executablePath: chromium(),
  headless: true,
  userDataDir: path.join(tmp, 'profile'),
  args: [
    ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--window-size=1300,900',
  ],
});

// A second issue whose program is not linked into the page.
const missingSource = path.join(tmp, 'missing.txt');
fs.writeFileSync(missingSource, '@title Missing & <gone>\n[X:nosuch]Run a program the page does not have\n');
const missingSite = path.join(tmp, 'missing');
execFileSync(args.mkissue, ['web', missingSource, '-o', missingSite]);
const missingImage = path.join(tmp, 'missing.img');
execFileSync(args.mkissue, ['build', missingSource, '-o', missingImage]);
const mainImage = path.join(tmp, 'issue.img');
{
  const script = fs.readFileSync(path.join(args.site, 'issue.js'), 'latin1');
  fs.writeFileSync(mainImage, Buffer.from(script.match(/"([^"]*)"/)[1], 'base64'));
}

const server = await serve({issue: args.site, missing: missingSite});
const base = `http://127.0.0.1:${server.address().port}`;

async function open(site, query = '') {
  const page = await browser.newPage();
  await page.setViewport({width: 1300, height: 900});
  page.on('pageerror', (e) => { if (e.message !== 'ExitStatus') console.error('page error:', e.message); });
  await page.goto(`${base}/${site}/${query ? '?' + query : ''}`);
  await page.waitForFunction(() => window.Module && Module.readerKeyWaits > 0, {timeout: 20000});
  return page;
}

// Presses one key and waits until the reader has taken it and waits again.
async function press(page, key) {
  const before = await page.evaluate(() => Module.readerKeyWaits);
  if (key.wheel) {
    await page.mouse.move(650, 450);
    await page.mouse.wheel({deltaY: key.wheel});
  }
  for (const m of key.mods || []) await page.keyboard.down(m);
  if (key.dom) await page.keyboard.press(key.dom);
  for (const m of key.mods || []) await page.keyboard.up(m);
  await page.waitForFunction((n) => Module.readerKeyWaits > n && Module.readerKeys.length === 0, {timeout: 20000},
                             before);
}

const screenOf = (page) => page.evaluate(() => Module.readerScreen());

function nativeScreen(image, keys, {rows = '25', adapter = 'vga', scheme, cwd = tmp} = {}) {
  const out = execFileSync(args.cells, [image, rows, adapter, ...(scheme ? [scheme] : [])],
                           {input: keys.map((k) => k.term + '\n').join(''), cwd}).toString().trim().split('\n');
  return {rows: Number(out[0]), cells: [...Buffer.from(out.slice(1).join(''), 'hex')]};
}

// The first cells that differ, as "row,column: char/attr web vs native".
function differences(web, native) {
  if (web.rows !== native.rows) return [`rows: ${web.rows} vs ${native.rows}`];
  const out = [];
  for (let i = 0; i < native.cells.length && out.length < 5; i += 2)
    if (web.cells[i] !== native.cells[i] || web.cells[i + 1] !== native.cells[i + 1])
      out.push(`${Math.floor(i / 160) + 1},${(i % 160) / 2 + 1}: ` +
               `${web.cells[i].toString(16)}/${web.cells[i + 1].toString(16)} vs ` +
               `${native.cells[i].toString(16)}/${native.cells[i + 1].toString(16)}`);
  return out;
}

const rowText = (screen, row) =>
  String.fromCharCode(...screen.cells.slice((row - 1) * 160, row * 160).filter((_, i) => i % 2 === 0));

let failures = 0;
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${ok ? '' : ': ' + detail}`);
  if (!ok) ++failures;
}

// Runs keys in a fresh page and compares the screen with the native one.
async function compare(name, keys, options = {}) {
  const page = await open(options.site || 'issue', options.query);
  for (const k of keys) await press(page, k);
  const web = await screenOf(page);
  const native = nativeScreen(options.image || mainImage, keys, options);
  const diff = differences(web, native);
  // The canvas shows what screen memory holds: drawn afresh, every cell's
  // pixels are the ones the changes left.
  const canvas = await page.evaluate(() => Module.readerCanvasCheck());
  if (canvas.cells !== 0) diff.push(`${canvas.cells} cells drawn otherwise than screen memory says`);
  if (canvas.pixels !== 0) diff.push(`${canvas.pixels} canvas bytes not the module's`);
  check(name, diff.length === 0, diff.join('; '));
  await page.close();
  return web;
}

// The screen fills the window's binding side: whole device pixels a pixel
// where that leaves at most a quarter empty, else the fraction that fills it;
// each resize refits at once.  Width in CSS pixels as worked out by hand.
async function fitTests() {
  const page = await open('issue');
  for (const [w, h, dpr, width, crisp] of [
    [1280, 800, 1, 1280, true],   // twice
    [1300, 900, 1, 1280, true],   // twice, a little left over
    [800, 500, 1, 640, true],     // 1.25: once leaves a fifth
    [1000, 700, 1, 1000, true],   // 1.56: once would leave more than a quarter
    [500, 400, 1, 500, false],    // below its own size: smooth
    [390, 844, 3, 390, true],     // a phone: 1170 device pixels wide, 1.83
    [844, 390, 3, 624, true],     // turned: the height binds at 2.93, 2 would leave a third
    [1280, 800, 2, 1280, true],   // 2560 / 640 = 4
  ]) {
    await page.setViewport({width: w, height: h, deviceScaleFactor: dpr});
    await page.waitForFunction((want) => Module.readerFitted === want, {timeout: 5000}, `${w}x${h}@${dpr}`);
    const got = await page.evaluate(() => {
      const c = document.getElementById('screen'), r = c.getBoundingClientRect();
      return {width: r.width, height: r.height, top: r.top, smooth: c.classList.contains('smooth'),
              portrait: document.body.classList.contains('portrait')};
    });
    const ok = Math.abs(got.width - width) < 0.5 && Math.abs(got.height - width * 400 / 640) < 0.5 &&
               got.smooth === !crisp && (h > w ? got.top === 0 && got.portrait : !got.portrait);
    check(`the screen in ${w} x ${h} at ${dpr}`, ok, JSON.stringify(got));
  }
  await page.close();
}

async function tests() {
  await fitTests();
  await compare('first screen', []);
  await compare('paging to the end', [K.Esc, ...repeat(K.PgDn, 120)]);
  await compare('paging back', [K.Esc, ...repeat(K.PgDn, 5), K.PgUp, K.Up, K.Up]);
  await compare('the wheel scrolls as in a terminal', [K.Esc, K.PgDn, K.WheelDown, K.WheelDown, K.WheelUp]);
  // Two clicks on the second section of the menu select it and open it, as
  // Down and Enter do.
  {
    const page = await open('issue');
    const at = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return {x: r.left + (9.5 / 80) * r.width, y: r.top + (11.5 / 25) * r.height};
    });
    for (let i = 0; i < 2; ++i) {
      const before = await page.evaluate(() => Module.readerKeyWaits);
      await page.mouse.click(at.x, at.y);
      await page.waitForFunction((n) => Module.readerKeyWaits > n && Module.readerKeys.length === 0, {timeout: 20000},
                                 before);
    }
    const diff = differences(await screenOf(page), nativeScreen(mainImage, [K.Down, K.Enter]));
    check('clicks in the menu', diff.length === 0, diff.join('; '));
    await page.close();
  }
  await compare('the menu from the text (F10)', [K.Esc, K.PgDn, K.F10]);
  await compare('the menu moved and chosen', [K.Down, K.Down, K.Down, K.Enter, K.PgDn]);
  await compare('the info box', [K.Esc, ...text('I')]);
  await compare('a search and its highlight', [K.Esc, ...text('Fscreen'), K.Enter, ...text('G')]);
  await compare('the search repeated', [K.Esc, ...text('Fscreen'), K.Enter, ...text('G'), ...text('R')]);
  await compare('Alt-C', [K.Esc, K.AltC]);
  await compare('Alt-C twice', [K.Esc, K.AltC, K.AltC, K.PgDn]);
  // Keys a browser could keep for itself: each changes the screen natively,
  // so a key lost in the page would show as a difference.
  for (const [name, key] of [['Tab', K.Tab], ['F10', K.F10], ['Alt-C', K.AltC]]) {
    const page = await open('issue');
    await press(page, K.Esc);
    const without = await screenOf(page);
    await press(page, key);
    const web = await screenOf(page);
    await page.close();
    check(`${name} reaches the reader`, differences(web, without).length > 0 &&
          differences(web, nativeScreen(mainImage, [K.Esc, key])).length === 0);
  }
  await compare('50 rows', [K.Esc, K.PgDn, K.End], {query: 'rows=50', rows: '50'});
  await compare('43 rows', [K.Esc, K.PgDn], {query: 'rows=43', rows: '43'});
  await compare('monochrome', [K.Esc, K.PgDn], {query: 'adapter=mono', adapter: 'mono'});
  await compare('a scheme on the command line', [K.Esc], {query: 'scheme=7', scheme: '7'});
  const missing = await compare('a program that is not there', text('X'),
                                {site: 'missing', image: missingImage});
  check('its message', rowText(missing, 10).includes('NOSUCH not found.  Press any key.'), rowText(missing, 10));
  {
    // A title with the characters of HTML's markup stands as written.
    const page = await open('missing');
    const seen = {title: await page.title(), h1: await page.evaluate(() => document.querySelector('h1').textContent)};
    check('the title as written', seen.title === 'Missing & <gone>' && seen.h1 === 'Missing & <gone>', JSON.stringify(seen));
    await page.close();
  }

  // Ctrl+C is Ctrl+Break: the reader writes ^C and ends at once.
  {
    const page = await open('issue');
    await press(page, K.Esc);
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyC');
    await page.keyboard.up('Control');
    await page.waitForFunction(() => Module.readerHasEnded, {timeout: 10000});
    const diff = differences(await screenOf(page), nativeScreen(mainImage, [K.Esc, K.CtrlC]));
    check('Ctrl+C ends the reader as Ctrl+Break', diff.length === 0, diff.join('; '));
    await page.close();
  }

  // The site mkissue made: the issue's title, its text for search engines
  // and screen readers, and the page opened straight from the disk.
  {
    const html = fs.readFileSync(path.join(args.site, 'index.html'), 'utf8');
    const source = fs.readFileSync(args.issue, 'utf8');
    const title = source.match(/^@title (.*)$/m)[1].trim();
    const sections = [...source.matchAll(/^@section (.*)$/gm)].map((m) => m[1].trim());
    check('the page has the issue\'s title', html.includes(`<title>${title}</title>`), title);
    const headings = [...html.matchAll(/<h2>(.*?)<\/h2>/g)].map((m) => m[1]);
    check('a heading for each section', JSON.stringify(headings) === JSON.stringify(sections.map((n) =>
      n.replace(/&/g, '&amp;').replace(/</g, '&lt;'))), headings.join('|'));
    const page = await browser.newPage();
    await page.goto('file://' + path.join(args.site, 'index.html'));
    await page.waitForFunction(() => window.Module && Module.readerKeyWaits > 0, {timeout: 20000});
    const diff = differences(await screenOf(page), nativeScreen(mainImage, []));
    check('the site opens from the disk', diff.length === 0 && (await page.title()) === title, diff.join('; '));
    await page.close();
    // Without the web edition beside it, mkissue says where it looks.
    const lone = path.join(tmp, 'lone');
    fs.mkdirSync(lone);
    fs.copyFileSync(args.mkissue, path.join(lone, 'mkissue'));
    fs.chmodSync(path.join(lone, 'mkissue'), 0o755);
    let message = '';
    try {
      execFileSync(path.join(lone, 'mkissue'), ['web', missingSource, '-o', path.join(tmp, 'nosite')], {stdio: 'pipe'});
    } catch (e) {
      message = `${e.status} ${e.stderr}`;
    }
    check('mkissue web without the web edition fails', message.startsWith('1 ') && message.includes(lone + '/web/') &&
          !fs.existsSync(path.join(tmp, 'nosite')), message);
  }

  // A setting the reader does not take: said on the page, as a terminal
  // reader says it on standard error.
  {
    const page = await browser.newPage();
    await page.goto(`${base}/issue/?rows=44`);
    await page.waitForFunction(() => window.Module && Module.readerHasEnded, {timeout: 20000});
    const note = await page.evaluate(() => document.getElementById('ended').textContent);
    check('rows=44 is refused', note.includes('READER_ROWS=44 is not understood'), note);
    await page.close();
  }

  // T and P: the download's bytes are the native reader's file.
  const downloads = async (name, keys, file) => {
    const page = await open('issue');
    const folder = fs.mkdtempSync(path.join(tmp, 'downloads-'));
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder});
    for (const k of keys) await press(page, k);
    const offered = await page.evaluate(() => Module.readerOffered.map((o) => o.name));
    const nativeDir = fs.mkdtempSync(path.join(tmp, 'native-'));
    nativeScreen(mainImage, keys, {cwd: nativeDir});
    const expected = fs.readFileSync(path.join(nativeDir, file));
    check(`${name} offers one download, ${file}`, offered.length === 1 && offered[0] === file, offered.join(' '));
    const got = path.join(folder, file);
    for (let i = 0; i < 100 && !fs.existsSync(got); ++i) await new Promise((r) => setTimeout(r, 50));
    check(`${name}: the downloaded file is the native file`, fs.existsSync(got) && fs.readFileSync(got).equals(expected),
          fs.existsSync(got) ? `${fs.statSync(got).size} vs ${expected.length} bytes` : 'no file');
    await page.close();
  };
  await downloads('T', [K.Esc, ...text('TS'), ...text('OUT.TXT'), K.Enter], 'OUT.TXT');
  // Esc while T writes deletes the file: nothing is offered.  The Esc is
  // typed ahead of the write, so the write loop finds it at once.
  {
    const page = await open('issue');
    for (const k of [K.Esc, ...text('TW'), ...text('GONE.TXT')]) await press(page, k);
    const waits = await page.evaluate(() => Module.readerKeyWaits);
    await page.evaluate(() => Module.readerTypeAhead([{key: 'Enter', code: 'Enter', mods: 0},
                                                      {key: 'Escape', code: 'Escape', mods: 0}]));
    await page.waitForFunction((n) => Module.readerKeyWaits > n && Module.readerKeys.length === 0, {timeout: 20000},
                               waits);
    const state = await page.evaluate(() => ({offered: Module.readerOffered.length,
                                               there: FS.readdir('/home/web_user').includes('GONE.TXT')}));
    check('Esc while T writes: no file, nothing offered', !state.there && state.offered === 0, JSON.stringify(state));
    await page.close();
  }
  // Epson, the screen, page length 66, no pauses, the PC's line drawing.
  await downloads('P', [K.Esc, ...text('PEC'), K.Enter, ...text('NN')], 'lpt1.prn');

  // X: linedemo runs in the page (mode 13h on the canvas) and the reader
  // comes back through the pause.
  {
    const page = await open('issue');
    // The demo's marker on the screen, the search's highlight gone again.
    for (const k of [K.Esc, ...text('F'), ...text('Press X to run'), K.Enter, ...text('G'), K.PgDn, K.PgUp])
      await press(page, k);
    const before = await screenOf(page);
    await page.evaluate(() => {
      Module.readerSizes = [];
      const blit = Module.readerBlit;
      Module.readerBlit = function(p, w, h, t, b) {
        if (!Module.readerSizes.includes(w + 'x' + h)) Module.readerSizes.push(w + 'x' + h);
        return blit(p, w, h, t, b);
      };
    });
    const waits = await page.evaluate(() => Module.readerKeyWaits);
    await page.keyboard.press('x');
    await page.waitForFunction((n) => Module.readerChildReads || Module.readerKeyWaits > n, {timeout: 10000}, waits);
    // With two markers on the screen the reader asks which.
    if (!(await page.evaluate(() => Module.readerChildReads))) await page.keyboard.press('Enter');
    await page.waitForFunction(() => Module.readerChildReads, {timeout: 10000});
    // The image went to expanded memory: no swap file on drive C:.
    const root = await page.evaluate(() => FS.readdir('/'));
    check('the reader is swapped out to expanded memory', !root.some((f) => f.startsWith('rdswap')), root.join(' '));
    const started = await page.evaluate(() => Module.readerKeyWaits);
    await page.keyboard.type('20');
    await page.keyboard.press('Enter');
    await page.waitForFunction((n) => Module.readerKeyWaits > n, {timeout: 30000}, started);
    const sizes = await page.evaluate(() => Module.readerSizes);
    check('linedemo drew in 320 x 200', sizes.includes('320x200'), sizes.join(' '));
    const pause = await screenOf(page);
    const rows = [...Array(pause.rows).keys()].map((r) => rowText(pause, r + 1));
    check('the pause before the reader comes back',
          rows.some((r) => r.includes('Press any key to return to text viewer')), rows.join('|'));
    await press(page, K.Enter);
    const after = await screenOf(page);
    check('the reader came back as it was', differences(after, before).length === 0,
          differences(after, before).join('; '));
    await page.close();
  }
}

async function bench() {
  const loads = [], scripts = [], starts = [];
  for (let i = 0; i < 10; ++i) {
    const page = await open('issue');
    const t = await page.evaluate(() => [Module.readerFirstScreen, Module.readerScriptAt, Module.readerStartAt]);
    loads.push(t[0]);
    scripts.push(t[1]);
    starts.push(t[2]);
    await page.close();
  }
  const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
  console.log(`page load to first screen: median ${median(loads).toFixed(1)} ms of 10 (${loads.map((x) => x.toFixed(0)).join(' ')})`);
  console.log(`  of which: module script running at ${median(scripts).toFixed(1)} ms, ` +
              `WebAssembly ready at ${median(starts).toFixed(1)} ms`);
  for (const f of ['reader.js', 'issue.js', 'index.html']) {
    const data = fs.readFileSync(path.join(args.site, f));
    console.log(`${f}: ${data.length} bytes, ${zlib.gzipSync(data, {level: 9}).length} gzipped`);
  }
  const page = await open('issue');
  await press(page, K.Esc);
  for (const [name, key] of [['Down', K.Down], ['PgDn', K.PgDn]]) {
    const times = [];
    for (let i = 0; i < 21; ++i) {
      await press(page, key);
      times.push(await page.evaluate(() => Module.readerLastBlit - Module.readerLastKey));
    }
    console.log(`${name}: key event to canvas updated, median ${median(times).toFixed(2)} ms of 21`);
  }
  await page.close();
}

// The README's pictures: the canvas as it stands, at its own size.
async function shots() {
  const shoot = async (page, name) => {
    const data = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
    fs.writeFileSync(path.join(args.shots, name), Buffer.from(data.split(',')[1], 'base64'));
  };
  fs.mkdirSync(args.shots, {recursive: true});
  let page = await open('issue');
  await shoot(page, 'web-menu.png');
  for (const k of [K.Esc, ...text('F'), ...text('Press X to run'), K.Enter, ...text('G')]) await press(page, k);
  await shoot(page, 'web-text.png');
  await page.close();
  page = await open('issue', 'rows=50');
  for (const k of [K.Esc, ...repeat(K.PgDn, 3), ...text('I')]) await press(page, k);
  await shoot(page, 'web-info-50.png');
  await page.close();
}

try {
  if (args.shots) await shots();
  else if (args.bench) await bench();
  else await tests();
} finally {
  await browser.close();
  server.close();
  fs.rmSync(tmp, {recursive: true, force: true});
}
if (failures) {
  console.log(`${failures} failed`);
  process.exit(1);
}
console.log('all passed');
