/*
 * A C client of the shared liboruchip, over the shared liboruapi: the
 * header compiles as C, and a simulated 24c02 on port 1 is opened, written,
 * read back and verified through the installed-to-be library. Runs only
 * with ORUAPI_COM1 naming a simulated programmer.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "oruchip.h"

static int Fail(const char* what, int32_t result) {
  char message[512];
  oruchip_last_message(message, (int32_t)sizeof message);
  fprintf(stderr, "%s: result %d: %s\n", what, (int)result, message);
  return 1;
}

static int32_t ORUCHIP_CALL CountCalls(void* context, uint32_t done, uint32_t total) {
  (void)done;
  (void)total;
  ++*(int*)context;
  return 0;
}

int main(void) {
  const char* port = getenv("ORUAPI_COM1");
  if (port == NULL || strncmp(port, "sim:", 4) != 0) {
    fprintf(stderr, "ORUAPI_COM1 must name a simulated programmer (sim:...)\n");
    return 2;
  }
  oruchip_chip* chip = NULL;
  int32_t result = oruchip_open(1, "24c02", 0, 0, &chip);
  if (result != ORUCHIP_OK) return Fail("open", result);
  uint8_t page[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  int calls = 0;
  result = oruchip_write(chip, 8, page, NULL, 8, ORUCHIP_VERIFY, CountCalls, &calls);
  if (result != ORUCHIP_OK) return Fail("write", result);
  uint8_t back[8] = {0};
  result = oruchip_read(chip, 8, back, 8, NULL, NULL);
  if (result != ORUCHIP_OK) return Fail("read", result);
  if (memcmp(back, page, sizeof page) != 0 || calls == 0 || oruchip_done(chip) != 8) {
    fprintf(stderr, "read back other bytes, or no progress\n");
    return 1;
  }
  result = oruchip_close(chip);
  if (result != ORUCHIP_OK) return Fail("close", result);
  return 0;
}
