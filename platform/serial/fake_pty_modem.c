#define _GNU_SOURCE
#include "platform/serial/fake_pty_modem.h"

#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

typedef int (*ioctl_function)(int, unsigned long, ...);

static int modem_lines;
static char history[4096];

static ioctl_function real_ioctl(void) {
  static ioctl_function next;
  if (!next) next = (ioctl_function)dlsym(RTLD_NEXT, "ioctl");
  return next;
}

// A live subsidiary end of a Unix 98 pseudo-terminal (majors 136 to 143); a
// hung-up one fails the terminal query like a device that has gone away.
static int is_live_pty(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return 0;
  const unsigned int device_major = major(status.st_rdev);
  struct termios attributes;
  return device_major >= 136 && device_major <= 143 && real_ioctl()(fd, TCGETS, &attributes) == 0;
}

// Preloaded into another program, the fake also appends each change with the
// time it was made (the monotonic clock, in nanoseconds) to the file that
// KAL_FAKE_MODEM_LOG names, one "RTS+ 123456789" line per change.
static void log_change(const char* name, char sign) {
  const char* path = getenv("KAL_FAKE_MODEM_LOG");
  if (!path || !*path) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  FILE* file = fopen(path, "a");
  if (!file) return;
  fprintf(file, "%s%c %lld\n", name, sign, (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  fclose(file);
}

static void record(int lines, char sign) {
  static const struct {
    int bit;
    const char* name;
  } names[] = {{TIOCM_DTR, "DTR"}, {TIOCM_RTS, "RTS"}};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    if (lines & names[i].bit) log_change(names[i].name, sign);
    if ((lines & names[i].bit) && strlen(history) + 6 < sizeof history) {
      strcat(history, names[i].name);
      strncat(history, &sign, 1);
      strcat(history, " ");
    }
  }
}

int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);

  const int modem_request = request == TIOCMBIS || request == TIOCMBIC || request == TIOCMGET;
  if (!modem_request || !is_live_pty(fd)) return real_ioctl()(fd, request, argument);
  int* bits = (int*)argument;
  if (request == TIOCMGET) {
    *bits = modem_lines;
  } else if (request == TIOCMBIS) {
    modem_lines |= *bits;
    record(*bits, '+');
  } else {
    modem_lines &= ~*bits;
    record(*bits, '-');
  }
  return 0;
}

const char* kal_fake_modem_history(void) { return history; }

int kal_fake_modem_lines(void) { return modem_lines; }

void kal_fake_modem_reset(void) {
  modem_lines = 0;
  history[0] = '\0';
}
