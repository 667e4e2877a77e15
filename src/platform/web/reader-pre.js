// The page's side of the reader: settings from the address, the issue, the
// canvas, key events and downloads.  Runs inside the module, before it starts.
(function() {
  // When the module's script ran, and when the WebAssembly was ready to start.
  Module.readerScriptAt = performance.now();
  var query = new URLSearchParams(location.search);
  // The same names and values as the environment settings of the terminal.
  var names = {
    rows: 'READER_ROWS', adapter: 'READER_ADAPTER', ems: 'READER_EMS', printer: 'READER_PRINTER',
    drive_c: 'READER_DRIVE_C', mouse: 'READER_MOUSE'
  };
  if (query.get('scheme') !== null) Module['arguments'] = [query.get('scheme')];

  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', {alpha: false});

  // The WebAssembly comes compiled, or compiling, from the top of this
  // file (reader-wasm.js).
  Module['instantiateWasm'] = function(imports, receive) {
    readerWasm.then(function(module) {
      return WebAssembly.instantiate(module, imports).then(function(instance) { receive(instance, module); });
    }).catch(function(e) {
      // Said on the page, not only in the console: else it would go on
      // saying it is loading.
      Module.readerEnded('reader: could not start: ' + e);
      abort(e);
    });
    return {};
  };

  Module['preRun'] = [].concat(Module['preRun'] || [], [function() {
    Module.readerStartAt = performance.now();
    // P prints to the browser's print dialog, unless printer= says otherwise.
    ENV['READER_PRINTER'] = 'lpt1.pdf';
    query.forEach(function(value, key) { if (names[key]) ENV[names[key]] = value; });
    FS.chdir('/home/web_user');
    FS.writeFile('/issue.img', readerBytes(typeof READER_ISSUE_IMAGE == 'string' ? READER_ISSUE_IMAGE : ''));
    ENV['READER_ISSUE'] = '/issue.img';
  }]);

  // The screen fills the window's width or height, whichever binds: by a
  // whole number of device pixels a pixel where that leaves no more than a
  // quarter of the window empty, else by the fraction that fills it (and
  // smoothly below its own size).  The 320 x 200 graphics mode fills the same
  // area; the touch bar, when shown, keeps its place under the screen.
  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var unit = canvas.width == 320 ? 2 : 1;
    var w = canvas.width * unit, h = canvas.height * unit;
    var bar = document.getElementById('keys');
    var barHeight = bar && !bar.hidden ? bar.offsetHeight : 0;
    var fill = Math.min(innerWidth * ratio / w, Math.max(1, innerHeight - barHeight) * ratio / h);
    var whole = Math.floor(fill);
    var scale = whole >= 1 && whole / fill >= 0.75 ? whole : fill;
    canvas.style.width = (w * scale / ratio) + 'px';
    canvas.style.height = (h * scale / ratio) + 'px';
    canvas.classList.toggle('smooth', scale < 1);
    document.body.classList.toggle('portrait', innerHeight > innerWidth);
    Module.readerFitted = innerWidth + 'x' + innerHeight + '@' + ratio;
  }
  // The first fit waits for the first screen: asking the window's size
  // lays the page out, which would hold up the start by a layout.
  function refit() { if (Module.readerBlits) fit(); }
  addEventListener('resize', refit);
  addEventListener('orientationchange', refit);
  if (window.visualViewport) visualViewport.addEventListener('resize', refit);

  // For screen readers: the screen's rows as text in the live region, once
  // the reader waits for a key again and no key follows at once, so that a
  // held key does not have every frame read out.
  var live = document.getElementById('live'), liveTimer = 0;
  Module.readerSettled = function() {
    clearTimeout(liveTimer);
    liveTimer = setTimeout(function() {
      settlePlace();
      Module.readerAsks(Module._WebAsking() != 0);
      var text = UTF8ToString(Module._WebScreenText());
      if (live && live.textContent != text) live.textContent = text;
      Module.readerLiveUpdates = (Module.readerLiveUpdates || 0) + 1;
    }, 150);
  };

  Module.readerBlits = 0;
  Module.readerBlit = function(pixels, width, height, top, bottom) {
    if (canvas.width != width || canvas.height != height || !Module.readerBlits) {
      canvas.width = width;
      canvas.height = height;
      fit();
      top = 0;
      bottom = height;
    }
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
    context.putImageData(image, 0, 0, 0, top, width, bottom - top);
    Module.readerBlits++;
    Module.readerLastBlit = performance.now();
    if (!Module.readerFirstScreen) {
      Module.readerFirstScreen = Module.readerLastBlit;
      var loading = document.getElementById('loading');
      if (loading) loading.hidden = true;
      // Focused here rather than at once: focusing lays the page out, and
      // keys wait in the queue until the reader takes them anyway.
      if (document.activeElement == document.body || !document.activeElement) canvas.focus();
    }
  };

  // The address follows the reading: #s=N at a section's start, else #l=N
  // for the top line.  A jump (a section chosen, a search, Home, End) is a
  // new entry of the history, to come back to with Back; moves only change
  // the current one, once the screen settles (a browser limits how often).
  var placeWanted = null;
  Module.readerPlace = function(top, section, jump) {
    var hash = section > 0 ? '#s=' + section : '#l=' + top;
    placeWanted = null;
    if (hash == location.hash) return;
    if (jump) history.pushState(null, '', hash);
    else placeWanted = hash;
  };
  function settlePlace() {
    if (placeWanted && placeWanted != location.hash) history.replaceState(null, '', placeWanted);
    placeWanted = null;
  }
  // An address opened, or Back and Forward: the reader goes there (no
  // place is the start of the text).
  function askPlace() {
    var m = /^#([sl])=(\d+)$/.exec(location.hash);
    placeWanted = null;
    push('Place', m ? m[1] + '=' + m[2] : 'l=1', 0);
  }
  addEventListener('popstate', askPlace);

  // Key events wait in a queue until the program asks for them.
  Module.readerKeys = [];
  Module.readerWaiting = 0;
  var waker = null, timer = 0;
  function wake(value) {
    if (!waker) return;
    var w = waker;
    waker = null;
    clearTimeout(timer);
    w(value);
  }
  Module.readerWake = function(resolve, ms) {
    if (Module.readerKeys.length) return resolve(1);
    waker = resolve;
    if (ms >= 0) timer = setTimeout(function() { wake(0); }, ms);
  };
  Module.readerPushes = 0;
  function push(key, code, mods) {
    Module.readerPushes++;
    Module.readerKeys.push({key: key, code: code, mods: mods});
    Module.readerLastKey = performance.now();
    wake(1);
  }
  if (/^#[sl]=\d+$/.test(location.hash)) askPlace();
  // Tests: keys typed ahead, all in the queue before the program looks.
  Module.readerTypeAhead = function(keys) {
    keys.forEach(function(k) { Module.readerKeys.push(k); });
    wake(1);
  };
  var modifiers = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock', 'ScrollLock',
                   'Dead', 'Unidentified', 'Process'];
  addEventListener('keydown', function(e) {
    if (e.isComposing || modifiers.indexOf(e.key) >= 0) return;
    e.preventDefault();
    push(e.key, e.code, (e.shiftKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.ctrlKey ? 4 : 0));
  }, true);
  // Alt or F10 released alone would open the browser's menu.
  addEventListener('keyup', function(e) {
    if (e.key == 'Alt' || e.key == 'F10') e.preventDefault();
  }, true);
  // The cell under a point of the window, "column,row" from 1, as a click
  // or a tap gives it to the reader.
  function cellAt(x, y) {
    var r = canvas.getBoundingClientRect();
    return (Math.floor((x - r.left) / r.width * 80) + 1) + ',' +
           (Math.floor((y - r.top) / r.height * Module._WebScreenRows()) + 1);
  }
  // The mouse as in a terminal: a wheel step scrolls, a click picks a cell
  // (unless mouse=0 leaves the mouse to the browser).
  if (query.get('mouse') !== '0') {
    var wheel = 0;
    canvas.addEventListener('wheel', function(e) {
      e.preventDefault();
      wheel += e.deltaMode == 1 ? e.deltaY * 33 : e.deltaMode == 2 ? e.deltaY * 400 : e.deltaY;
      for (; Math.abs(wheel) >= 100; wheel -= Math.sign(wheel) * 100)
        push(wheel > 0 ? 'WheelDown' : 'WheelUp', '', 0);
    }, {passive: false});
    canvas.addEventListener('mousedown', function(e) {
      if (e.button != 0 || canvas.width == 320) return;
      push('Click', cellAt(e.clientX, e.clientY), 0);
    });
  }

  // Touch.  A swipe scrolls the text a line for each row's height the finger
  // moves, and goes on with the swipe's speed once it lets go, slowing, until
  // it stops or the text does (its end); a tap is a click on its cell (key
  // hints, menu entries).
  var swipe = null, momentum = 0;
  function rowHeight() { return canvas.getBoundingClientRect().height / Module._WebScreenRows(); }
  function screenNow() {
    var at = Module._WebScreen();
    return HEAPU8.slice(at, at + Module._WebScreenRows() * 160).join();
  }
  function scrollBy(rows) {
    for (; rows >= 1; --rows) push('ArrowDown', 'ArrowDown', 0);
    for (; rows <= -1; ++rows) push('ArrowUp', 'ArrowUp', 0);
  }
  function coast(speed) {  // rows a millisecond
    var travelled = 0, last = performance.now(), before = null;
    cancelAnimationFrame(momentum);
    Module.readerCoasting = true;
    function frame(now) {
      // The reader has taken the last line and nothing moved: the end.
      if (before !== null && !Module.readerKeys.length && Module.readerWaiting && screenNow() == before) speed = 0;
      speed *= Math.pow(0.996, now - last);
      travelled += speed * (now - last);
      last = now;
      if (Math.abs(speed) < 0.004) {
        Module.readerCoasting = false;
        return;
      }
      if (Math.abs(travelled) >= 1 && !Module.readerKeys.length) {
        before = screenNow();
        scrollBy(Math.trunc(travelled));
        travelled -= Math.trunc(travelled);
      }
      momentum = requestAnimationFrame(frame);
    }
    momentum = requestAnimationFrame(frame);
  }
  canvas.addEventListener('touchstart', function(e) {
    if (e.touches.length != 1) return;
    cancelAnimationFrame(momentum);
    Module.readerCoasting = false;
    var t = e.touches[0];
    swipe = {x: t.clientX, y: t.clientY, moved: 0, rows: 0, track: [{at: performance.now(), y: t.clientY}]};
  }, {passive: true});
  canvas.addEventListener('touchmove', function(e) {
    if (!swipe || e.touches.length != 1) return;
    e.preventDefault();
    var t = e.touches[0];
    swipe.moved = Math.max(swipe.moved, Math.abs(t.clientY - swipe.y), Math.abs(t.clientX - swipe.x));
    // The finger going up brings the lines below into view.
    var rows = Math.trunc((swipe.y - t.clientY) / rowHeight());
    scrollBy(rows - swipe.rows);
    swipe.rows = rows;
    swipe.track.push({at: performance.now(), y: t.clientY});
  }, {passive: false});
  // The finger's speed over its last 100 ms, in rows a millisecond: none if
  // it rested there.
  function letGoSpeed(track) {
    var now = performance.now(), first = null, last = track[track.length - 1];
    for (var i = track.length - 1; i >= 0 && now - track[i].at <= 100; --i) first = track[i];
    if (!first || last.at - first.at < 5) return 0;
    return (first.y - last.y) / rowHeight() / (last.at - first.at);
  }
  canvas.addEventListener('touchend', function(e) {
    if (!swipe) return;
    e.preventDefault();  // no mouse events after it
    var s = swipe;
    swipe = null;
    if (s.moved < 10) {
      if (canvas.width != 320) push('Click', cellAt(s.x, s.y), 0);
      if (Module.readerAsking) typing.focus();
      return;
    }
    // A finger that stopped before it let go leaves the text where it is.
    var speed = letGoSpeed(s.track);
    if (Math.abs(speed) > 0.01) coast(speed);
  }, {passive: false});

  // The touch bar: the reader's keys for a screen without a keyboard.  On
  // a touch screen unless keys=0; elsewhere only with keys=1.
  var bar = document.getElementById('keys'), toggle = document.getElementById('keys-toggle');
  var touchScreen = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  var wantBar = query.get('keys') === '1' || (touchScreen && query.get('keys') !== '0');
  // Hidden, it leaves a small button in the corner to bring it back.
  function showBar(on) {
    bar.hidden = !on;
    toggle.hidden = on || !wantBar;
    refit();
  }
  if (bar && toggle) {
    showBar(wantBar);
    toggle.addEventListener('click', function() { showBar(true); canvas.focus(); });
    bar.addEventListener('pointerdown', function(e) { e.preventDefault(); });  // the focus stays
    bar.addEventListener('click', function(e) {
      var b = e.target.closest('button');
      if (!b) return;
      if (b.id == 'keys-hide') return showBar(false);
      push(b.dataset.key, b.dataset.code || b.dataset.key, Number(b.dataset.mods || 0));
      // Find asks a question: the phone's keyboard opens for it now, while
      // the tap still lets a page open it.
      if (b.dataset.key == 'f') typing.focus();
    });
  }

  // The phone's keyboard for the reader's questions (F, T): a hidden input
  // that takes the focus while one is asked and passes on what is typed.
  var typing = document.getElementById('typing');
  typing.addEventListener('beforeinput', function(e) {
    e.preventDefault();
    if (e.inputType == 'deleteContentBackward') push('Backspace', 'Backspace', 0);
    else if (e.inputType == 'insertLineBreak' || e.inputType == 'insertParagraph') push('Enter', 'Enter', 0);
    else if (e.data) Array.from(e.data).forEach(function(c) { push(c, '', 0); });
  });
  // A blank stays in it, so that a phone's Backspace has something to delete.
  typing.addEventListener('focus', function() { typing.value = ' '; });
  Module.readerAsks = function(asking) {
    Module.readerAsking = asking;
    if (asking && touchScreen && document.activeElement != typing) typing.focus();
    else if (!asking && document.activeElement == typing) canvas.focus();
  };

  // Written files and prints leave as downloads.
  Module.readerOffered = [];
  Module.readerOffer = function(name, bytes) {
    Module.readerOffered.push({name: name, bytes: bytes});
    var url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    var a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
  };

  // A print: its pages as a printable document in a frame of its own, and
  // the browser's print dialog on it (Save as PDF is one of its choices).
  Module.readerPrinted = [];
  Module.readerPrint = function(name, html) {
    Module.readerPrinted.push({name: name, html: html});
    var frame = document.createElement('iframe');
    frame.title = name;
    frame.setAttribute('aria-hidden', 'true');
    frame.style.cssText = 'position:fixed;left:-10000px;top:0;width:800px;height:600px;border:0';
    frame.onload = function() {
      try {
        frame.contentWindow.focus();
        frame.contentWindow.print();
      } catch (e) {
        // No print dialog here (a page that may not print): the pages as a
        // document to print from, rather than nothing at all.
        Module.readerOffer(name.replace(/\.pdf$/i, '') + '.html', new TextEncoder().encode(html));
      }
      setTimeout(function() { frame.remove(); canvas.focus(); }, 60000);
    };
    frame.srcdoc = html;
    document.body.appendChild(frame);
  };

  var audio = null;
  Module.readerBeep = function() {
    try {
      audio = audio || new AudioContext();
      var o = audio.createOscillator(), g = audio.createGain();
      o.frequency.value = 800;
      g.gain.value = 0.1;
      o.connect(g);
      g.connect(audio.destination);
      o.start();
      o.stop(audio.currentTime + 0.15);
    } catch (e) {}
  };

  // What the reader last wrote on its standard error: the page says it when
  // the reader ends with a failure (a setting it does not take, an issue it
  // cannot read), as a terminal would have shown it.
  var lastError = '';
  Module['printErr'] = function(text) {
    lastError = text;
    console.warn(text);
  };
  Module['onExit'] = function(code) {
    if (code && !Module.readerHasEnded) Module.readerEnded(lastError || 'reader: ended with exit code ' + code);
  };
  Module.readerEnded = function(why) {
    Module.readerHasEnded = true;
    var loading = document.getElementById('loading');
    if (loading) loading.hidden = true;
    var note = document.getElementById('ended');
    if (!note) return;
    if (why) note.textContent = why;
    note.hidden = false;
  };

  // Tests: the cells drawn otherwise than screen memory says, and the
  // canvas's pixels that are not the module's.
  Module.readerCanvasCheck = function() {
    var w = canvas.width, h = canvas.height;
    var shown = context.getImageData(0, 0, w, h).data;
    var ours = new Uint8Array(HEAPU8.buffer, Module._WebPixels(), w * h * 4);
    var differ = 0;
    for (var i = 0; i < shown.length; ++i)
      if (shown[i] != ours[i]) ++differ;
    return {cells: Module._WebCanvasMismatches(), pixels: differ};
  };

  // The screen memory as it stands: 160 bytes (character, attribute) a row.
  Module.readerScreen = function() {
    var rows = Module._WebScreenRows(), at = Module._WebScreen();
    return {rows: rows, cells: Array.from(HEAPU8.subarray(at, at + rows * 160))};
  };
})();
