/* Runs a program and prints its peak resident memory in KiB on standard
 * error: VmHWM from /proc as the program exits, its memory still mapped.
 * Not the kernel's ru_maxrss, which counts the resident pages without those a
 * CPU has not yet folded into the total (up to 31 of each kind a CPU here):
 * it fell short by 0 to 180 kB depending on the program, more than the
 * figures it was to tell apart. The program is traced only to be stopped at
 * its exit; its signals are passed on as they come. */
#define _GNU_SOURCE
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

/* The VmHWM line of /proc/PID/status in KiB, or -1. */
static long PeakOf(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* status = fopen(path, "r");
  if (status == NULL) return -1;
  char line[256];
  long kib = -1;
  while (fgets(line, sizeof line, status) != NULL) {
    if (strncmp(line, "VmHWM:", 6) == 0) kib = strtol(line + 6, NULL, 10);
  }
  fclose(status);
  return kib;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, NULL, NULL) != 0) {
      perror("peak_memory: cannot be traced");
      _exit(126);
    }
    execv(argv[1], argv + 1);
    perror(argv[1]);
    _exit(127);
  }
  long peak = -1;
  int execed = 0;
  int status;
  /* The stop after the exec, then one for each signal and the exit. */
  while (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    int pass = 0;
    if (!execed && WSTOPSIG(status) == SIGTRAP) {
      execed = 1;
      ptrace(PTRACE_SETOPTIONS, child, NULL, (void*)(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    } else if (status >> 16 == PTRACE_EVENT_EXIT) {
      peak = PeakOf(child);
    } else {
      pass = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, child, NULL, (void*)(long)pass);
  }
  if (peak < 0) return 1;
  fprintf(stderr, "%ld\n", peak);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
