// Stands in for gainscout-folder in a run of tests/folder/run_case.sh and records what the real
// program did: its arguments, its standard output and standard error (where they are files), its
// status, any report file it wrote, and a listing of the case's files with the decoded audio's
// MD5 once it has ended. Built by scripts/compare-folder-runs.sh with the real program's path in
// REAL_PROGRAM, the lister's in LIST_FILES and ffmpeg's and ffprobe's in FFMPEG and FFPROBE; the
// records go under $GAINSCOUT_CASE_RECORD, one
// folder a run ("run-001", ...). Without that variable it only runs the program.
//
// The program sees what it would see without this wrapper: the same descriptors (none of the
// wrapper's own is inherited, a closed 0, 1 or 2 stays closed), the same signal dispositions, the
// same environment and working directory. It runs as a child, so that its status can be read:
// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1 and SIGUSR2 sent to the wrapper are passed on to it,
// except where the wrapper leads the process group that the program is in (started under setsid),
// since a signal to that group reaches the program itself; SIGKILL to the wrapper kills it too
// (PR_SET_PDEATHSIG). The wrapper ends as the program ended: with its exit code, or by the same
// signal.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifndef REAL_PROGRAM
#error "REAL_PROGRAM must be defined"
#endif
#if !defined(LIST_FILES) || !defined(FFMPEG) || !defined(FFPROBE)
#error "LIST_FILES, FFMPEG and FFPROBE must be defined"
#endif

static volatile pid_t child = 0;
static int forward_signals = 1;

static void pass_on(int sig) {
  if (child > 0 && forward_signals) kill(child, sig);
}

static int write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    data += n;
    size -= (size_t)n;
  }
  return 0;
}

// Writes a file of the run's folder; every descriptor of the wrapper's own is close-on-exec.
static void write_record(int dir, const char* name, const char* data, size_t size) {
  int fd = openat(dir, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  write_all(fd, data, size);
  close(fd);
}

static void write_text(int dir, const char* name, const char* text) {
  write_record(dir, name, text, strlen(text));
}

// What a standard descriptor was when the run began: a regular file with the offset from which
// the run's writes land, or something else (said in `what`).
struct stream {
  int open;
  int regular;
  off_t start;
  dev_t dev;
  ino_t ino;
  char what[512];
};

static void look_at(int fd, struct stream* s) {
  struct stat st;
  memset(s, 0, sizeof *s);
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fstat(fd, &st) != 0) {
    snprintf(s->what, sizeof s->what, "closed");
    return;
  }
  s->open = 1;
  s->dev = st.st_dev;
  s->ino = st.st_ino;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, s->what, sizeof s->what - 1);
  s->what[n > 0 ? n : 0] = '\0';
  if (S_ISREG(st.st_mode)) {
    s->regular = 1;
    off_t at = lseek(fd, 0, SEEK_CUR);
    s->start = (flags & O_APPEND) || at < 0 ? st.st_size : at;
  }
}

// Copies what was written to a regular file from where the run began into the run's folder.
static void copy_stream(int dir, int fd, const struct stream* s, const char* name) {
  char note[600];
  if (!s->regular) {
    snprintf(note, sizeof note, "%s\n", s->open ? s->what : "closed");
    char kind[64];
    snprintf(kind, sizeof kind, "%s.not-a-file", name);
    write_text(dir, kind, note);
    return;
  }
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  int in = open(link, O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  int out = openat(dir, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out >= 0) {
    char buffer[65536];
    off_t at = s->start;
    for (;;) {
      ssize_t n = pread(in, buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      write_all(out, buffer, (size_t)n);
      at += n;
    }
    close(out);
  }
  close(in);
}

// A new folder for this run under the case's record: the first free "run-NNN", taken atomically
// since two runs may start at once.
static int make_run_dir(const char* record, char* path, size_t size) {
  for (int n = 1; n < 100000; ++n) {
    snprintf(path, size, "%s/run-%03d", record, n);
    if (mkdir(path, 0777) == 0) {
      chmod(path, 0777);
      return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

int main(int argc, char** argv) {
  const char* record = getenv("GAINSCOUT_CASE_RECORD");
  argv[0] = (char*)REAL_PROGRAM;
  if (record == NULL || *record == '\0') {
    execv(REAL_PROGRAM, argv);
    return 127;
  }

  // Look at the standard descriptors before anything of the wrapper's own can take a free one.
  struct stream out, err;
  look_at(1, &out);
  look_at(2, &err);
  // The kernel stamps files with its coarse clock: a file written during the run has an mtime
  // at or after this.
  struct timespec start;
  clock_gettime(CLOCK_REALTIME_COARSE, &start);

  char run_path[4096];
  int dir = make_run_dir(record, run_path, sizeof run_path);
  if (dir >= 0) {
    // The arguments, each ended by a NUL; the working directory; the descriptors.
    size_t total = 0;
    for (int i = 1; i < argc; ++i) total += strlen(argv[i]) + 1;
    char* words = malloc(total + 1);
    size_t at = 0;
    for (int i = 1; i < argc; ++i) {
      size_t n = strlen(argv[i]) + 1;
      memcpy(words + at, argv[i], n);
      at += n;
    }
    write_record(dir, "args", words, at);
    free(words);
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != NULL) write_text(dir, "cwd", cwd);
    char line[128];
    snprintf(line, sizeof line, "%lld.%09ld\n", (long long)start.tv_sec, start.tv_nsec);
    write_text(dir, "start", line);
    snprintf(line, sizeof line, "%d\n", (int)getuid());
    write_text(dir, "uid", line);
  }

  // Block the signals that are passed on until the child's pid is known.
  const int passed[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};
  sigset_t block, old;
  sigemptyset(&block);
  for (size_t i = 0; i < sizeof passed / sizeof passed[0]; ++i) sigaddset(&block, passed[i]);
  sigprocmask(SIG_BLOCK, &block, &old);

  const pid_t wrapper = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    perror("gainscout-folder (recording wrapper): fork");
    return 125;
  }
  if (pid == 0) {
    // The program: the dispositions the wrapper was given (it has changed none yet), and dead
    // with the wrapper.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != wrapper) _exit(137);
    sigprocmask(SIG_SETMASK, &old, NULL);
    execv(REAL_PROGRAM, argv);
    _exit(127);
  }
  child = pid;
  // A wrapper that leads its own process group (setsid) shares it with the program: what is
  // sent to the group reaches the program by itself.
  forward_signals = getpgrp() != wrapper;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = pass_on;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < sizeof passed / sizeof passed[0]; ++i)
    sigaction(passed[i], &action, NULL);
  sigprocmask(SIG_SETMASK, &old, NULL);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      status = 125 << 8;
      break;
    }
  }

  if (dir >= 0) {
    char line[64];
    if (WIFEXITED(status))
      snprintf(line, sizeof line, "exit %d\n", WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
      snprintf(line, sizeof line, "signal %d\n", WTERMSIG(status));
    else
      snprintf(line, sizeof line, "wait status %d\n", status);
    write_text(dir, "status", line);
    copy_stream(dir, 1, &out, "stdout");
    if (err.regular && out.regular && err.dev == out.dev && err.ino == out.ino)
      write_text(dir, "stderr.same-as-stdout", "\n");
    else
      copy_stream(dir, 2, &err, "stderr");

    // The listing, with its own descriptors: nothing of it may reach the case's files.
    pid_t lister = fork();
    if (lister == 0) {
      int log = openat(dir, "lister.log", O_WRONLY | O_CREAT | O_TRUNC, 0666);
      int null = open("/dev/null", O_RDONLY);
      if (log < 0 || null < 0) _exit(126);
      dup2(null, 0);
      dup2(log, 1);
      dup2(log, 2);
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      // The ffmpeg that the comparison found, not the stand-ins that a case puts first on the
      // PATH (which count their runs, or fail on purpose).
      char* words[] = {(char*)"/usr/bin/python3", (char*)LIST_FILES, run_path, (char*)record,
                       (char*)FFMPEG, (char*)FFPROBE, NULL};
      execv(words[0], words);
      _exit(127);
    }
    if (lister > 0) {
      int listed;
      while (waitpid(lister, &listed, 0) < 0 && errno == EINTR) {
      }
    }
    close(dir);
  }

  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, NULL);
    raise(sig);
    return 128 + sig;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
