/* The yardstick for the terminal figures: the introduction screen drawn the
 * way a typical curses program would, then a blocking getch(). Digits typed
 * at the question are echoed after it and backspace takes them away again, so
 * the key-to-echo latency can be compared too; any other key ends it. */

#include <curses.h>
#include <locale.h>

struct line {
  int row;
  int column;
  const char* text;
};

static const struct line introduction[] = {
    {4, 12, "THREE ELEMENT CUBICAL QUAD - WIRE AND SPREADER CALCULATOR"},
    {7, 6, " THIS PROGRAM WILL FIGURE THE WIRE SIZES FOR A 3 ELEMENT QUAD AND"},
    {8, 6, " WILL ALSO GIVE YOU THE DISTANCE FROM THE CENTER OF THE BOOM TO DRILL"},
    {9, 6, " YOUR HOLES FOR MOUNTING THE WIRE ON THE SPIDER. IT ALSO GIVES YOU"},
    {10, 6, " THE LENGTH OF THE 4 QUARTER WAVE LENGTHS OF WIRE IN CASE YOU WOULD"},
    {11, 6, " LIKE TO FIGURE THE SPREADER DRILL POINTS YOURSELF."},
    {13, 30, " FORMULAS USED ARE:"},
    {15, 24, " WAVELENGTH = 1005/FREQ IN MHZ."},
    {16, 24, " A = WAVELENGTH/4"},
    {17, 24, " A = SQUARE ROOT OF C*C/2"},
    {18, 24, " REFLECTOR = WAVELENGTH * 105/100"},
    {19, 24, " DIRECTOR = WAVELENGTH * .95"},
    {23, 20, "WOULD YOU LIKE TO USE THE PROGRAM  Y or N"},
};

/* Rows and columns count from 1, as on the program's own screen. */
static void put(int row, int column, const char* text) {
  mvaddstr(row - 1, column - 1, text);
}

static void frame(int left, int right, int top, int bottom) {
  put(top, left, "\u2554");
  put(top, right, "\u2557");
  put(bottom, left, "\u255a");
  put(bottom, right, "\u255d");
  for (int row = top + 1; row < bottom; ++row) {
    put(row, left, "\u2551");
    put(row, right, "\u2551");
  }
  for (int column = left + 1; column < right; ++column) {
    put(top, column, "\u2550");
    put(bottom, column, "\u2550");
  }
}

static int is_digit(int key) {
  return key >= '0' && key <= '9';
}
static int is_backspace(int key) {
  return key == 127 || key == '\b';
}

static void echo_digits(void) {
  enum { kEchoRow = 23, kEchoColumn = 62, kMostDigits = 6 };
  int typed = 0;
  for (;;) {
    const int key = getch();
    if (!is_digit(key) && !is_backspace(key)) return;
    if (is_digit(key) && typed < kMostDigits) {
      const char digit[] = {(char)key, '\0'};
      put(kEchoRow, kEchoColumn + typed, digit);
      ++typed;
    } else if (is_backspace(key) && typed > 0) {
      --typed;
      put(kEchoRow, kEchoColumn + typed, " ");
    }
    refresh();
  }
}

int main(void) {
  setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  curs_set(0);
  frame(2, 78, 2, 22);
  frame(10, 70, 3, 5);
  for (unsigned i = 0; i < sizeof introduction / sizeof introduction[0]; ++i) {
    put(introduction[i].row, introduction[i].column, introduction[i].text);
  }
  refresh();
  echo_digits();
  endwin();
  return 0;
}
