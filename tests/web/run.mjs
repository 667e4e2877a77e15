// The web edition in headless Chromium, served from 127.0.0.1: the page's
// screen memory, cell by cell, against the native reader's (webcells) after
// the same keys; T's download against the native file, P's pages against
// prn2pdf's; X running linedemo in the page and coming back; the keys a
// browser could keep reaching the reader; the screen fitted to windows and
// phones, touch, the address, the screen reader's text, the glyphs drawn,
// the page while it loads and without scripts, the one-file site.  With
// --bench it measures instead of testing, with --shots it takes the
// README's pictures.
//
//   node run.mjs --site DIR --issue SOURCE --cells WEBCELLS --mkissue MKISSUE
//                [--prn2pdf PRN2PDF] [--maxissue MAXISSUE] [--bench | --shots DIR]
// SOURCE is the issue the site was made of; prn2pdf and maxissue are found
// beside mkissue unless given; --cells is not needed for --bench or --shots.
import {execFileSync, spawn} from 'node:child_process';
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
  if (!args[need] && need === 'cells' && (args.bench || args.shots)) continue;  // no native screens there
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
  Backspace: {dom: 'Backspace', term: '7f'},
  Enter: {dom: 'Enter', term: '0d'},
  CtrlC: {dom: 'KeyC', mods: ['Control'], term: '03'},
  // A wheel step, and the terminal's mouse report of it (SGR, buttons 65 and 64).
  WheelDown: {wheel: 100, term: hex('\x1b[<65;40;12M')},
  WheelUp: {wheel: -100, term: hex('\x1b[<64;40;12M')},
  AltC: {dom: 'KeyC', mods: ['Alt'], term: '1b63'},
};
const text = (s) => [...s].map((c) => ({dom: c, term: hex(c)}));
const repeat = (k, n) => Array(n).fill(k);

// A small static server for the site folders.  A file named in held is
// sent only once held[name]() is called (a page caught while it loads).
const types = {'.html': 'text/html', '.js': 'text/javascript'};
const held = {};
function serve(roots) {
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://x');
    const [, site, ...rest] = url.pathname.split('/');
    const file = path.join(roots[site] || '/nonexistent', rest.join('/') || 'index.html');
    const name = `${site}/${rest.join('/')}`;
    if (held[name]) await held[name].released;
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
execFileSync(args.mkissue, ['web', missingSource, '-o', missingSite], {stdio: 'pipe'});  // its warning is expected
const missingImage = path.join(tmp, 'missing.img');
execFileSync(args.mkissue, ['build', missingSource, '-o', missingImage], {stdio: 'pipe'});
const mainImage = path.join(tmp, 'issue.img');
{
  const script = fs.readFileSync(path.join(args.site, 'issue.js'), 'latin1');
  fs.writeFileSync(mainImage, Buffer.from(script.match(/"([^"]*)"/)[1], 'base64'));
}

// A small issue with every kind of line the hidden text must hold: the
// emphasis, a control character, a picture, the info box, two sections.
const marksSource = path.join(tmp, 'marks.txt');
fs.writeFileSync(marksSource, [
  '@title Marks', '@info An info line < & >', '@section One', 'a {b}bold{/b}, {i}italic{/i} and {u}underlined{/u} word',
  'a smiley {x01} and a note {x0E}', '@picture plain', '+--[ \u2591\u2592\u2593 ]--+', '@end', '-C-for the screen alone',
  '@section Two', 'the last line', ''].join('\n'));
const marksSite = path.join(tmp, 'marks');
execFileSync(args.mkissue, ['web', marksSource, '-o', marksSite]);

// The shipped issue as one page.
const oneSite = path.join(tmp, 'one', 'issue.html');
fs.mkdirSync(path.dirname(oneSite));
execFileSync(args.mkissue, ['web', args.issue, '-o', oneSite]);

// The shipped site with its issue.js gone (a server that lost it).
const noIssueSite = path.join(tmp, 'noissue');
fs.mkdirSync(noIssueSite);
for (const f of ['index.html', 'reader.js']) fs.copyFileSync(path.join(args.site, f), path.join(noIssueSite, f));

const server = await serve({issue: args.site, missing: missingSite, marks: marksSite, one: path.dirname(oneSite),
                            max: path.join(tmp, 'max'), noissue: noIssueSite});
const base = `http://127.0.0.1:${server.address().port}`;

async function open(site, query = '', hash = '', viewport = {width: 1300, height: 900}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on('pageerror', (e) => { if (e.message !== 'ExitStatus') console.error('page error:', e.message); });
  await page.goto(`${base}/${site}/${query ? '?' + query : ''}${hash}`);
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

// The lines of the hidden text's document part (the info box left out),
// the emphasis tags as the "<" and ">" that T writes for them.
const hiddenLines = (page) => page.evaluate(() => {
  const pres = [...document.querySelectorAll('main pre')].filter((p) => !p.closest('aside'));
  const html = pres.map((p) => p.innerHTML).join('');
  const box = document.createElement('textarea');
  box.innerHTML = html.replace(/<(b|i|u)>/g, '&lt;').replace(/<\/(b|i|u)>/g, '&gt;');
  return box.value.split('\n').slice(0, -1);
});

// The pixels of a screenshot that are not the colour of its first pixel
// (an 8-bit RGB or RGBA PNG, as Chromium writes them).
function inkedPixels(png) {
  let at = 8, width = 0, channels = 4;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    if (type === 'IHDR') {
      width = png.readUInt32BE(at + 8);
      channels = png[at + 17] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(png.subarray(at + 8, at + 8 + length));
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data)), stride = width * channels;
  let prev = Buffer.alloc(stride), inked = 0, first = null;
  for (let y = 0; y * (stride + 1) < raw.length; ++y) {
    const filter = raw[y * (stride + 1)], row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const add = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[i] = (row[i] + add) & 0xFF;
    }
    first = first || row.subarray(0, 3);
    for (let x = 0; x < stride; x += channels)
      if (row[x] !== first[0] || row[x + 1] !== first[1] || row[x + 2] !== first[2]) ++inked;
    prev = row;
  }
  return inked;
}
const notBlank = async (page) => inkedPixels(Buffer.from(await page.screenshot())) > 200;

// The screen's rows as text, blanks run together, and the live region's
// lines, each with its characters outside ASCII as "?".
const rowWords = (screen, row) => rowText(screen, row).replace(/[^ -~]/g, '?').replace(/\s+/g, ' ').trim();
const ascii = (lines) => lines.map((l) => l.replace(/[^ -~]/g, '?'));

async function accessibleTests() {
  // Every line of the issue as T writes it, pictures included, in order.
  {
    const page = await open('issue');
    const lines = await hiddenLines(page);
    execFileSync(args.mkissue, ['text', args.issue, '-o', path.join(tmp, 'issue-text.txt')]);
    const expected = fs.readFileSync(path.join(tmp, 'issue-text.txt'), 'utf8').split('\n');
    // mkissue text begins with T's two empty lines and ends with a newline.
    const want = expected.slice(2, -1);
    const first = want.findIndex((l, i) => l !== lines[i]);
    check('the hidden text is mkissue text line for line', lines.length === want.length && first < 0,
          `${lines.length} vs ${want.length} lines; first difference at ${first}: ${JSON.stringify(lines[first])} vs ` +
          JSON.stringify(want[first]));
    const seen = await page.evaluate(() => ({
      lang: document.documentElement.lang, role: document.getElementById('screen').getAttribute('role'),
      label: document.getElementById('screen').getAttribute('aria-label'), focus: document.activeElement.id,
      h1: !!document.querySelector('h1'), visibility: getComputedStyle(document.querySelector('main')).contentVisibility,
      loading: document.getElementById('loading').hidden, icon: !!document.querySelector('link[rel=icon]'),
    }));
    check('lang, a heading, the screen an image with a label and the focus, the text laid out only when seen',
          seen.lang === 'en' && seen.role === 'img' && seen.h1 && seen.label && seen.focus === 'screen' && seen.visibility === 'auto' &&
          seen.loading && seen.icon, JSON.stringify(seen));
    await page.close();
  }
  {
    const page = await open('marks');
    const main = await page.evaluate(() => document.querySelector('main').innerHTML);
    check('emphasis as b, i and u; every character; the info box; no screen-only line',
          main.includes('<b>bold</b>, <i>italic</i> and <u>underlined</u>') && main.includes('smiley \u263A and a note \u266B') &&
          main.includes('\u2591\u2592\u2593') && main.includes('<aside') && main.includes('An info line &lt; &amp; &gt;') &&
          !main.includes('for the screen alone'), main);
    await page.close();
  }

  // The live region follows the screen once it settles: the rows after
  // paging, the question alone while one is asked.
  {
    const page = await open('issue');
    const liveAfter = async (keys) => {
      for (const k of keys) await press(page, k);
      const n = await page.evaluate(() => Module.readerLiveUpdates || 0);
      await page.waitForFunction((m) => (Module.readerLiveUpdates || 0) > m, {timeout: 5000}, n);
      return page.evaluate(() => document.getElementById('live').textContent.split('\n'));
    };
    let live = ascii(await liveAfter([K.Esc, K.PgDn, K.PgDn]));
    let screen = await screenOf(page);
    const rows = [...Array(25).keys()].map((r) => rowWords(screen, r + 1)).filter((r) => r);
    check('the live region holds the screen\'s rows after paging', JSON.stringify(live) === JSON.stringify(rows),
          JSON.stringify(live.slice(0, 4)) + ' vs ' + JSON.stringify(rows.slice(0, 4)));
    live = ascii(await liveAfter(text('F')));
    screen = await screenOf(page);
    check('in a question, the question', live.length === 1 && live[0] === rowWords(screen, 25) && /find/i.test(live[0]),
          JSON.stringify(live));
    await page.close();
  }

  // While the module loads the page says so; without JavaScript the text
  // is there to read.
  {
    let release;
    held['issue/reader.js'] = {released: new Promise((r) => { release = r; })};
    const page = await browser.newPage();
    await page.setViewport({width: 1300, height: 900});
    const loaded = page.goto(`${base}/issue/`);
    await page.waitForFunction(() => document.getElementById('loading') &&
                               document.getElementById('loading').getBoundingClientRect().height > 0, {timeout: 10000});
    const words = await page.evaluate(() => document.getElementById('loading').innerText);
    check('a page held back while loading says so', /loading/i.test(words) && await notBlank(page), words);
    release();
    delete held['issue/reader.js'];
    await loaded;
    await page.waitForFunction(() => window.Module && Module.readerKeyWaits > 0 &&
                               document.getElementById('loading').hidden, {timeout: 20000});
    await page.close();
  }
  {
    const page = await browser.newPage();
    await page.setJavaScriptEnabled(false);
    await page.setViewport({width: 1300, height: 900});
    await page.goto(`${base}/issue/`);
    const seen = await page.evaluate(() => {
      const pre = document.querySelectorAll('main pre')[1].getBoundingClientRect();
      return {text: document.body.innerText, visible: pre.width > 300 && pre.height > 0,
              screen: document.getElementById('screen').getBoundingClientRect().height};
    });
    check('without JavaScript the text is shown', seen.visible && seen.screen === 0 &&
          seen.text.includes('Welcome to the seventh issue') && seen.text.includes('needs JavaScript') &&
          await notBlank(page), JSON.stringify({...seen, text: seen.text.slice(0, 200)}));
    await page.close();
  }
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

// The address: opening #s= or #l= starts there, jumps are history entries
// that Back and Forward return to, moves only change the current one.
async function addressTests() {
  const settled = async (page) => {
    const n = await page.evaluate(() => Module.readerLiveUpdates || 0);
    await page.waitForFunction((m) => (Module.readerLiveUpdates || 0) > m, {timeout: 5000}, n);
  };
  const same = (name, web, keys) => {
    const diff = differences(web, nativeScreen(mainImage, keys));
    check(name, diff.length === 0, diff.join('; '));
  };
  for (const [hash, keys] of [['#s=3', [K.Down, K.Down, K.Enter]], ['#l=200', [K.Esc, ...repeat(K.Down, 199)]],
                              ['#l=99999', [K.Esc, K.End]]]) {
    const page = await open('issue', '', hash);
    await page.waitForFunction(() => Module.readerKeys.length === 0 && Module.readerWaiting, {timeout: 20000});
    await settled(page);
    same(`${hash} opens there`, await screenOf(page), keys);
    await page.close();
  }
  const page = await open('issue');
  const start = await page.evaluate(() => history.length);
  const hashes = [];
  const step = async (keys) => {
    for (const k of keys) await press(page, k);
    await settled(page);
    hashes.push(await page.evaluate(() => location.hash));
  };
  const back = async (how) => {
    const waits = await page.evaluate(() => Module.readerKeyWaits);
    await (how === 'back' ? page.goBack() : page.goForward());
    await page.waitForFunction((n) => Module.readerKeyWaits > n && Module.readerKeys.length === 0, {timeout: 20000},
                               waits);
    await settled(page);
    return screenOf(page);
  };
  await step([K.Down, K.Down, K.Enter]);
  await step([K.PgDn, K.PgDn]);
  await step([K.Home]);
  check('the address follows the reading', hashes[0] === '#s=3' && /^#l=\d+$/.test(hashes[1]) && hashes[1] !== '#l=1' &&
        hashes[2] === '#l=1', hashes.join(' '));
  const length = (await page.evaluate(() => history.length)) - start;
  same('Back returns to the place before Home', await back('back'), [K.Down, K.Down, K.Enter, K.PgDn, K.PgDn]);
  same('Back again to the start of the text', await back('back'), [K.Esc]);
  same('Forward', await back('forward'), [K.Down, K.Down, K.Enter, K.PgDn, K.PgDn]);
  check('pages are moves, not history entries', length === 2, `${length} entries more`);
  // Back while F asks its question: the question keeps the keys, and the
  // reader goes to the place once it is answered.
  await press(page, text('F')[0]);
  await back('back');
  await press(page, K.Esc);
  await settled(page);
  same('Back during a question goes there after it', await screenOf(page), [K.Esc, ...text('F'), K.Esc]);
  await page.close();
}

// A phone with touch: the touch bar under the screen, swipes, taps on key
// hints and menu entries, and the phone's keyboard for F.
async function touchTests() {
  const phone = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
  const settle = (page, before) =>
    page.waitForFunction((n) => Module.readerKeyWaits > n && Module.readerKeys.length === 0 && !Module.readerCoasting,
                         {timeout: 20000}, before);
  const waits = (page) => page.evaluate(() => Module.readerKeyWaits);
  const cell = (page, column, row) => page.evaluate((c, r) => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return {x: b.left + (c - 0.5) / 80 * b.width, y: b.top + (r - 0.5) / Module._WebScreenRows() * b.height};
  }, column, row);
  const tap = async (page, at) => {
    const before = await waits(page);
    await page.touchscreen.tap(at.x, at.y);
    await settle(page, before);
  };
  const button = (page, label) => page.evaluate((l) => {
    const b = [...document.querySelectorAll('#keys button')].find((x) => (x.getAttribute('aria-label') || x.textContent) === l);
    const r = b.getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  }, label);
  const same = async (name, page, keys) => {
    const diff = differences(await screenOf(page), nativeScreen(mainImage, keys));
    check(name, diff.length === 0, diff.join('; '));
  };
  // A flick: the finger moves fast and lets go at once, dispatched in the
  // page so that its speed does not depend on the test's own pace.  Gives
  // the keys pushed after it let go.
  const flick = async (page, rows) => {
    const before = await waits(page);
    const pushed = await page.evaluate(async (n) => {
      const c = document.getElementById('screen'), b = c.getBoundingClientRect();
      const h = b.height / Module._WebScreenRows(), x = b.left + b.width / 2, y = b.top + b.height * 0.8;
      const send = (type, dy) => {
        const t = new Touch({identifier: 1, target: c, clientX: x, clientY: y - dy});
        c.dispatchEvent(new TouchEvent(type, {touches: type === 'touchend' ? [] : [t], changedTouches: [t],
                                              cancelable: true, bubbles: true}));
      };
      send('touchstart', 0);
      for (let i = 1; i <= 4; ++i) {
        await new Promise((r) => setTimeout(r, 5));
        send('touchmove', (n + 0.5) * h * i / 4);
      }
      const at = Module.readerPushes;
      send('touchend', (n + 0.5) * h);
      return at;
    }, rows);
    await settle(page, before);
    return (await page.evaluate(() => Module.readerPushes)) - pushed;
  };
  // Moves the finger by rows of the screen, in steps, and lets go after a
  // pause: no momentum.
  const swipe = async (page, rows) => {
    const before = await waits(page);
    const h = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().height /
                                        Module._WebScreenRows());
    const x = 195, y = rows > 0 ? 200 : 60, steps = 12;
    await page.touchscreen.touchStart(x, y);
    for (let i = 1; i <= steps; ++i) {
      await page.touchscreen.touchMove(x, y - (rows + Math.sign(rows) * 0.5) * h * i / steps);
      await new Promise((r) => setTimeout(r, 30));
    }
    await new Promise((r) => setTimeout(r, 250));
    const pushes = await page.evaluate(() => Module.readerPushes);
    await page.touchscreen.touchEnd();
    await settle(page, before);
    return (await page.evaluate(() => Module.readerPushes)) - pushes;
  };

  let page = await open('issue', '', '', phone);
  const layout = await page.evaluate(() => {
    const s = document.getElementById('screen').getBoundingClientRect(), k = document.getElementById('keys');
    return {top: s.top, width: s.width, bottom: s.bottom, bar: !k.hidden && k.getBoundingClientRect().top >= s.bottom};
  });
  check('a phone: the screen at the top, full width, the touch bar under it',
        layout.top === 0 && Math.abs(layout.width - 390) < 0.5 && layout.bar, JSON.stringify(layout));
  // Two taps on the second section select it and open it.
  const entry = await cell(page, 10, 12);
  await tap(page, entry);
  await tap(page, entry);
  await same('taps on a menu entry', page, [K.Down, K.Enter]);
  await page.close();

  page = await open('issue', '', '', phone);
  for (const label of ['Esc', 'PgDn', 'PgDn', 'Colours', 'Info']) await tap(page, await button(page, label));
  await same('the touch bar\'s keys', page, [K.Esc, K.PgDn, K.PgDn, K.AltC, ...text('I')]);
  await tap(page, await button(page, 'Esc'));
  await swipe(page, 5);
  await swipe(page, -2);
  await same('swipes scroll a line a row', page, [K.Esc, K.PgDn, K.PgDn, K.AltC, ...text('I'), K.Esc,
                                                  ...repeat(K.Down, 5), ...repeat(K.Up, 2)]);
  // A flick near the end goes on to the end and stops there.
  await tap(page, await button(page, 'End'));
  for (let i = 0; i < 8; ++i) await tap(page, await button(page, 'Up'));
  const pushed = await flick(page, 3);
  await same('a flick coasts to the end', page, [K.Esc, K.PgDn, K.PgDn, K.AltC, ...text('I'), K.Esc, K.End]);
  check('and stops there', pushed <= 12, `${pushed} keys after the finger let go`);
  await page.close();

  // F from its hint on the status row; the phone's keyboard types into it.
  page = await open('issue', '', '', phone);
  await tap(page, await button(page, 'Esc'));
  const status = rowText(await screenOf(page), 25);
  await tap(page, await cell(page, status.indexOf('<F>') + 2, 25));
  await page.waitForFunction(() => Module.readerAsking, {timeout: 5000});
  const focused = await page.evaluate(() => document.activeElement.id);
  // A phone's keyboard sends no key events for what it types, only input
  // events on the field: characters, a deletion, a line break.
  const typed = async (send) => {
    const before = await waits(page);
    await send();
    await page.waitForFunction((n) => Module.readerKeys.length === 0 && Module.readerKeyWaits > n, {timeout: 20000}, before);
  };
  const edit = (inputType) => page.evaluate((type) => document.getElementById('typing').dispatchEvent(
      new InputEvent('beforeinput', {inputType: type, bubbles: true, cancelable: true})), inputType);
  for (const c of 'screex') await typed(() => page.keyboard.sendCharacter(c));
  await typed(() => edit('deleteContentBackward'));
  await typed(() => page.keyboard.sendCharacter('n'));
  await same('text typed into F through it, a letter deleted', page, [K.Esc, ...text('Fscreex'), K.Backspace, ...text('n')]);
  await typed(() => edit('insertLineBreak'));
  check('a question takes the phone\'s keyboard', focused === 'typing', focused);
  await same('and Enter from it', page, [K.Esc, ...text('Fscreex'), K.Backspace, ...text('n'), K.Enter]);
  // Hidden, the bar leaves its button; a desktop has no bar unless asked.
  const hidden = await page.evaluate(() => {
    document.getElementById('keys-hide').click();
    return {bar: document.getElementById('keys').hidden, toggle: !document.getElementById('keys-toggle').hidden};
  });
  check('the touch bar hides', hidden.bar && hidden.toggle, JSON.stringify(hidden));
  await page.close();
  for (const [query, shown] of [['', false], ['keys=1', true]]) {
    page = await open('issue', query);
    const bar = await page.evaluate(() => !document.getElementById('keys').hidden);
    check(`a desktop page ${query || 'without keys='} ${shown ? 'has' : 'has no'} touch bar`, bar === shown);
    await page.close();
  }
}

// Debian's console fonts of one height, as the set of their glyphs' bitmaps
// (PSF1 or PSF2), each glyph as its rows in hex.
function fontGlyphs(names, height) {
  const glyphs = new Set();
  for (const name of names) {
    const d = zlib.gunzipSync(fs.readFileSync(`/usr/share/consolefonts/${name}.psf.gz`));
    let count, size, at;
    if (d[0] === 0x36 && d[1] === 0x04) [count, size, at] = [d[2] & 1 ? 512 : 256, d[3], 4];
    else [count, size, at] = [d.readUInt32LE(16), d.readUInt32LE(20), d.readUInt32LE(8)];
    if (size !== height) throw new Error(`${name} is not ${height} lines high`);
    for (let g = 0; g < count; ++g) glyphs.add(d.subarray(at + g * size, at + (g + 1) * size).toString('hex'));
  }
  return glyphs;
}

// Every glyph of code page 437 on the canvas, put into screen memory and
// drawn by the next key the reader ignores (F12), read back from the pixels:
// each must be a glyph of a font of its own height.  No 8-line font has
// five of them; those are the 16-line ones halved.
async function glyphTests() {
  for (const [rows, height, fonts, halved] of [
    ['25', 16, ['Uni2-VGA16', 'FullCyrSlav-VGA16', 'Arabic-VGA16'], []],
    ['50', 8, ['Uni2-VGA8', 'FullCyrSlav-VGA8', 'Arabic-VGA8'], [0x9E, 0xA9, 0xEC, 0xEF, 0xF0]],
  ]) {
    const page = await open('issue', `rows=${rows}`);
    await press(page, K.Esc);
    await page.evaluate(() => {
      const at = Module._WebScreen();
      for (let b = 0; b < 256; ++b) {
        HEAPU8[at + (2 + Math.floor(b / 32)) * 160 + (b % 32) * 4] = b;
        HEAPU8[at + (2 + Math.floor(b / 32)) * 160 + (b % 32) * 4 + 1] = 0x07;
      }
    });
    await press(page, {dom: 'F12'});
    const drawn = await page.evaluate((h) => {
      const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 50 * 8).data;
      const out = [];
      for (let b = 0; b < 256; ++b) {
        const x = (b % 32) * 16, y = (2 + Math.floor(b / 32)) * h;
        let hex = '';
        for (let r = 0; r < h; ++r) {
          let bits = 0;
          for (let c = 0; c < 8; ++c) if (data[((y + r) * 640 + x + c) * 4] > 0x80) bits |= 0x80 >> c;
          hex += bits.toString(16).padStart(2, '0');
        }
        out.push(hex);
      }
      return out;
    }, height);
    const known = fontGlyphs(fonts, height);
    const strangers = drawn.map((g, b) => known.has(g) ? -1 : b).filter((b) => b >= 0);
    check(`every glyph at ${rows} rows from a ${height}-line font`,
          JSON.stringify(strangers) === JSON.stringify(halved), strangers.map((b) => b.toString(16)).join(' '));
    await page.close();
  }
}

// The text of a PDF's pages (pdftotext), each page as its words, and
// whether it has a bold face (pdffonts).
function pdfPages(file) {
  const words = execFileSync('pdftotext', [file, '-']).toString().split('\f').map((p) => p.split(/\s+/).filter((w) => w));
  if (words.length && words[words.length - 1].length === 0) words.pop();
  return {words, bold: /bold/i.test(execFileSync('pdffonts', [file]).toString())};
}

// P in the page: the print's pages as a document for the browser's print
// dialog, whose PDF (as Save as PDF makes it) holds the pages of the
// terminal's PDF of the same print, break for break.
async function printTests() {
  const prn2pdf = args.prn2pdf || path.join(path.dirname(args.mkissue), 'prn2pdf');
  for (const [name, keys] of [
    ['an Epson print of a section', [K.Esc, K.PgDn, ...text('PES'), K.Enter, ...text('NN')]],
    ['an HP print of a section, 60 lines a page', [K.Down, K.Down, K.Enter, ...text('PHS60'), K.Enter,
                                                  ...text('NN')]],
  ]) {
    const page = await open('issue');
    for (const k of keys) await press(page, k);
    const printed = await page.evaluate(() => Module.readerPrinted);
    await page.close();
    const nativeDir = fs.mkdtempSync(path.join(tmp, 'print-'));
    nativeScreen(mainImage, keys, {cwd: nativeDir});
    execFileSync(prn2pdf, [path.join(nativeDir, 'lpt1.prn'), '-o', path.join(nativeDir, 'native.pdf')]);
    const native = pdfPages(path.join(nativeDir, 'native.pdf'));
    if (printed.length !== 1) {
      check(`${name}: one print`, false, `${printed.length} prints`);
      continue;
    }
    const sheet = await browser.newPage();
    await sheet.setContent(printed[0].html, {waitUntil: 'load'});
    fs.writeFileSync(path.join(nativeDir, 'web.pdf'), await sheet.pdf({preferCSSPageSize: true, printBackground: true}));
    await sheet.close();
    const web = pdfPages(path.join(nativeDir, 'web.pdf'));
    const first = native.words.findIndex((w, i) => JSON.stringify(w) !== JSON.stringify(web.words[i]));
    const at = first < 0 ? 0 : native.words[first].findIndex((w, i) => w !== (web.words[first] || [])[i]);
    check(`${name}: the same pages as the terminal's PDF`, native.words.length > 1 &&
          web.words.length === native.words.length && first < 0 && web.bold === native.bold && printed[0].name === 'lpt1.pdf',
          `${web.words.length} vs ${native.words.length} pages, bold ${web.bold} vs ${native.bold}; page ${first + 1}: ` +
          `${(web.words[first] || []).slice(at, at + 12).join(' ')} | ${(native.words[first] || []).slice(at, at + 12).join(' ')}`);
  }
}

// A page where the print dialog cannot open: the pages come as a document
// to download and print from, not nothing.
async function noPrintDialogTest() {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.print = () => { throw new Error('no printing here'); };
  });
  await page.goto(`${base}/issue/`);
  await page.waitForFunction(() => window.Module && Module.readerKeyWaits > 0, {timeout: 20000});
  for (const k of [K.Esc, K.PgDn, ...text('PES'), K.Enter, ...text('NN')]) await press(page, k);
  await page.waitForFunction(() => Module.readerOffered.length > 0, {timeout: 20000}).catch(() => {});
  const seen = await page.evaluate(() => ({
    printed: Module.readerPrinted.map((p) => p.html),
    offered: Module.readerOffered.map((o) => ({name: o.name, text: new TextDecoder().decode(o.bytes)})),
  }));
  check('without a print dialog the pages are offered as a document',
        seen.printed.length === 1 && seen.offered.length === 1 && seen.offered[0].name === 'lpt1.html' &&
        seen.offered[0].text === seen.printed[0], JSON.stringify(seen.offered.map((o) => o.name)));
  await page.close();
}

async function tests() {
  await printTests();
  await noPrintDialogTest();
  await glyphTests();
  await touchTests();
  await addressTests();
  await fitTests();
  await accessibleTests();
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
    // A browser that cannot turn base64 into bytes itself: the page does
    // it, for the module and for the issue.
    {
      const old = await browser.newPage();
      await old.evaluateOnNewDocument(() => { delete Uint8Array.fromBase64; });
      await old.goto(`${base}/issue/`);
      await old.waitForFunction(() => window.Module && Module.readerKeyWaits > 0, {timeout: 20000});
      const seen = await old.evaluate(() => typeof Uint8Array.fromBase64);
      const oldDiff = differences(await screenOf(old), nativeScreen(mainImage, []));
      check('without Uint8Array.fromBase64 the reader starts as well', seen === 'undefined' && oldDiff.length === 0,
            `${seen}; ${oldDiff.join('; ')}`);
      await old.close();
    }
    // A browser that cannot compile the module: the page says so instead of
    // going on loading.
    {
      const broken = await browser.newPage();
      await broken.evaluateOnNewDocument(() => {
        WebAssembly.compile = () => Promise.reject(new Error('no WebAssembly here'));
      });
      await broken.goto(`${base}/issue/`);
      await broken.waitForFunction(() => window.Module && Module.readerHasEnded, {timeout: 20000});
      const seen = await broken.evaluate(() => ({
        note: document.getElementById('ended').hidden ? '' : document.getElementById('ended').textContent,
        loading: !document.getElementById('loading').hidden,
      }));
      check('a module that cannot start is said on the page',
            seen.note.includes('could not start') && seen.note.includes('no WebAssembly here') && !seen.loading,
            JSON.stringify(seen));
      await broken.close();
    }
    // -o FILE.html: one page with everything inside, from the disk and from
    // a server.
    for (const address of ['file://' + oneSite, `${base}/one/issue.html`]) {
      const single = await browser.newPage();
      const asked = [];
      single.on('request', (r) => { if (!r.url().startsWith('data:')) asked.push(r.url()); });
      await single.goto(address);
      await single.waitForFunction(() => window.Module && Module.readerKeyWaits > 0, {timeout: 20000});
      const oneDiff = differences(await screenOf(single), nativeScreen(mainImage, []));
      check(`the one-file site from ${address.split(':')[0]}`, oneDiff.length === 0 && (await single.title()) === title &&
            fs.readdirSync(path.dirname(oneSite)).join() === 'issue.html' && asked.length === 1,
            oneDiff.concat(asked).join('; '));
      await single.close();
    }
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
  // An issue the reader cannot read: its words on the page, as on a
  // terminal's standard error, not a page that goes on loading.
  {
    const page = await browser.newPage();
    await page.goto(`${base}/noissue/`);
    await page.waitForFunction(() => window.Module && Module.readerHasEnded, {timeout: 20000});
    const seen = await page.evaluate(() => ({
      note: document.getElementById('ended').textContent, loading: !document.getElementById('loading').hidden,
    }));
    check('an issue that cannot be read is said on the page',
          seen.note.startsWith('reader: /issue.img: ') && !seen.loading, JSON.stringify(seen));
    await page.close();
  }

  // T and P: the download's bytes are the native reader's file.
  const downloads = async (name, keys, file, query = '') => {
    const page = await open('issue', query);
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
  // With printer= naming a file, P's bytes are that file's download.
  await downloads('P', [K.Esc, ...text('PEC'), K.Enter, ...text('NN')], 'lpt1.prn', 'printer=lpt1.prn');

  // X: linedemo runs in the page (mode 13h on the canvas) and the reader
  // comes back through the pause; on a phone, its question takes the
  // phone's keyboard, which sends input events only.
  const phone = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
  for (const [where, viewport] of [['', undefined], [' on a phone', phone]]) {
    const page = await open('issue', '', '', viewport);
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
    check('the reader is swapped out to expanded memory' + where, !root.some((f) => f.startsWith('rdswap')), root.join(' '));
    const started = await page.evaluate(() => Module.readerKeyWaits);
    if (viewport) {
      const focused = await page.evaluate(() => document.activeElement.id);
      check('linedemo\'s question takes the phone\'s keyboard', focused === 'typing', focused);
      for (const c of '20') await page.keyboard.sendCharacter(c);
      await page.evaluate(() => document.getElementById('typing').dispatchEvent(
          new InputEvent('beforeinput', {inputType: 'insertLineBreak', bubbles: true, cancelable: true})));
    } else {
      await page.keyboard.type('20');
      await page.keyboard.press('Enter');
    }
    await page.waitForFunction((n) => Module.readerKeyWaits > n, {timeout: 30000}, started);
    const sizes = await page.evaluate(() => Module.readerSizes);
    check('linedemo drew in 320 x 200' + where, sizes.includes('320x200'), sizes.join(' '));
    const pause = await screenOf(page);
    const rows = [...Array(pause.rows).keys()].map((r) => rowText(pause, r + 1));
    check('the pause before the reader comes back' + where,
          rows.some((r) => r.includes('Press any key to return to text viewer')), rows.join('|'));
    await press(page, K.Enter);
    const after = await screenOf(page);
    check('the reader came back as it was' + where, differences(after, before).length === 0,
          differences(after, before).join('; '));
    await page.close();
  }
}

const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];

// Page load to the first screen as a reader's browser does it: Chromium
// started on its own, no test driver attached to the page (an attached
// driver has V8 keep a detailed stack for every error raised, and the
// module's file system raises them as it starts).  A blank page sends the
// browser to each load in turn, n for each site, alternating, after one
// each that is not counted (the browser's own first start); each reports
// its figures here and goes back to the blank page.  Every load is on an
// address of its own (127.0.0.2, .3, ...), a site of its own to the browser:
// a new page process, which has compiled nothing yet, as on a first visit.
// Gives for each site [first screens, module script running, WebAssembly
// ready].
async function unattendedLoads(dirs, n) {
  const order = [];
  for (let i = 0; i <= n; ++i) order.push(...Object.keys(dirs));
  const uncounted = Object.keys(dirs).length;
  const figures = Object.fromEntries(Object.keys(dirs).map((name) => [name, [[], [], []]]));
  let at = 0, finished, failed;
  const done = new Promise((resolve, reject) => { finished = resolve; failed = reject; });
  const report = `<script>(function wait() {
  if (!(window.Module && Module.readerFirstScreen)) return setTimeout(wait, 5);
  var t = [Module.readerFirstScreen, Module.readerScriptAt, Module.readerStartAt];
  fetch('/report', {method: 'POST', body: JSON.stringify(t)}).then(function() { location.href = '/next'; });
})();</script>`;
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/report') {
      let body = '';
      req.on('data', (chunk) => { body += chunk; });
      req.on('end', () => {
        if (at >= uncounted) JSON.parse(body).forEach((t, i) => figures[order[at]][i].push(t));
        res.end();
        if (++at === order.length) finished();
      });
      return;
    }
    if (url.pathname === '/next') {
      res.writeHead(200, {'Content-Type': 'text/html'});
      return res.end(at < order.length ? `<script>location.href = '${address(at)}/${order[at]}/';</script>` : '');
    }
    const [, site, ...rest] = url.pathname.split('/');
    const file = path.join(dirs[site] || '/nonexistent', rest.join('/') || 'index.html');
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404);
        return res.end();
      }
      if (path.basename(file) === 'index.html') data = Buffer.concat([data, Buffer.from(report)]);
      res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
      res.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;
  const address = (load) => `http://127.0.0.${load + 2}:${port}`;
  const servers = [server];
  for (let load = 0; load < order.length; ++load) {
    const other = http.createServer(server.listeners('request')[0]);
    await new Promise((resolve) => other.listen(port, `127.0.0.${load + 2}`, resolve));
    servers.push(other);
  }
  const browser = spawn(chromium(), [
    '--headless', ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--window-size=1300,900',
    `--user-data-dir=${fs.mkdtempSync(path.join(tmp, 'unattended-'))}`,
    `http://127.0.0.1:${server.address().port}/next`], {stdio: 'ignore'});
  browser.on('exit', (code) => failed(new Error(`chromium ended (${code}) after ${at} of ${order.length} loads`)));
  const timer = setTimeout(() => failed(new Error(`${at} of ${order.length} loads reported in 120 s`)), 120000);
  try {
    await done;
  } finally {
    clearTimeout(timer);
    browser.removeAllListeners('exit');
    browser.kill();
    for (const s of servers) s.close();
  }
  return figures;
}

// The figures: the site's size gzipped (three files and one), and page
// load to the first screen in the canvas, medians of 11 fresh pages, for the
// shipped issue and for the largest issue the format holds (maxissue):
// without a driver attached (the figure a reader meets), and with the
// test driver attached, as the tests open pages.
async function bench() {
  const gz = (file) => zlib.gzipSync(fs.readFileSync(file), {level: 9}).length;
  const sites = [['the shipped issue', 'issue', args.site, oneSite]];
  const maxissue = args.maxissue || path.join(path.dirname(args.mkissue), 'maxissue');
  if (fs.existsSync(maxissue)) {
    const image = path.join(tmp, 'max.img');
    execFileSync(maxissue, [image]);
    execFileSync(args.mkissue, ['web', image, '-o', path.join(tmp, 'max')]);
    execFileSync(args.mkissue, ['web', image, '-o', path.join(tmp, 'max.html')]);
    sites.push(['the largest issue', 'max', path.join(tmp, 'max'), path.join(tmp, 'max.html')]);
  }
  // The browser's own part: a page whose one inline script is its first
  // screen, loaded the same way.
  const floor = path.join(tmp, 'floor');
  fs.mkdirSync(floor);
  fs.writeFileSync(path.join(floor, 'index.html'), '<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8">' +
                   '<title>Floor</title></head><body><canvas width="640" height="400"></canvas><script>' +
                   'var Module = {readerFirstScreen: performance.now()};' +
                   'Module.readerScriptAt = Module.readerStartAt = Module.readerFirstScreen;</script></body></html>\n');
  const unattended = await unattendedLoads(
      Object.fromEntries([...sites.map(([, site, dir]) => [site, dir]), ['floor', floor]]), 11);
  const shown = (a) => `median ${median(a).toFixed(1)} ms of ${a.length} (${a.map((x) => x.toFixed(0)).join(' ')})`;
  console.log(`the browser alone (a page whose one inline script is its first screen), no driver attached, ` +
              `a new page process: ${shown(unattended.floor[0])}`);
  for (const [name, site, dir, one] of sites) {
    const files = ['reader.js', 'issue.js', 'index.html'];
    const sizes = files.map((f) => gz(path.join(dir, f)));
    console.log(`${name}: site ${sizes.reduce((x, y) => x + y)} bytes gzipped (` +
                files.map((f, i) => `${f} ${sizes[i]}`).join(', ') + `); one file ${gz(one)} bytes gzipped`);
    const [firsts, scriptsAt, startsAt] = unattended[site];
    console.log(`  page load to first screen, no driver attached, a new page process: ${shown(firsts)}`);
    console.log(`    of which: module script running at ${median(scriptsAt).toFixed(1)} ms, ` +
                `WebAssembly ready at ${median(startsAt).toFixed(1)} ms`);
    const loads = [], scripts = [], starts = [];
    for (let i = 0; i < 11; ++i) {
      const page = await open(site);
      const t = await page.evaluate(() => [Module.readerFirstScreen, Module.readerScriptAt, Module.readerStartAt]);
      loads.push(t[0]);
      scripts.push(t[1]);
      starts.push(t[2]);
      await page.close();
    }
    console.log(`  page load to first screen, test driver attached: ${shown(loads)}`);
    console.log(`    of which: module script running at ${median(scripts).toFixed(1)} ms, ` +
                `WebAssembly ready at ${median(starts).toFixed(1)} ms`);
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
  // The whole window: a desktop's, and a phone's with its touch bar.
  for (const [name, viewport, keys] of [
    ['web-desktop-1280x800.png', {width: 1280, height: 800}, [K.Down, K.Down, K.Enter]],
    ['web-phone-390x844.png', {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
     [K.Esc, K.PgDn]],
  ]) {
    page = await open('issue', '', '', viewport);
    for (const k of keys) await press(page, k);
    await page.screenshot({path: path.join(args.shots, name)});
    await page.close();
  }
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
