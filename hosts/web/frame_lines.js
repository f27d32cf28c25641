// The frames' double lines, drawn by the page rather than by the font: a
// font's box-drawing glyphs, one a cell, meet at the cells' edges, where any
// edge between device pixels shows as a seam or a gap. Here each straight
// run of line across many cells is one shape, in a vector drawing keyed to
// the 80 x 25 grid, so it joins at every density, at every zoom and on
// paper. The glyphs stay in the text, unseen, for copying, search and screen
// readers. Used by the page (put before its library) and by the build, for
// the first screen.
/* exported quad3Frames */
var quad3Frames = (function() {
  // Each glyph's strokes in its cell (0 to 1 across and down): [across,
  // from, to] for a vertical one, [down, from, to] for a horizontal one. The
  // two rails of a double line stand `across` or `down` from the cell's middle.
  var across = 0.2;
  var down = 0.1;
  var left = 0.5 - across, right = 0.5 + across, top = 0.5 - down, bottom = 0.5 + down;
  var glyphs = {
    '\u2550': {horizontal: [[top, 0, 1], [bottom, 0, 1]]},
    '\u2551': {vertical: [[left, 0, 1], [right, 0, 1]]},
    '\u2554': {vertical: [[left, top, 1], [right, bottom, 1]],
               horizontal: [[top, left, 1], [bottom, right, 1]]},
    '\u2557': {vertical: [[right, top, 1], [left, bottom, 1]],
               horizontal: [[top, 0, right], [bottom, 0, left]]},
    '\u255a': {vertical: [[left, 0, bottom], [right, 0, top]],
               horizontal: [[bottom, left, 1], [top, right, 1]]},
    '\u255d': {vertical: [[right, 0, bottom], [left, 0, top]],
               horizontal: [[bottom, 0, right], [top, 0, left]]},
  };
  // Stroke widths, in cells: about a twelfth of the font's size either way.
  var verticalWidth = 0.14;
  var horizontalWidth = 0.07;

  function isLine(character) {
    return Object.prototype.hasOwnProperty.call(glyphs, character);
  }

  // The text as runs of line glyphs and of other characters, in order:
  // [isLine, text] each.
  function runs(text) {
    var found = [];
    for (var i = 0; i < text.length;) {
      var line = isLine(text[i]);
      var end = i + 1;
      while (end < text.length && isLine(text[end]) === line) ++end;
      found.push([line, text.slice(i, end)]);
      i = end;
    }
    return found;
  }

  // Stretches along one axis, keyed by where they stand across it, joined
  // where one ends at the cell edge another starts from.
  function add(stretches, at, from, to) {
    var key = String(at);
    (stretches[key] = stretches[key] || []).push([from, to]);
  }

  function joined(stretches) {
    var shapes = [];
    Object.keys(stretches).forEach(function(key) {
      var list = stretches[key].sort(function(a, b) { return a[0] - b[0]; });
      var current = list[0].slice();
      for (var i = 1; i < list.length; ++i) {
        if (list[i][0] <= current[1]) {
          current[1] = Math.max(current[1], list[i][1]);
        } else {
          shapes.push([Number(key), current[0], current[1]]);
          current = list[i].slice();
        }
      }
      shapes.push([Number(key), current[0], current[1]]);
    });
    return shapes;
  }

  function number(value) {
    return String(Math.round(value * 1000) / 1000);
  }

  // A stroke ending inside its cell, at a corner, reaches across the other
  // stroke there, so that the corner is whole.
  function rectangle(x, y, width, height) {
    return 'M' + number(x) + ' ' + number(y) + 'h' + number(width) + 'v' + number(height) + 'h' +
        number(-width) + 'z';
  }

  // The SVG path of every line on the screen, `rows` its 25 rows of text,
  // in cells: the drawing's view box is 80 by 25.
  function path(rows) {
    var vertical = {};
    var horizontal = {};
    rows.forEach(function(text, row) {
      for (var column = 0; column < text.length; ++column) {
        var glyph = glyphs[text[column]];
        if (!glyph) continue;
        (glyph.vertical || []).forEach(function(stroke) {
          add(vertical, column + stroke[0], row + stroke[1], row + stroke[2]);
        });
        (glyph.horizontal || []).forEach(function(stroke) {
          add(horizontal, row + stroke[0], column + stroke[1], column + stroke[2]);
        });
      }
    });
    var inside = function(value) { return value !== Math.floor(value); };
    var parts = joined(vertical).map(function(shape) {
      var from = shape[1] - (inside(shape[1]) ? horizontalWidth / 2 : 0);
      var to = shape[2] + (inside(shape[2]) ? horizontalWidth / 2 : 0);
      return rectangle(shape[0] - verticalWidth / 2, from, verticalWidth, to - from);
    }).concat(joined(horizontal).map(function(shape) {
      var from = shape[1] - (inside(shape[1]) ? verticalWidth / 2 : 0);
      var to = shape[2] + (inside(shape[2]) ? verticalWidth / 2 : 0);
      return rectangle(from, shape[0] - horizontalWidth / 2, to - from, horizontalWidth);
    }));
    return parts.join('');
  }

  return {runs: runs, path: path};
})();
