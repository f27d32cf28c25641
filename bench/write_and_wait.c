/* The floor under the terminal figures: a minimal program that writes the
 * bytes of a file given as its argument to standard output in one write(),
 * with nothing to load beyond the C library. It then echoes every key it
 * reads straight back, one read() and one write() a key, which is the
 * pseudo-terminal's own round trip; 'q' ends it. */

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char bytes[1 << 16];
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  const ssize_t size = read(fd, bytes, sizeof bytes);
  close(fd);
  if (size > 0 && write(STDOUT_FILENO, bytes, (size_t)size) != size) return 1;

  struct termios saved;
  const int terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    struct termios raw = saved;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  char key;
  while (read(STDIN_FILENO, &key, 1) == 1 && key != 'q') {
    if (write(STDOUT_FILENO, &key, 1) != 1) break;
  }
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
