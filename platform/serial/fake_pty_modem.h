#pragma once

// Test support: linked into a test program, fake_pty_modem.c takes the place of
// the C library's ioctl() for the modem-control requests on pseudo-terminals,
// which the kernel refuses there. It keeps one set of modem lines and records
// every change, so a test can run the real serial port code end to end.
// Built as kal_fake_pty_modem_preload too, for LD_PRELOAD into a program a test
// starts; KAL_FAKE_MODEM_LOG then names a file that gets every change with its
// time on the monotonic clock.

#ifdef __cplusplus
extern "C" {
#endif

// The changes so far, each as "DTR+", "DTR-", "RTS+" or "RTS-" followed by a
// space, in the order they were made.
const char* kal_fake_modem_history(void);
// The current lines as TIOCM_* bits.
int kal_fake_modem_lines(void);
// Drops all lines and forgets the history.
void kal_fake_modem_reset(void);

#ifdef __cplusplus
}
#endif
