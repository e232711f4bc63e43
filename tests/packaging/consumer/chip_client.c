/*
 * A client of the installed liboruchip: opens the part named on the command
 * line in the socket of port 1, writes a text to its start (verified), reads
 * it back and prints what it learnt; an unknown part is refused with words.
 *
 *   ORUAPI_COM1=sim:24c02 ./chip_client 24c02 "Hello, 24c02!"
 */
#include <stdio.h>
#include <string.h>

#include <oruchip.h>

/* Counts the progress calls; never asks to stop. */
static int32_t ORUCHIP_CALL CountCalls(void* context, uint32_t done, uint32_t total) {
  (void)done;
  (void)total;
  ++*(int*)context;
  return 0;
}

static int Fail(const char* what, int32_t result) {
  char message[256];
  oruchip_last_message(message, (int32_t)sizeof message);
  printf("%s: result %d: %s\n", what, (int)result, message);
  return 1;
}

int main(int argc, char** argv) {
  const char* part = argc > 1 ? argv[1] : "24c02";
  const char* text = argc > 2 ? argv[2] : "Hello from oruchip";
  const uint32_t length = (uint32_t)strlen(text);
  char message[256];

  oruchip_chip* chip = NULL;
  int32_t result = oruchip_open(1, "no-such-part", 0, 0, &chip);
  if (result != ORUCHIP_USAGE || chip != NULL || oruchip_last_message(message, 4) < 4) {
    printf("an unknown part: result %d, no words\n", (int)result);
    return 1;
  }

  result = oruchip_open(1, part, ORUCHIP_MAY_WRITE, 0, &chip);
  if (result != ORUCHIP_OK) return Fail("open", result);
  int calls = 0;
  result = oruchip_write(chip, 0, (const uint8_t*)text, NULL, length, ORUCHIP_VERIFY, CountCalls,
                         &calls);
  if (result != ORUCHIP_OK) return Fail("write", result);
  uint8_t back[256] = {0};
  result = oruchip_read(chip, 0, back, length < 255 ? length : 255, NULL, NULL);
  if (result != ORUCHIP_OK) return Fail("read", result);
  oruchip_identity(chip, ORUCHIP_IDENTITY_PART, message, (int32_t)sizeof message);
  printf("%s of %u bytes, progress called %s: read \"%s\"\n", message,
         (unsigned)oruchip_size(chip), calls >= 2 ? "at start and end" : "too seldom",
         (const char*)back);
  result = oruchip_close(chip);
  if (result != ORUCHIP_OK) return Fail("close", result);
  return 0;
}
