/* Runs a command and prints its own resource usage on stderr:
 *     RUSAGE user=S sys=S maxrss_kb=K status=N
 * A child forked from a large process (Python, say) starts with the parent's resident pages counted in
 * its peak, so the whole-process benchmarks start their commands through this small program instead. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: rusage_run COMMAND [ARG...]\n", stderr);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    perror("rusage_run: fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    perror("rusage_run: exec");
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) < 0) {
    perror("rusage_run: wait4");
    return 2;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  fprintf(stderr, "RUSAGE user=%.6f sys=%.6f maxrss_kb=%ld status=%d\n",
          (double)usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6,
          (double)usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6, usage.ru_maxrss, code);
  return code;
}
