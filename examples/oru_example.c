/*
 * A small client of liboruapi: asks whether a programmer answers on a port.
 *
 *   ORUAPI_COM1=sim:none ./oru_example 1
 */
#include <stdio.h>
#include <stdlib.h>

#include <oruapi.h>

int main(int argc, char** argv) {
  const int port = argc > 1 ? atoi(argv[1]) : 1;
  const int answered = OruCheck(port);
  printf("OruCheck(%d) = %d: %s\n", port, answered,
         answered ? "the programmer on the open link answered"
                  : "no link is open on this port, so nothing was probed");
  return 0;
}
