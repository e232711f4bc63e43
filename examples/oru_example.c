/*
 * A small client of liboruapi: powers an I2C EEPROM on port 1, writes a
 * text to its first bytes one byte at a time, reads it back and prints both.
 *
 *   ORUAPI_COM1=sim:24c02 ./oru_example "Hello, EEPROM"
 */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <oruapi.h>

enum {
  kPort = 1,
  kDevice = 0xA0, /* a 24xx with its address pins low */
  kMaxText = 64,
};

/* A 24xx programs each byte in a write cycle of up to 5 ms, during which it
 * answers nothing: wait twice that after every write. */
static void WaitWriteCycle(void) {
  const struct timespec wait = {0, 10 * 1000 * 1000};
  nanosleep(&wait, NULL);
}

int main(int argc, char** argv) {
  const char* text = argc > 1 ? argv[1] : "Hello from oruapi";
  const int length = (int)strnlen(text, kMaxText);
  uint8_t back[kMaxText + 1] = {0};

  if (!I2cPowerOn(kPort)) {
    printf("I2cPowerOn(%d) = 0: no programmer answered on port %d\n", kPort, kPort);
    return 1;
  }
  int written = 0;
  for (int i = 0; i < length; ++i) {
    written += I2cWriteByte(kDevice, i, (unsigned char)text[i]);
    WaitWriteCycle();
  }
  const int read = I2cRead(kDevice, 0, back, length);
  I2cPowerOff();

  printf("wrote %d of %d bytes: \"%.*s\"\n", written, length, length, text);
  printf("read  %d of %d bytes: \"%s\"\n", read, length, (const char*)back);
  return written == length && read == length && memcmp(back, text, (size_t)length) == 0 ? 0 : 1;
}
