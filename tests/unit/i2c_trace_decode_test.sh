#!/usr/bin/env bash
# The example client writes a text byte by byte to a simulated 24c02 and
# reads it back; the VCD trace of that session, decoded by sigrok-cli's I2C
# decoder, must show exactly the expected transactions.
#   i2c_trace_decode_test.sh EXAMPLE_CLIENT
set -euo pipefail
client="$1"
command -v sigrok-cli >/dev/null || { echo "sigrok-cli is not installed"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
text="Hi, 24c02!"

ORUAPI_COM1="sim:24c02,trace=$scratch/session.vcd" "$client" "$text"

# The decoder's address/data row, with addresses as the 8-bit device address.
sigrok-cli -i "$scratch/session.vcd" -I vcd -P i2c:scl=scl:sda=sda:address_format=unshifted \
  -A i2c=addr-data >"$scratch/decoded.txt"

{
  # One write frame per byte: device, memory address, the byte.
  for ((i = 0; i < ${#text}; i++)); do
    printf 'Start\nWrite\nAddress write: A0\nACK\nData write: %02X\nACK\n' "$i"
    printf 'Data write: %02X\nACK\nStop\n' "'${text:i:1}"
  done
  # The read: the address frame, then a new start and the bytes, each
  # acknowledged by the master but the last.
  printf 'Start\nWrite\nAddress write: A0\nACK\nData write: 00\nACK\nStop\n'
  printf 'Start\nRead\nAddress read: A1\nACK\n'
  for ((i = 0; i < ${#text}; i++)); do
    printf 'Data read: %02X\n' "'${text:i:1}"
    if ((i + 1 < ${#text})); then echo ACK; else echo NACK; fi
  done
  echo Stop
} | sed 's/^/i2c-1: /' >"$scratch/expected.txt"

diff -u "$scratch/expected.txt" "$scratch/decoded.txt"
echo "decoded $(grep -c Start "$scratch/decoded.txt") transactions as expected"
