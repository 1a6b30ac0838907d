// The browser's side of the web host, run before the program starts: the
// data files fetched from the page's folder, the canvas, the keys, the
// tones and the text for screen readers. The host (web_host.cc) calls the
// functions of guidePage; nothing here decides what the guide does.
var guidePage = (function () {
  'use strict';
  const kDataFiles = ['KSTVPARK.DAT', 'KSTVMAP.DAT', 'KSTVMAP.PIC'];
  // Tones of a run are placed this far ahead of the audio clock, so that
  // the next one can be joined to the end of the last without a gap.
  const kToneLead = 0.03;
  // A tone started this close (host seconds) to the end of the last one
  // follows it: the host woke a little after the end it waited for.
  const kToneJoin = 0.03;
  const kVolume = 0.12;
  // The audio context is suspended this long after the last tone, so that
  // a page waiting for a key keeps no audio thread busy.
  const kAudioRest = 1.0;

  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d');
  const screenText = document.getElementById('screen-text');
  const pointed = document.getElementById('pointed');
  const endNotice = document.getElementById('ended');

  // Everything is fetched while the program itself loads; a file that
  // cannot be had is left out, and the guide reports it as not found.
  const files = Promise.all(kDataFiles.map((name) =>
    fetch(name, {cache: 'no-cache'}).then((r) => (r.ok ? r.arrayBuffer() : null), () => null)));
  Module['preRun'] = [function () {
    addRunDependency('guide-data');
    files.then((contents) => {
      FS.mkdir('/data');
      contents.forEach((bytes, i) => {
        if (bytes) FS.writeFile('/data/' + kDataFiles[i], new Uint8Array(bytes));
      });
      removeRunDependency('guide-data');
    });
  }];

  let image = null;
  const keys = [];
  let wake = null;
  let audio = null;
  let run = null;  // the last tone: {hostEnd, audioEnd, oscillator}
  let restTimer = null;
  let ended = false;
  const page = {shown: [], status: null};

  // Each dot of the picture takes the same whole number of device pixels
  // across (the largest multiple whose 4:3 screen fits) and each line the
  // same whole number down, the one nearest 4:3 that the page's height
  // allows, centred; the browser scales it without smoothing. A page too
  // small for one multiple gets the largest 4:3 that fits.
  function layout() {
    if (!canvas.width) return;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.floor(window.innerWidth * ratio), height = Math.floor(window.innerHeight * ratio);
    const multiple = Math.min(Math.floor(width / canvas.width), Math.floor((height * 4) / (3 * canvas.width)));
    let shownWidth, shownHeight;
    if (multiple > 0 && height >= canvas.height) {
      const rows = Math.floor((6 * canvas.width * multiple + 4 * canvas.height) / (8 * canvas.height));
      shownWidth = multiple * canvas.width;
      shownHeight = Math.max(1, Math.min(rows, Math.floor(height / canvas.height))) * canvas.height;
    } else {
      shownWidth = Math.min(width, Math.floor((height * 4) / 3));
      shownHeight = Math.floor((shownWidth * 3) / 4);
    }
    canvas.style.width = shownWidth / ratio + 'px';
    canvas.style.height = shownHeight / ratio + 'px';
    canvas.style.left = Math.floor((width - shownWidth) / 2) / ratio + 'px';
    canvas.style.top = Math.floor((height - shownHeight) / 2) / ratio + 'px';
  }
  window.addEventListener('resize', layout);

  page.paint = function (width, height, rgba, x, y, w, h) {
    if (!image || image.width !== width || image.height !== height) {
      canvas.width = width;
      canvas.height = height;
      image = context2d.createImageData(width, height);
      layout();
      x = 0; y = 0; w = width; h = height;
    }
    for (let row = y; row < y + h; ++row) {
      const start = (row * width + x) * 4;
      image.data.set(HEAPU8.subarray(rgba + start, rgba + start + w * 4), start);
    }
    context2d.putImageData(image, 0, 0, x, y, w, h);
  };

  page.setText = function (text, pointedText) {
    screenText.textContent = text;
    if (pointed.textContent !== pointedText) pointed.textContent = pointedText;
    page.shown.push({at: performance.now(), text: text});
    if (page.shown.length > 100) page.shown.shift();
  };

  // --- Keys ----------------------------------------------------------------

  // Browsers let a page play sound only after the user has acted on it.
  function unlockAudio() {
    if (audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context();
    restAudioAfter(0);
  }

  function restAudioAfter(seconds) {
    clearTimeout(restTimer);
    restTimer = setTimeout(() => audio.suspend(), (seconds + kAudioRest) * 1000);
  }

  document.addEventListener('keydown', (event) => {
    unlockAudio();
    // The browser keeps its own keys for reloading and its tools.
    if (event.code === 'F5' || event.code === 'F11' || event.code === 'F12') return;
    event.preventDefault();
    if (ended) {
      if (!event.repeat) location.reload();
      return;
    }
    const flags = 1 | (event.shiftKey ? 2 : 0) | (event.ctrlKey ? 4 : 0) | (event.altKey ? 8 : 0) |
        (event.getModifierState('CapsLock') ? 16 : 0) | (event.getModifierState('NumLock') ? 32 : 0) |
        (event.repeat ? 64 : 0);
    keys.push({code: event.code, key: event.key, flags: flags});
    if (wake) wake();
  });

  page.takeKey = function (code, codeSize, key, keySize) {
    const next = keys.shift();
    if (!next) return 0;
    stringToUTF8(next.code, code, codeSize);
    stringToUTF8(next.key, key, keySize);
    return next.flags;
  };

  // Until a key arrives, or `milliseconds` pass (negative: no limit).
  page.waitInput = function (milliseconds) {
    if (keys.length) return Promise.resolve();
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

  // Where host time `hostAt` (seconds) falls on the audio clock: a tone
  // that follows the last joins its end exactly, one within the last's
  // run keeps its place, anything later starts a new run.
  function audioTime(hostAt) {
    const now = audio.currentTime;
    if (run) {
      if (Math.abs(hostAt - run.hostEnd) < kToneJoin && run.audioEnd >= now) return run.audioEnd;
      const placed = run.audioEnd + (hostAt - run.hostEnd);
      if (placed >= now) return placed;
    }
    return now + kToneLead;
  }

  function cut(at) {
    if (run && run.oscillator && run.audioEnd > at) run.oscillator.stop(at);
  }

  page.tone = function (frequency, hostStart, length) {
    if (!audio) return;  // silent until a key has let the page play sound
    if (audio.state === 'suspended') audio.resume();
    const at = audioTime(hostStart);
    cut(at);
    let oscillator = null;
    if (frequency > 0) {
      oscillator = audio.createOscillator();
      oscillator.type = 'square';
      oscillator.frequency.value = frequency;
      const gain = audio.createGain();
      gain.gain.value = kVolume;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start(at);
      oscillator.stop(at + length);
    }
    run = {hostEnd: hostStart + length, audioEnd: at + length, oscillator: oscillator};
    restAudioAfter(run.audioEnd - audio.currentTime);
  };

  page.stopTone = function (hostAt) {
    if (!audio || !run) return;
    const at = Math.max(audio.currentTime, audioTime(hostAt));
    cut(at);
    if (run.audioEnd > at) {
      run.audioEnd = at;
      run.hostEnd = hostAt;
    }
  };

  // --- The end -------------------------------------------------------------

  page.ended = function (status, message) {
    ended = true;
    page.status = status;
    if (message) console.error(message);
    endNotice.hidden = false;
    pointed.textContent = endNotice.textContent;
  };

  return page;
})();
