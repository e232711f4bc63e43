/*
 * oruapi: driver for a serial-EEPROM programmer on an RS-232 port.
 *
 * The programmer is driven in two ways at once: the port's modem-control
 * lines carry the target's bus bit by bit (DTR clock, RTS data out, CTS data
 * in, DSR the programmer's status), and single command bytes at 19200 baud,
 * 8N1, are the programmer's commands.
 *
 * Conventions shared by every export:
 *  - One programmer on one port at a time: the library keeps one global
 *    record of options and one link; callers hold no handle.
 *  - Arguments and results are 32-bit integers and caller-owned byte
 *    buffers. The library reads or fills a buffer during the call only and
 *    keeps no pointer to it.
 *  - A flag argument is on when nonzero (the whole 32-bit value is tested).
 *  - A port-number argument below 1 is refused: the export returns 0 at once
 *    and stores, opens and sends nothing.
 *  - Results: 1 for success and 0 for failure (probe, power, protect
 *    register); block transfers return the number of bytes moved, 0 when
 *    refused; single-value reads return the value or -1. Failures are
 *    reported by results only: nothing is logged or shown, no file is
 *    touched.
 *  - One export at a time. The library has no threads or locks of its own
 *    and blocks the caller until done. While it waits for the programmer it
 *    lets the host's pending GLib events run (Qt and GTK windows stay
 *    responsive); an export called meanwhile, from such a handler or from
 *    another thread, is refused at once with its failure result and sends
 *    nothing.
 *  - No exception ever leaves an export.
 *
 * Ports: port n is the device named by the environment variable
 * ORUAPI_COM<n> (a path such as /dev/ttyUSB0, or "sim:<part>[,key=value...]"
 * for the simulated programmer), else /dev/ttyS<n-1>. The port is opened for
 * exclusive use.
 */
#ifndef ORUAPI_H
#define ORUAPI_H

#include <stdint.h>

#if defined(ORUAPI_BUILDING)
#define ORUAPI_API __attribute__((visibility("default")))
#else
#define ORUAPI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Asks the programmer on the port already open whether it still answers:
 * purges the port, sends the probe byte 0x78 and reads one byte after
 * 3 x 10 ms of waiting (the host's events run in between).
 *
 * port: stored as the port number of the next power-on; below 1 the call
 *       returns 0 at once and stores nothing.
 * Returns 1 when the first byte received is the echo 0x78, else 0.
 * Opens and closes nothing: with a link open it probes that link's port
 * whatever port is passed; with none it sends nothing and returns 0 after
 * the 30 ms wait.
 */
ORUAPI_API int32_t OruCheck(int32_t port);

#ifdef __cplusplus
}
#endif

#endif /* ORUAPI_H */
