/* The floor under every start-up figure: a minimal program that writes the
 * bytes of a file given as its argument to standard output in one write()
 * and then blocks reading one key, with nothing to load beyond the C library. */

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char bytes[1 << 16];
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  const ssize_t size = read(fd, bytes, sizeof bytes);
  close(fd);
  if (size > 0 && write(STDOUT_FILENO, bytes, (size_t)size) != size) return 1;
  char key;
  return read(STDIN_FILENO, &key, 1) < 0;
}
