// The browser's side of the web host, run before the program starts: the
// data files fetched from the page's folder, the canvas, the keys, the
// tones and the text for screen readers. The host (web_host.cc) calls the
// functions of guidePage; nothing here decides what the guide does.
var guidePage = (function () {
  'use strict';
  // The first tone after a silence is placed this far ahead of the audio
  // clock, more than the page's own work between two tones of a run takes.
  const kToneLead = 0.03;
  // A tone that begins at most this long (host seconds) after the last one
  // ended starts exactly at its end, as in the window's sound stream.
  const kJoinSlack = 0.001;
  // The audio context keeps running, silent, this long after the last
  // tone or key, and is suspended after it, so that a page left waiting
  // keeps no audio thread busy. Long, because a browser may take a second
  // or more to resume suspended audio (Firefox does), which would put the
  // tone of a key after a pause that much late; a page may change it
  // (guidePage.audioRest, in seconds).
  const kAudioRest = 60;

  // The canvas's pixels are the screen's device pixels, and the page, not
  // the browser's scaling, decides which of them each dot of the picture
  // takes, so that every dot takes the same (and the same in every
  // browser).
  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d');
  const screenText = document.getElementById('screen-text');
  const pointed = document.getElementById('pointed');
  const endNotice = document.getElementById('ended');
  const guide = document.getElementById('guide');
  const showText = document.getElementById('show-text');

  // The keys are the guide's from the start: focused, the application
  // element has a screen reader pass them on rather than browse the page.
  guide.focus();

  // The screen's text shown, for those who read it larger or with their
  // own tools; the same text the screen reader has.
  showText.addEventListener('click', () => {
    const shown = screenText.classList.toggle('shown');
    showText.setAttribute('aria-pressed', String(shown));
    showText.textContent = shown ? 'Hide the text' : 'Show the text';
  });

  const kDataFiles = ['KSTVPARK.DAT', 'KSTVMAP.DAT', 'KSTVMAP.PIC'];

  // The data files are asked for when this script runs, after the page's
  // own files, so as not to hold those up, their bytes counted for the
  // loading screen. The program starts without them: the title needs
  // none, so keys are held back until the files are in, and the guide
  // reads them only after a key. A file that cannot be had is left out,
  // and the guide reports it as not found.
  let filesIn = false;
  const files = Promise.all(kDataFiles.map((name) =>
    guideLoading.fetch(name, {cache: 'no-cache'}).then((r) => (r.ok ? r.arrayBuffer() : null), () => null)));
  // Each one handed to the program, which keeps a copy of it.
  function handOver(name, bytes) {
    const size = lengthBytesUTF8(name) + 1;
    const at = Module._malloc(size + bytes.byteLength);
    stringToUTF8(name, at, size);
    HEAPU8.set(new Uint8Array(bytes), at + size);
    Module._guide_data_file(at, at + size, bytes.byteLength);
    Module._free(at);
  }
  Module['preRun'] = [function () {
    files.then((contents) => {
      contents.forEach((bytes, i) => {
        if (bytes) handOver(kDataFiles[i], bytes);
      });
      filesIn = true;
      if (keys.length && wake) wake();
    });
  }];
  // The program the page's head compiled while this script loaded.
  if (window.guideProgram) {
    Module['instantiateWasm'] = function (imports, receive) {
      guideProgram.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)),
                        () => fetch('parkguide.wasm').then((r) => r.arrayBuffer())
                            .then((bytes) => WebAssembly.instantiate(bytes, imports))
                            .then((made) => receive(made.instance, made.module)))
          .catch((reason) => abort(reason));
      return {};
    };
  }

  let image = null;
  const keys = [];
  let wake = null;
  let audio = null;
  let restTimer = null;
  let ended = false;
  const page = {shown: [], status: null};

  // Where the picture goes in the page's area, asked of the program, whose
  // rule the window follows too: whole units a dot and a line, nearest 4:3.
  function shownArea(dots, lines, width, height) {
    const at = Module._guide_shown_area(dots, lines, width, height) >> 2;
    return {x: HEAP32[at], y: HEAP32[at + 1], width: HEAP32[at + 2], height: HEAP32[at + 3]};
  }

  // The page's area is the visual viewport less the key bar, counted in
  // device pixels, so that browser zoom changes the picture with the page
  // and a phone's dots are whole device pixels (or the same eighths of
  // one) rather than whole CSS pixels stretched over 2.625 device pixels.
  let areaWidth = null;  // in device pixels, as last laid out
  function area() {
    const view = window.visualViewport;
    let width = view ? view.width : window.innerWidth, height = view ? view.height : window.innerHeight;
    const beside = !keyBar.hidden && width > height;
    document.body.classList.toggle('beside', beside);
    if (!keyBar.hidden) {
      if (beside) width -= keyBar.offsetWidth;
      else height -= keyBar.offsetHeight;
    }
    const unit = window.devicePixelRatio || 1;
    return {width: Math.floor(width * unit), height: Math.floor(height * unit), unit: unit};
  }
  // Where the picture is, in the canvas's device pixels and in the page's
  // CSS pixels: {x, y, width, height} each.
  let inCanvas = null;
  page.pictureBox = null;
  // A copy of the picture a dot a pixel as last painted (an ImageData), for
  // what reads the screen rather than looks at it: the page's tests.
  page.picture = () => image && new ImageData(
      new Uint8ClampedArray(HEAPU8.slice(image.rgba, image.rgba + image.width * image.height * 4).buffer), image.width, image.height);

  // The picture as shown, and for each of its device pixels across and
  // down the dot and the line its centre falls in: at a whole multiple
  // every dot the same block, at eighths every 8 dots alike.
  let shownPixels = null, sourceColumn = null, sourceRow = null;
  const centresIn = (units, count) => Int32Array.from({length: units}, (_, i) => Math.floor(((2 * i + 1) * count) / (2 * units)));

  // The shown pixels of the dots x..x+w, y..y+h: those whose centres fall
  // in them.
  function copyDots(x, y, w, h) {
    if (!inCanvas || !inCanvas.width || !inCanvas.height) return;
    if (!shownPixels || shownPixels.width !== inCanvas.width || shownPixels.height !== inCanvas.height ||
        sourceColumn.length !== inCanvas.width || sourceRow.length !== inCanvas.height) {
      shownPixels = context2d.createImageData(inCanvas.width, inCanvas.height);
      sourceColumn = centresIn(inCanvas.width, image.width);
      sourceRow = centresIn(inCanvas.height, image.height);
      x = 0; y = 0; w = image.width; h = image.height;
    }
    const first = (dot, units, count) => Math.max(0, Math.ceil((2 * dot * units - count) / (2 * count)));
    const x0 = first(x, shownPixels.width, image.width), x1 = Math.min(shownPixels.width, first(x + w, shownPixels.width, image.width));
    const y0 = first(y, shownPixels.height, image.height), y1 = Math.min(shownPixels.height, first(y + h, shownPixels.height, image.height));
    const from = new Uint32Array(HEAPU8.buffer, image.rgba, image.width * image.height);
    const to = new Uint32Array(shownPixels.data.buffer);
    for (let row = y0; row < y1; ++row) {
      const source = sourceRow[row] * image.width, out = row * shownPixels.width;
      for (let column = x0; column < x1; ++column) to[out + column] = from[source + sourceColumn[column]];
    }
    if (x1 > x0 && y1 > y0) context2d.putImageData(shownPixels, inCanvas.x, inCanvas.y, x0, y0, x1 - x0, y1 - y0);
  }

  // The fewest CSS pixels that are a whole number of device pixels: 1 at a
  // whole ratio, 8 at 2.625.
  function cssStep(ratio) {
    for (let step = 1; step <= 64; ++step) if (Math.abs(step * ratio - Math.round(step * ratio)) < 1e-6) return step;
    return 1;
  }

  function layout() {
    const units = area();
    // The program draws the 25 rows in narrow cells in a narrow area: a
    // new width wakes its wait, so that it looks.
    if (units.width !== areaWidth && wake) wake();
    areaWidth = units.width;
    if (!image) return;  // nothing painted yet: the program is not running
    const ratio = units.unit;
    const shown = shownArea(image.width, image.height, units.width, units.height);
    // The canvas's edges are whole CSS pixels that are whole device pixels
    // too, and the picture is drawn inside it where it belongs, the page's
    // black around it: a browser that places a canvas at whole CSS pixels
    // (Chromium's phone emulation does, stretching it by the rest) then
    // shows it pixel for pixel, as one that places it at device pixels.
    const step = cssStep(ratio);
    const down = (at) => Math.floor(at / ratio / step) * step, up = (at) => Math.ceil(at / ratio / step) * step;
    const box = {x: down(shown.x), y: down(shown.y)};
    box.width = up(shown.x + shown.width) - box.x;
    box.height = up(shown.y + shown.height) - box.y;
    const pixels = {width: Math.round(box.width * ratio), height: Math.round(box.height * ratio)};
    const place = {x: shown.x - Math.round(box.x * ratio), y: shown.y - Math.round(box.y * ratio),
                   width: shown.width, height: shown.height};
    const moved = !inCanvas || ['x', 'y', 'width', 'height'].some((k) => place[k] !== inCanvas[k]);
    inCanvas = place;
    if (canvas.width !== pixels.width || canvas.height !== pixels.height) {
      canvas.width = pixels.width;  // which clears it
      canvas.height = pixels.height;
    } else if (moved) {
      context2d.clearRect(0, 0, canvas.width, canvas.height);
    }
    copyDots(0, 0, image.width, image.height);
    canvas.style.width = box.width + 'px';
    canvas.style.height = box.height + 'px';
    canvas.style.left = box.x + 'px';
    canvas.style.top = box.y + 'px';
    page.pictureBox = {x: shown.x / ratio, y: shown.y / ratio, width: shown.width / ratio, height: shown.height / ratio};
  }
  page.areaWidth = function () {
    if (areaWidth === null) areaWidth = area().width;
    return areaWidth;
  };
  window.addEventListener('resize', layout);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);

  const loading = document.getElementById('loading');
  // The program keeps the whole picture at `rgba`; the canvas takes its
  // device pixels straight from the program's memory, with no copy of the
  // picture made here.
  page.paint = function (width, height, rgba, x, y, w, h) {
    const resized = !image || image.width !== width || image.height !== height;
    image = {width, height, rgba};
    if (resized) {
      // Laid out, and drawn whole there, before the loading screen goes,
      // while the page's layout is still up to date: asking the page's
      // size then costs no layout of its own.
      inCanvas = null;
      shownPixels = null;
      layout();
    } else {
      copyDots(x, y, w, h);
    }
    if (!loading.classList.contains('done')) {
      loading.classList.add('done');
      afterFirstFrame();
    }
  };

  let shownText = '';
  page.setText = function (text) {
    shownText = text;
    screenText.textContent = text;
    page.shown.push({at: performance.now(), text: text});
    if (page.shown.length > 100) page.shown.shift();
  };

  // Said once by a screen reader: the host hands over each screen's words
  // once, and never the same words twice in a row.
  page.announce = function (words) {
    pointed.textContent = words;
  };

  // --- Keys ----------------------------------------------------------------

  // Browsers let a page play sound only after the user has acted on it.
  // A key also wakes suspended audio at once, so that the resume is under
  // way while the guide works out the key's tone.
  function unlockAudio() {
    if (audio) {
      wakeAudio(true);
      if (audio.state === 'running' && !suspending && !resuming) restAudioAfter(runLeft());
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context();
    audio.onstatechange = () => {
      if (audio.state !== 'running') forgetRun();
      else if (resuming && !suspending) resumed();
    };
    if (audio.state === 'running') restAudioAfter(0);
    else wakeAudio();
  }

  page.audioRest = kAudioRest;
  function restAudioAfter(seconds) {
    clearTimeout(restTimer);
    restTimer = setTimeout(() => {
      suspending = true;
      forgetRun();
      audio.suspend().then(() => { suspending = false; });
    }, (Math.max(0, seconds) + page.audioRest) * 1000);
  }

  // Seconds until the tones placed have played.
  function runLeft() {
    return run ? Math.max(0, (run.end - audio.currentTime * audio.sampleRate) / audio.sampleRate) : 0;
  }

  // Keys with Ctrl, Alt or Meta are the browser's (zoom, find, history,
  // the address bar), but for the few the guide's line entry gives a
  // meaning to; Tab moves between the page's controls except while a
  // number is being entered.
  const kGuideCtrlKeys = ['KeyC', 'Pause', 'ArrowLeft', 'ArrowRight', 'End'];
  const kModifierKeys = ['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight',
                         'MetaLeft', 'MetaRight'];
  const kLockKeys = ['CapsLock', 'NumLock', 'ScrollLock'];
  function browserKeeps(event) {
    if (event.code === 'F5' || event.code === 'F11' || event.code === 'F12') return true;
    if (kModifierKeys.includes(event.code)) return false;
    if (event.metaKey || event.altKey) return true;
    if (event.ctrlKey) return !kGuideCtrlKeys.includes(event.code);
    return event.code === 'Tab' && !entering;
  }

  let locks = {capsLock: false, numLock: false};

  // One key for the guide, from the keyboard or the key bar alike.
  function sendKey(event) {
    unlockAudio();
    if (ended) {
      // A modifier or a lock key alone is no "any key": the user may be
      // on the way to a shortcut, or a screen reader's own key.
      if (!event.repeat && !kModifierKeys.includes(event.code) && !kLockKeys.includes(event.code)) restart();
      return;
    }
    keys.push({code: event.code, key: event.key, shift: event.shiftKey, ctrl: event.ctrlKey, alt: event.altKey,
               capsLock: locks.capsLock, numLock: locks.numLock, repeat: event.repeat});
    if (wake) wake();
  }

  document.addEventListener('keydown', (event) => {
    if (event.target && event.target.closest && event.target.closest('#keys') && (event.code === 'Enter' || event.code === 'Space'))
      return;  // a key bar button pressed from the keyboard: its click sends the key
    if (event.target === showText && (event.code === 'Enter' || event.code === 'Space')) return;
    if (!kModifierKeys.includes(event.code)) showKeyBar(false);
    if (browserKeeps(event)) return;
    tapKeys = [];  // a key of the user's own ends a tap's keys
    if (!kModifierKeys.includes(event.code)) event.preventDefault();
    locks = {capsLock: event.getModifierState('CapsLock'), numLock: event.getModifierState('NumLock')};
    sendKey(event);
  });

  // --- Touch ----------------------------------------------------------------

  const keyBar = document.getElementById('keys');
  const digitPad = document.getElementById('digits');
  let touching = window.matchMedia('(pointer: coarse)').matches;
  let entering = false;   // the guide's number entry is open
  let anyKey = false;     // the screen asks for any key

  function showKeyBar(shown) {
    touching = shown;
    if (keyBar.hidden === !shown) return;
    keyBar.hidden = !shown;
    layout();
  }
  showKeyBar(touching);

  keyBar.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    tapKeys = [];
    sendKey({code: button.dataset.code, key: button.dataset.key, shiftKey: false, ctrlKey: false, altKey: false, repeat: false});
  });
  // A tap on the picture where the screen asks for any key is that key;
  // on the park list, a tap on a name is the keys that bring the pointer
  // there, or Enter on the name pointed at.
  const tapped = (code) => ({code, key: code, shiftKey: false, ctrlKey: false, altKey: false, repeat: false});
  let tapKeys = [];
  canvas.addEventListener('click', (event) => {
    if (anyKey || ended) {
      sendKey({code: 'Space', key: ' ', shiftKey: false, ctrlKey: false, altKey: false, repeat: false});
      return;
    }
    tapKeys = listKeys(event.clientX, event.clientY) || [];
    if (awaitingKey) page.waitsForKey();
  });
  let awaitingKey = false;  // the guide waits for a key and has none
  page.waitsForKey = function () {
    awaitingKey = true;
    if (tapKeys.length && !keys.length) sendKey(tapped(tapKeys.shift()));
  };

  // The list: 42 names a column in two columns of the 80 x 43 text screen,
  // the pointer (U+25BA as the screen text has it) in the column before
  // the name chosen. The keys from the pointed name to the one at a point
  // of the page, the way the arrows move the pointer: Left or Right to the
  // other column on the same row, then Up or Down; null off the list.
  const kListSides = [0, 39];  // the pointer's column, left and right
  function listKeys(x, y) {
    if (!image || image.width !== 640 || image.height !== 350) return null;
    const rows = shownText.split('\n');
    let from = null;
    rows.forEach((line, row) => kListSides.forEach((column, side) => {
      if (row < 42 && line[column] === '\u25BA') from = {row, side};
    }));
    if (!from) return null;
    const box = page.pictureBox;
    const column = Math.floor(((x - box.x) / box.width) * 80);
    const row = Math.floor(((y - box.y) / box.height) * (350 / 8));
    const side = column >= kListSides[1] ? 1 : 0;
    if (row < 0 || row >= 42 || !(rows[row] || '').charAt(kListSides[side] + 1).trim()) return null;
    if (row === from.row && side === from.side) return ['Enter'];
    const steps = side === from.side ? [] : [side > from.side ? 'ArrowRight' : 'ArrowLeft'];
    for (let at = from.row; at !== row; at += Math.sign(row - from.row)) steps.push(row > from.row ? 'ArrowDown' : 'ArrowUp');
    return steps;
  }
  document.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch') showKeyBar(true);
  });
  // The end notice keeps clear of the key bar, above it or beside it.
  // Set only when it changes (unset is the style sheet's 0px): a property
  // set on the body, even to the same value, has the whole page laid out
  // again.
  const setBodyProperty = (name, value) => {
    if ((document.body.style.getPropertyValue(name) || '0px') !== value) document.body.style.setProperty(name, value);
  };
  new ResizeObserver(() => {
    const beside = document.body.classList.contains('beside');
    setBodyProperty('--bar-height', keyBar.hidden || beside ? '0px' : keyBar.offsetHeight + 'px');
    setBodyProperty('--bar-width', keyBar.hidden || !beside ? '0px' : keyBar.offsetWidth + 'px');
  }).observe(keyBar);

  // The bar's H where the screen offers help (the title).
  const helpKey = document.getElementById('help-key');
  page.setScreenState = function (isEntering, asksAnyKey, offersHelp) {
    anyKey = asksAnyKey;
    if (helpKey.hidden === offersHelp) {
      helpKey.hidden = !offersHelp;
      if (!keyBar.hidden) layout();  // a hidden bar takes none of the page's area
    }
    if (entering === isEntering) return;
    entering = isEntering;
    digitPad.hidden = !entering;
    layout();
  };

  // The bits of takeKey's answer, as the program names them (keyFlags).
  let flagBits = null;
  page.keyFlags = function (bits) { flagBits = bits; };
  page.takeKey = function (code, codeSize, key, keySize) {
    if (!filesIn) return 0;
    const next = keys.shift();
    if (!next) return 0;
    awaitingKey = false;
    stringToUTF8(next.code, code, codeSize);
    stringToUTF8(next.key, key, keySize);
    let flags = flagBits.taken;
    for (const name of ['shift', 'ctrl', 'alt', 'capsLock', 'numLock', 'repeat'])
      if (next[name]) flags |= flagBits[name];
    return flags;
  };

  // Until a key arrives, or `milliseconds` pass (negative: no limit).
  page.waitInput = function (milliseconds) {
    if (keys.length && filesIn) return Promise.resolve();
    return new Promise((resolve) => {
      let timer = null;
      wake = () => {
        wake = null;
        if (timer !== null) clearTimeout(timer);
        resolve();
      };
      if (milliseconds >= 0) timer = setTimeout(wake, milliseconds);
    });
  };

  // --- Tones ---------------------------------------------------------------

  // Each tone is a buffer of square-wave samples placed at a frame of the
  // audio clock, as the window lays tones in its sound stream: the first
  // tone after a silence a lead after the audio clock, every later one
  // where its host time (the console's `begins`) falls on the audio clock
  // from the first, and one that begins where the last ended exactly at
  // that last's final frame. The samples are the program's, made by the
  // rule of the window's sound (the level, and the join, where the tone
  // before finishes its half period).
  function hostToFrames(seconds) { return Math.round(seconds * audio.sampleRate); }

  // The run of tones now placed: {hostStart, start, end (frames), consoleEnd
  // (host seconds)}, or null.
  let run = null;
  let sources = [];
  let waiting = [];  // tones handed over while the audio was not running
  let suspending = false;
  let resuming = false;

  function forgetRun() { run = null; }

  // `handed`: the page's clock when the tone was handed over, from which
  // the console counts the tone's end for the next tone's beginning.
  function place(frequency, begins, length, handed) {
    const rate = audio.sampleRate;
    const samples = hostToFrames(length);
    if (samples <= 0) return;
    const lead = Math.ceil(kToneLead * rate);
    const now = Math.ceil(audio.currentTime * rate);
    // A run has run dry once its last tone has been over on the host clock
    // for longer than the lead: the audio may have played all of it. A tone
    // the console waited for begins at the end of the one before, so it
    // joins however late the page woke.
    if (run && begins > run.consoleEnd + kToneLead) forgetRun();
    let at, joins = false;
    if (!run) {
      at = now + lead;
      run = {hostStart: begins, start: at, end: at, consoleEnd: begins};
    } else {
      const mapped = run.start + hostToFrames(begins - run.hostStart);
      joins = begins <= run.consoleEnd + kJoinSlack || mapped <= run.end;
      at = joins ? run.end : mapped;
    }
    const buffer = audio.createBuffer(1, samples, rate);
    const made = Module._guide_tone_samples(frequency, samples, rate, joins ? 1 : 0) >> 2;
    buffer.getChannelData(0).set(HEAPF32.subarray(made, made + samples));
    run.end = at + samples;
    run.consoleEnd = Math.max(run.hostStart + (run.end - run.start) / rate, handed + length);
    // Placed where the audio clock has already passed (the page was held
    // up past the lead), the tone keeps its end and loses its beginning.
    const playFrom = Math.max(at, Math.ceil(audio.currentTime * rate));
    if (playFrom < at + samples && frequency > 0) {
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      source.start(playFrom / rate, (playFrom - at) / rate);
      sources.push(source);
      source.onended = () => { sources = sources.filter((s) => s !== source); };
    }
    restAudioAfter(runLeft());
  }

  // The audio clock stands still while the audio is suspended, so a run
  // does not outlive it: tones handed over meanwhile wait for the resume
  // and then start a new run, but for those whose time is over by then.
  // A resume is asked again at every key: one may never complete (Firefox
  // with no sound device), and tones must not wait on it for good.
  function wakeAudio(atKey = false) {
    if (audio.state === 'running' && !suspending && !resuming) return;
    if (resuming && !atKey) return;
    clearTimeout(restTimer);
    resuming = true;
    audio.resume().then(() => { if (audio.state === 'running') resumed(); }, () => {});
  }

  function resumed() {
    if (!resuming) return;
    resuming = false;
    const tones = waiting;
    waiting = [];
    forgetRun();
    const now = performance.now() / 1000;
    for (const tone of tones)
      if (tone.handed + tone.length > now) place(tone.frequency, tone.begins, tone.length, tone.handed);
    restAudioAfter(runLeft());
  }

  // The console reads its clock right after handing a tone over and takes
  // that as the tone's start for the end it waits for, so the handing over
  // only notes the tone; the samples are made once the program yields.
  let handed = [];
  function placeHanded() {
    const tones = handed;
    handed = [];
    for (const tone of tones) {
      if (audio.state !== 'running' || suspending || resuming) {
        forgetRun();
        waiting.push(tone);
        wakeAudio();
      } else {
        place(tone.frequency, tone.begins, tone.length, tone.handed);
      }
    }
  }

  page.tone = function (frequency, begins, length) {
    if (!audio) return;  // silent until a key has let the page play sound
    if (!handed.length) queueMicrotask(placeHanded);
    handed.push({frequency, begins, length, handed: performance.now() / 1000});
  };

  page.stopTone = function () {
    handed = [];
    waiting = [];
    for (const source of sources) source.stop();
    sources = [];
    forgetRun();
  };

  // --- The end -------------------------------------------------------------

  page.ended = function (status, message) {
    ended = true;
    page.status = status;
    if (message) console.error(message);
    // New text in a status that was there all along: a paragraph that
    // only comes out of hiding is not read by every browser.
    endNotice.textContent = (message ? 'The guide has ended: ' + message + '.' : 'The guide has ended.') +
        (touching ? ' Tap to start it again.' : ' Press any key to start it again.');
  };

  // The guide again from its title, in the same page: the script, the
  // program and the data files are all here already.
  function restart() {
    ended = false;
    endNotice.textContent = '';
    keys.length = 0;
    Module.ccall('guide_restart', 'number', [], [], {async: true});
  }

  // After the first visit the guide opens with no network. The worker's
  // script is always asked of the server, whatever the HTTP cache holds,
  // so that a new build is found on the next visit.
  // Registered once the first picture is on the screen: a new worker
  // fetches and checks every file of the guide, which would otherwise
  // compete with the page's own start. A page whose program never draws
  // registers it a while after its load all the same, so that the worker
  // can still heal a damaged copy.
  let workerAsked = false;
  function registerWorker() {
    if (workerAsked || !('serviceWorker' in navigator)) return;
    workerAsked = true;
    navigator.serviceWorker.register('service_worker.js', {updateViaCache: 'none'}).catch(() => {});
  }
  function afterFirstFrame() {
    requestAnimationFrame(() => setTimeout(registerWorker, 0));
  }
  // This script may come after the page's load (the page's head fetches
  // it), which then is not waited for.
  if (document.readyState === 'complete') setTimeout(registerWorker, 2000);
  else window.addEventListener('load', () => setTimeout(registerWorker, 2000));

  return page;
})();
