/* Runs a program and prints its peak resident memory in KiB (ru_maxrss) on
 * standard error. The kernel counts the process the program was exec'd from
 * in that peak, so this one is linked statically and kept smaller than any
 * program it measures; a harness spawning directly would have its own memory
 * counted. */
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  pid_t child;
  if (posix_spawn(&child, argv[1], NULL, NULL, argv + 1, environ) != 0) return 127;
  int status;
  struct rusage usage;
  if (waitpid(child, &status, 0) != child || getrusage(RUSAGE_CHILDREN, &usage) != 0) return 1;
  fprintf(stderr, "%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
