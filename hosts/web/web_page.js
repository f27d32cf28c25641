// The page side of the browser host: it shows the screen the program draws,
// hands key presses to the program, sounds its tones on the audio clock, and
// resumes the program when it waits for a key.

mergeInto(LibraryManager.library, {
  $quad3Page: {
    // Set while the program waits for a key: resumes it.
    resume: null,
    audio: null,
    volume: null,
    // Oscillators scheduled and not yet ended.
    tones: [],
    // Where the last tone scheduled ends, in the program's time (ns) and on
    // the audio clock (s): a tone due then follows it without a gap.
    chainEnd: -1,
    chainAudioEnd: 0,

    element: function(id) {
      return document.getElementById(id);
    },

    // The 80 x 25 grid as large as the window allows.
    fit: function() {
      var box = quad3Page.element('console');
      box.style.fontSize = '100px';
      var scale = Math.min(window.innerWidth / box.offsetWidth,
                           window.innerHeight / box.offsetHeight);
      box.style.fontSize = Math.max(1, Math.floor(100 * scale * 10) / 10) + 'px';
    },

    // Browsers let a page sound only after a gesture: the first key press.
    startAudio: function() {
      if (!quad3Page.audio) {
        var AudioContextType = window.AudioContext || window.webkitAudioContext;
        if (!AudioContextType) return null;
        quad3Page.audio = new AudioContextType();
        quad3Page.volume = quad3Page.audio.createGain();
        quad3Page.volume.gain.value = 0.1;
        quad3Page.volume.connect(quad3Page.audio.destination);
      }
      if (quad3Page.audio.state === 'suspended') quad3Page.audio.resume();
      return quad3Page.audio;
    },

    textSelected: function() {
      var selection = window.getSelection();
      return selection !== null && !selection.isCollapsed;
    },

    // Asks the program whether a key press is its own. The modifier bits are
    // the console's (Shift 1, Alt 2, Ctrl 4, Meta 8), and AltGr 16.
    takeKey: function(event) {
      var modifiers = (event.shiftKey ? 1 : 0) | (event.altKey ? 2 : 0) |
          (event.ctrlKey ? 4 : 0) | (event.metaKey ? 8 : 0) |
          (event.getModifierState && event.getModifierState('AltGraph') ? 16 : 0);
      var stack = stackSave();
      var onStack = function(text) {
        var size = lengthBytesUTF8(text) + 1;
        var pointer = stackAlloc(size);
        stringToUTF8(text, pointer, size);
        return pointer;
      };
      var taken = _quad3_key_down(onStack(event.key || ''), onStack(event.code || ''), modifiers,
                                  quad3Page.textSelected() ? 1 : 0);
      stackRestore(stack);
      return taken !== 0;
    },

    onKeyDown: function(event) {
      if (event.isComposing) return;
      if (!quad3Page.takeKey(event)) return;
      // Backspace must not go back, Tab not move the focus, F5 not reload.
      event.preventDefault();
      quad3Page.startAudio();
      if (quad3Page.resume) queueMicrotask(quad3Page.resume);
    },
  },

  quad3_page_open__deps: ['$quad3Page'],
  quad3_page_open: function() {
    window.addEventListener('keydown', quad3Page.onKeyDown);
    window.addEventListener('resize', quad3Page.fit);
    quad3Page.fit();
    quad3Page.element('screen').focus({preventScroll: true});
  },

  quad3_page_show__deps: ['$quad3Page'],
  quad3_page_show: function(rows, cursorRow, cursorColumn, cursorVisible, cursorStart,
                            cursorStop) {
    var text = UTF8ToString(rows);
    var screen = quad3Page.element('screen');
    if (screen.textContent !== text) screen.textContent = text;
    var cursor = quad3Page.element('cursor');
    cursor.hidden = !cursorVisible;
    var place = {row: cursorRow, column: cursorColumn, start: cursorStart, stop: cursorStop};
    for (var name in place) {
      cursor.dataset[name] = place[name];
      cursor.style.setProperty('--' + name, place[name]);
    }
  },

  quad3_page_tone__deps: ['$quad3Page'],
  quad3_page_tone: function(frequency, startNs, lengthNs, nowNs) {
    var page = quad3Page;
    var audio = page.startAudio();
    if (!audio) return;
    // Due when the previous tone ends: exactly there on the audio clock.
    // Otherwise as far ahead of now as the program asked, at once if late.
    var when = startNs === page.chainEnd ?
        page.chainAudioEnd :
        audio.currentTime + Math.max(0, startNs - nowNs) / 1e9;
    var oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = frequency;
    oscillator.connect(page.volume);
    oscillator.onended = function() {
      page.tones = page.tones.filter(function(tone) { return tone !== oscillator; });
    };
    oscillator.start(when);
    oscillator.stop(when + lengthNs / 1e9);
    page.tones.push(oscillator);
    page.chainEnd = startNs + lengthNs;
    page.chainAudioEnd = when + lengthNs / 1e9;
  },

  quad3_page_silence__deps: ['$quad3Page'],
  quad3_page_silence: function() {
    quad3Page.tones.forEach(function(tone) { tone.stop(); });
    quad3Page.tones = [];
    quad3Page.chainEnd = -1;
  },

  // The last screen stays; the program no longer takes keys.
  quad3_page_finish: function() {
    document.body.dataset.finished = '';
  },

  quad3_wait_for_key__deps: ['$quad3Page'],
  quad3_wait_for_key: function(milliseconds) {
    return Asyncify.handleSleep(function(wakeUp) {
      var timer = milliseconds >= 0 ? setTimeout(done, milliseconds) : null;
      function done() {
        clearTimeout(timer);
        quad3Page.resume = null;
        wakeUp();
      }
      quad3Page.resume = done;
    });
  },
});
