/* The floor under the Windows figures: a minimal console program that shows
 * a screen given as a UTF-8 text file (25 rows of 80 cells, as the fixtures
 * hold them) with one WriteConsoleOutputW, importing nothing beyond the
 * kernel and the C runtime. It then waits for key presses; 'q' ends it. */

#include <stdio.h>
#include <string.h>
#include <windows.h>

enum { kRows = 25, kColumns = 80 };

int main(int argc, char** argv) {
  static char bytes[1 << 16];
  static WCHAR text[1 << 16];
  static CHAR_INFO cells[kRows * kColumns];
  if (argc != 2) return 2;
  FILE* file = fopen(argv[1], "rb");
  if (file == NULL) return 1;
  const size_t size = fread(bytes, 1, sizeof bytes, file);
  fclose(file);
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes, (int)size, text, sizeof text / 2);

  for (int i = 0; i < kRows * kColumns; ++i) {
    cells[i].Char.UnicodeChar = L' ';
    cells[i].Attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  }
  for (int i = 0, row = 0, column = 0; i < length && row < kRows; ++i) {
    if (text[i] == L'\n') {
      ++row;
      column = 0;
    } else if (column < kColumns) {
      cells[row * kColumns + column++].Char.UnicodeChar = text[i];
    }
  }
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  SMALL_RECT region = {0, 0, kColumns - 1, kRows - 1};
  const COORD size_ = {kColumns, kRows};
  const COORD origin = {0, 0};
  if (!WriteConsoleOutputW(out, cells, size_, origin, &region)) return 1;

  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  INPUT_RECORD record;
  DWORD count = 0;
  while (ReadConsoleInputW(in, &record, 1, &count) && count == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        record.Event.KeyEvent.uChar.UnicodeChar == L'q') {
      break;
    }
  }
  return 0;
}
