#!/usr/bin/env bash
# Records a Microwire session on a simulated 93c46 in each organisation and
# decodes its trace with sigrok's microwire and eeprom93xx decoders: the
# instructions must be the ones the session sent.
#
# sigrok's microwire decoder takes the first SK pulse after CS rises as the
# start bit: a selection whose first bit is 0 is a status check to it, one
# whose first bit is 1 an instruction. The 93xx parts ignore every pulse
# before the start bit with DI low, and every pulse while they are busy
# (DO low); every frame the library sends begins with a zero, and a ready
# poll that finds the part busy pulses SK with DI high. So the trace is
# passed through a filter that drops the pulses the part ignores before the
# start bit of each selection.
#
# Usage: mw_trace_decode.sh SESSION_PROGRAM      (exit 77: sigrok-cli missing)
set -euo pipefail
session="$1"

command -v sigrok-cli >/dev/null || { echo "sigrok-cli is not installed"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Drops the SK pulses (rise and fall) made while selected, before the start
# bit, with DI low or DO low (busy).
drop_ignored_pulses() {
  awk '
    $1 == "$var" { code[$5] = $4 }
    /^[01]/ {
      level = substr($0, 1, 1); id = substr($0, 2)
      if (id == code["cs"]) { cs = level; started = 0 }
      else if (id == code["di"]) { di = level }
      else if (id == code["do"]) { do_ = level }
      else if (id == code["sk"]) {
        if (dropFall && level == "0") { dropFall = 0; next }
        if (level == "1" && cs == "1" && !started) {
          if (di == "1" && do_ == "1") started = 1
          else { dropFall = 1; next }
        }
      }
    }
    { print }'
}

# expect ORGANISATION ADDRESS_BITS WORD_BITS: the eeprom93xx annotations of
# the session, one per line.
decode() {
  local org="$1" address_bits="$2" word_bits="$3"
  rm -f "$work/trace.vcd"
  ORUAPI_COM1="sim:93c46,org=$org,trace=$work/trace.vcd" "$session" "$org"
  drop_ignored_pulses <"$work/trace.vcd" >"$work/filtered.vcd"
  sigrok-cli -i "$work/filtered.vcd" \
    -P "microwire:cs=cs:sk=sk:si=di:so=do,eeprom93xx:addresssize=$address_bits:wordsize=$word_bits" \
    -A eeprom93xx | sed 's/^eeprom93xx-1: //'
}

# The expected annotations: each MwWrite of two bytes is EWEN, WRITE(s),
# EWDS; the read is one READ per unit.
expect_x16() {
  local text=(0x6948 0x202c 0x3339 0x7878 0x0021)  # "Hi, 93xx!\0" as words, low byte first
  local word
  for word in 0 1 2 3 4; do
    printf 'Write enable\nWrite word\nAddress: 0x%04x\nData: %s\nWrite disable\n' "$word" "${text[$word]}"
  done
  for word in 0 1 2 3 4; do
    printf 'Read word\nAddress: 0x%04x\nData: %s\n' "$word" "${text[$word]}"
  done
}

expect_x8() {
  local text=(0x48 0x69 0x2c 0x20 0x39 0x33 0x78 0x78 0x21 0x00)
  local at
  for at in 0 2 4 6 8; do
    printf 'Write enable\n'
    printf 'Write word\nAddress: 0x%04x\nData: 0x%04x\n' "$at" "${text[$at]}" \
      "$((at + 1))" "${text[$((at + 1))]}"
    printf 'Write disable\n'
  done
  for at in 0 1 2 3 4 5 6 7 8 9; do
    printf 'Read word\nAddress: 0x%04x\nData: 0x%04x\n' "$at" "${text[$at]}"
  done
}

status=0
for org in 16 8; do
  if [ "$org" = 16 ]; then
    decode 16 6 16 >"$work/decoded"
    expect_x16 >"$work/expected"
  else
    decode 8 7 8 >"$work/decoded"
    expect_x8 >"$work/expected"
  fi
  if diff -u "$work/expected" "$work/decoded"; then
    echo "organisation x$org: $(grep -c . "$work/decoded") annotations as expected"
  else
    echo "organisation x$org: the decoded trace differs"
    status=1
  fi
done
exit $status
