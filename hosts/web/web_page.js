// The page side of the browser host: it shows the screen the program draws,
// hands key presses to the program, sounds its tones on the audio clock, and
// resumes the program when it waits for a key. Keys come from a keyboard, from
// the text a soft keyboard puts into the hidden input, from a paste and from
// the touch keys; once the program has ended, Enter or a tap runs it again.
// What it knows of the program comes from the program's C++, as quad3Facts
// (made by make_page_facts.mjs).

// What emscripten defines for a library: the way to add one, this one's own
// object and the facts', the runtime's functions it calls and the program's
// export; and the frames' drawing, which comes before the library's code.
/* global mergeInto, LibraryManager, quad3Page, quad3Facts, Asyncify, callMain, HEAPU16, quad3Frames */
/* global lengthBytesUTF8, stackAlloc, stackRestore, stackSave, stringToUTF8, UTF8ToString */
/* global _quad3_key_down */

mergeInto(LibraryManager.library, {
  $quad3Page__deps: ['$quad3Facts'],
  $quad3Page: {
    // The hidden input holds this one character, so that a soft keyboard's
    // Backspace always has something to delete.
    placeholder: ' ',
    // No key the program knows has a longer `key` or `code` ("BracketRight"):
    // a longer text is not a key, and is never copied into the program.
    longestKeyText: 12,
    // At most this many characters of one input become keys: the program
    // queues no more than fifteen keys.
    longestInput: 16,
    // What takeKey answers for a key the PC swallows.
    swallowedKey: 2,
    // Web Audio's square wave is band-limited and scaled so that its ripple
    // peaks at 1, which leaves its RMS at 0.845, where a sound device's plain
    // square wave has the RMS of its peak: the tones' gain makes up for it,
    // so that they sound as loud as a sound device's.
    squareWaveRms: 0.845,

    listening: false,
    finished: false,
    // Set while the program waits for a key: resumes it.
    resume: null,
    audio: null,
    volume: null,
    // Oscillators scheduled and not yet ended.
    tones: [],
    // Where the last tone scheduled ends, in the program's time (ns) and on
    // the audio clock (s): a tone due then follows it without a gap, and no
    // tone starts before it.
    chainEnd: -1,
    chainAudioEnd: 0,
    // The screen's rows, their text and the nodes that show each, once the
    // program has drawn; whether the frames' lines are yet to be drawn again.
    rows: null,
    rowLines: null,
    linesDue: false,
    // The cursor as the program last placed it, and whether the page has yet
    // to show it there.
    cursor: null,
    cursorDue: false,
    // The `key` of the keydown just taken, which an input straight after it
    // must not type again (some soft keyboards type a key they also send).
    keyJustTaken: null,
    // The text of a composition in progress already sent as keys.
    composed: [],

    // The page's elements stay for its life: each is looked up once.
    elements: {},
    element: function(id) {
      return quad3Page.elements[id] || (quad3Page.elements[id] = document.getElementById(id));
    },

    touchDevice: function() {
      return window.matchMedia('(pointer: coarse)').matches;
    },

    // Browsers let a page sound only after a gesture: the first key press.
    startAudio: function() {
      if (!quad3Page.audio) {
        var AudioContextType = window.AudioContext || window.webkitAudioContext;
        if (!AudioContextType) return null;
        quad3Page.audio = new AudioContextType();
        quad3Page.volume = quad3Page.audio.createGain();
        quad3Page.volume.gain.value = quad3Facts.toneLevel / quad3Page.squareWaveRms;
        quad3Page.volume.connect(quad3Page.audio.destination);
      }
      if (quad3Page.audio.state === 'suspended') quad3Page.audio.resume();
      return quad3Page.audio;
    },

    // Each run sounds on an audio context of its own.
    closeAudio: function() {
      if (quad3Page.audio) quad3Page.audio.close();
      quad3Page.audio = null;
      quad3Page.volume = null;
      quad3Page.tones = [];
      quad3Page.chainEnd = -1;
      quad3Page.chainAudioEnd = 0;
    },

    textSelected: function() {
      var selection = window.getSelection();
      return selection !== null && !selection.isCollapsed;
    },

    // The entry field is open while its cursor shows.
    fieldOpen: function() {
      return !quad3Page.finished && quad3Page.cursor !== null && quad3Page.cursor.visible;
    },

    // Asks the program whether a key press is its own; if so the program
    // wakes. Answers 0 when it is not, else 1, or swallowedKey for a key the
    // PC swallows.
    takeKey: function(event) {
      var key = event.key || '';
      var code = event.code || '';
      var longest = quad3Page.longestKeyText;
      if (quad3Page.finished || key.length > longest || code.length > longest) return false;
      var altGraph = event.getModifierState && event.getModifierState('AltGraph') ? 1 : 0;
      var stack = stackSave();
      var onStack = function(text) {
        var size = lengthBytesUTF8(text) + 1;
        var pointer = stackAlloc(size);
        stringToUTF8(text, pointer, size);
        return pointer;
      };
      // Only Ctrl+C asks whether text is selected.
      var selected = event.ctrlKey && quad3Page.textSelected() ? 1 : 0;
      var taken = _quad3_key_down(onStack(key), onStack(code), event.shiftKey ? 1 : 0,
          event.ctrlKey ? 1 : 0, event.altKey ? 1 : 0, event.metaKey ? 1 : 0, altGraph, selected);
      stackRestore(stack);
      if (taken === 0) return 0;
      quad3Page.startAudio();
      if (quad3Page.resume) queueMicrotask(quad3Page.resume);
      return taken;
    },

    // A key by its `key` name or character, as from a key with no modifier.
    sendKey: function(key) {
      quad3Page.takeKey({key: key});
    },

    showCursor: function(place) {
      var cursor = quad3Page.element('cursor');
      if (cursor.hidden !== !place.visible) {
        cursor.hidden = !place.visible;
        quad3Page.askForKeys();
      }
      var grid = quad3Page.element('console');
      // Quoted names: the minifier renames what it sees only as properties.
      var values = {'row': place.row, 'column': place.column, 'start': place.start,
                    'stop': place.stop};
      for (var name in values) {
        var value = String(values[name]);
        if (cursor.dataset[name] === value) continue;
        cursor.dataset[name] = value;
        grid.style.setProperty('--' + name, value);
      }
      window['quad3KeepCursorInView']();
    },

    // While the field is open a soft keyboard shows its number pad, and its
    // Enter key says that Enter goes on.
    askForKeys: function() {
      var input = quad3Page.element('typing');
      var open = quad3Page.fieldOpen();
      input.setAttribute('inputmode', open ? 'decimal' : 'text');
      input.setAttribute('enterkeyhint', open || quad3Page.finished ? 'go' : 'enter');
    },

    // Keys are the program's while the focus is on the screen (or nowhere);
    // once it has left, they are the page's and the browser's.
    focusOnScreen: function() {
      var active = document.activeElement;
      return !active || active === document.body || quad3Page.element('console').contains(active);
    },

    // Alt+Up, a combination the PC gives no key for, moves the focus off the
    // screen; a tap or click on the screen brings it back.
    leavesScreen: function(event) {
      return event.key === 'ArrowUp' && event.altKey && !event.ctrlKey && !event.metaKey &&
          !event.shiftKey;
    },

    leaveScreen: function(event) {
      event.preventDefault();
      quad3Page.element('leave').focus();
    },

    onKeyDown: function(event) {
      quad3Page.keyJustTaken = null;
      if (!quad3Page.focusOnScreen()) return;
      if (quad3Page.finished) {
        if (quad3Page.leavesScreen(event)) {
          quad3Page.leaveScreen(event);
          return;
        }
        var plainEnter = event.key === 'Enter' && !event.ctrlKey && !event.altKey &&
            !event.metaKey && !event.shiftKey;
        if (plainEnter) {
          event.preventDefault();
          quad3Page.runAgain();
        }
        return;
      }
      // A soft keyboard's key or a composition: the text comes as input.
      if (event.isComposing || event.keyCode === 229) return;
      // The program has the first say, so that no key it knows is lost: only
      // a key the PC swallows may leave the screen.
      var taken = quad3Page.takeKey(event);
      if (!taken) return;
      if (taken === quad3Page.swallowedKey && quad3Page.leavesScreen(event)) {
        quad3Page.leaveScreen(event);
        return;
      }
      // Backspace must not go back, Tab not move the focus, F5 not reload,
      // and the key not be typed into the input as well.
      event.preventDefault();
      quad3Page.keyJustTaken = event.key;
    },

    resetInput: function() {
      var input = quad3Page.element('typing');
      var end = quad3Page.placeholder.length;
      input.value = quad3Page.placeholder;
      input.setSelectionRange(end, end);
      quad3Page.composed = [];
    },

    // What the input holds beyond the placeholder becomes keys, one for each
    // character; a deleted placeholder is Backspace. While a composition goes
    // on its text so far is sent, and a change to it is mended with
    // Backspaces, so that each character reaches the program once.
    onInput: function(event) {
      var page = quad3Page;
      var input = page.element('typing');
      var composing = event.isComposing === true;
      var value = input.value;
      var text;
      if (value.startsWith(page.placeholder)) {
        text = Array.from(value.slice(page.placeholder.length, 4 * page.longestInput))
            .slice(0, page.longestInput);
      } else if (value === '') {
        page.composed.forEach(function() { page.sendKey('Backspace'); });
        page.sendKey('Backspace');
        page.resetInput();
        return;
      } else {
        text = Array.from(value.slice(0, 4 * page.longestInput)).slice(0, page.longestInput);
      }
      if (page.finished) {
        page.resetInput();
        return;
      }
      var sent = page.composed;
      var same = 0;
      while (same < sent.length && same < text.length && sent[same] === text[same]) ++same;
      var typedAgain = !composing && sent.length === 0 && text.length === 1 &&
          text[0] === page.keyJustTaken;
      page.keyJustTaken = null;
      if (!typedAgain) {
        for (var i = same; i < sent.length; ++i) page.sendKey('Backspace');
        for (var j = same; j < text.length; ++j) page.sendKey(text[j] === '\n' ? 'Enter' : text[j]);
      }
      if (composing) {
        page.composed = text;
      } else {
        page.resetInput();
      }
    },

    onBeforeInput: function(event) {
      if (event.inputType === 'insertLineBreak') {
        event.preventDefault();
        quad3Page.sendKey('Enter');
      } else if (event.inputType === 'insertFromPaste' || event.inputType === 'insertFromDrop') {
        event.preventDefault();
      }
    },

    // A paste types the leading characters the field takes, as many as it
    // holds, while the field is open: "21.2 MHz" types 21.2. At a question it
    // is no answer, and all of it is thrown away.
    onPaste: function(event) {
      event.preventDefault();
      if (!quad3Page.fieldOpen() || !event.clipboardData) return;
      var text = event.clipboardData.getData('text/plain').slice(0, 64).trim();
      var typed = 0;
      while (typed < text.length && typed < quad3Facts.fieldLength &&
             text.charCodeAt(typed) >= quad3Facts.fieldLowestCode &&
             text.charCodeAt(typed) <= quad3Facts.fieldHighestCode) {
        ++typed;
      }
      Array.from(text.slice(0, typed)).forEach(quad3Page.sendKey);
    },

    // The soft keyboard comes up for a focused input only when a gesture
    // focused it.
    focusInput: function() {
      quad3Page.element('typing').focus({preventScroll: true});
    },

    // Selecting text to copy it is no tap.
    onScreenTap: function() {
      if (quad3Page.textSelected()) return;
      if (quad3Page.finished) quad3Page.runAgain();
      else quad3Page.focusInput();
    },

    runAgain: function() {
      if (!quad3Page.finished) return;
      quad3Page.focusInput();
      callMain([]);
    },

    listen: function() {
      var page = quad3Page;
      var input = page.element('typing');
      window.addEventListener('keydown', page.onKeyDown);
      document.addEventListener('paste', page.onPaste);
      input.addEventListener('input', page.onInput);
      input.addEventListener('compositionend', page.onInput);
      input.addEventListener('beforeinput', page.onBeforeInput);
      input.addEventListener('focus', function() { document.body.classList.add('typing'); });
      input.addEventListener('blur', function() { document.body.classList.remove('typing'); });
      page.element('screen').addEventListener('click', page.onScreenTap);
      page.element('again').addEventListener('click', page.runAgain);
      // The touch keys keep the focus where it is, so the soft keyboard stays.
      document.querySelectorAll('#keys button').forEach(function(button) {
        button.addEventListener('pointerdown', function(event) { event.preventDefault(); });
        button.addEventListener('mousedown', function(event) { event.preventDefault(); });
        button.addEventListener('click', function() {
          if (page.finished && button.dataset.key === 'Enter') page.runAgain();
          else page.sendKey(button.dataset.key);
        });
      });
    },
  },

  // A run starts: keys go to the program again, with fresh audio.
  quad3_page_open__deps: ['$quad3Page'],
  quad3_page_open: function() {
    var page = quad3Page;
    var firstRun = !page.listening;
    if (firstRun) {
      page.listen();
      page.listening = true;
    }
    page.finished = false;
    page.closeAudio();
    delete document.body.dataset['finished'];
    page.element('again').hidden = true;
    page.resetInput();
    page.askForKeys();
    // A touch device waits for the tap that can bring up its keyboard.
    if (!page.touchDevice()) page.focusInput();
    // The keys pressed while the program loaded come first, in their order.
    if (firstRun) {
      window.removeEventListener('keydown', window['quad3KeepEarlyKey']);
      (window['quad3EarlyKeys'] || []).forEach(function(event) {
        if (!event.isComposing && event.keyCode !== 229) page.takeKey(event);
      });
      window['quad3EarlyKeys'] = null;
    }
  },

  // A row's nodes, the line end before it with them, so that a key redraws
  // only the rows it changed and the screen's text copies as it reads: a
  // text node for each run of text, an unseen span for each run of line
  // glyphs, whose lines are drawn under the text on the next frame. A run
  // draws every row first, from the top.
  quad3_page_row__deps: ['$quad3Page'],
  quad3_page_row: function(row, text, length) {
    var page = quad3Page;
    var screen = page.element('screen');
    if (!page.rows) {
      screen.textContent = '';
      page.rows = [];
      page.rowLines = [];
    }
    while (page.rows.length <= row) {
      page.rows.push([]);
      page.rowLines.push('');
    }
    var units = HEAPU16.subarray(text >> 1, (text >> 1) + length);
    var runs = quad3Frames.runs((row > 0 ? '\n' : '') + String.fromCharCode.apply(null, units));
    var nodes = page.rows[row];
    var sameRuns = nodes.length === runs.length && runs.every(function(run, i) {
      return run[0] === (nodes[i].nodeType === Node.ELEMENT_NODE);
    });
    if (sameRuns) {
      runs.forEach(function(run, i) {
        var shown = run[0] ? nodes[i].firstChild : nodes[i];
        if (shown.data !== run[1]) shown.data = run[1];
      });
    } else {
      var after = nodes.length ? nodes[nodes.length - 1].nextSibling : null;
      nodes.forEach(function(node) { screen.removeChild(node); });
      page.rows[row] = runs.map(function(run) {
        var node = document.createTextNode(run[1]);
        if (!run[0]) return screen.insertBefore(node, after);
        var span = document.createElement('span');
        span.className = 'line';
        span.appendChild(node);
        return screen.insertBefore(span, after);
      });
    }
    // Only a change to the lines' glyphs or where they stand draws again.
    var lines = runs.map(function(run) { return run[0] ? run[1] : run[1].length; }).join('|');
    if (lines === page.rowLines[row]) return;
    page.rowLines[row] = lines;
    if (page.linesDue) return;
    page.linesDue = true;
    requestAnimationFrame(function() {
      page.linesDue = false;
      var rows = screen.textContent.split('\n');
      page.element('lines').firstElementChild.setAttribute('d', quad3Frames.path(rows));
    });
  },

  // The cursor moves on the next frame, with the rows drawn before it: a
  // style change costs as much as the row a key changed, and nothing shows
  // it sooner than that frame.
  quad3_page_cursor__deps: ['$quad3Page'],
  quad3_page_cursor: function(row, column, visible, start, stop) {
    var page = quad3Page;
    page.cursor = {row: row, column: column, visible: visible !== 0, start: start, stop: stop};
    if (page.cursorDue) return;
    page.cursorDue = true;
    requestAnimationFrame(function() {
      page.cursorDue = false;
      page.showCursor(page.cursor);
    });
  },

  quad3_page_tone__deps: ['$quad3Page'],
  quad3_page_tone: function(frequency, startNs, lengthNs, nowNs) {
    var page = quad3Page;
    var audio = page.startAudio();
    if (!audio) return;
    // Due when the previous tone ends: exactly there on the audio clock.
    // Otherwise as far ahead of now as the program asked, at once if late,
    // but never before the previous tone has ended: the audio clock moves in
    // steps, and may not yet have reached where the program's clock is.
    var when = startNs === page.chainEnd ?
        page.chainAudioEnd :
        Math.max(page.chainAudioEnd, audio.currentTime + Math.max(0, startNs - nowNs) / 1e9);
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
    var page = quad3Page;
    page.tones.forEach(function(tone) { tone.stop(); });
    page.tones = [];
    page.chainEnd = -1;
    if (page.audio) page.chainAudioEnd = page.audio.currentTime;
  },

  // The last screen stays, and the program no longer takes keys; Enter, a
  // tap or the button runs it again.
  quad3_page_finish__deps: ['$quad3Page'],
  quad3_page_finish: function() {
    quad3Page.finished = true;
    document.body.dataset['finished'] = '';
    quad3Page.element('again').hidden = false;
    quad3Page.askForKeys();
  },

  quad3_page_say__deps: ['$quad3Page'],
  quad3_page_say: function(words) {
    quad3Page.element('spoken').textContent = UTF8ToString(words);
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
