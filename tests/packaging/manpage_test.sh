#!/usr/bin/env bash
# A manual page covers what it documents, as man renders it:
#   manpage_test.sh TOOL PAGE      every command and option that the tool's
#                                  help shows, and every choice of a
#                                  command's arguments;
#   manpage_test.sh HEADER.h PAGE  every export, type and constant that the
#                                  C header declares.
set -euo pipefail
source="$1"; page="$2"

text=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -E ascii -l "$page" 2>/dev/null | col -b)
[ -n "$text" ] || { echo "$page renders empty"; exit 1; }

missing=0
check() {  # WORD WHERE
  grep -qE -- "(^|[^A-Za-z_-])$1([^A-Za-z0-9_-]|\$)" <<<"$text" || { echo "$page lacks $1 (from $2)"; missing=1; }
}

if [[ "$source" == *.h ]]; then
  # Exports, typedef names and enum constants: the header's own prefix,
  # taken from the include guard (ORUCHIP_H: oruchip_ and ORUCHIP_).
  prefix=$(grep -m1 -oE '^#ifndef [A-Z]+_H' "$source" | sed -E 's/^#ifndef ([A-Z]+)_H/\1/')
  [ -n "$prefix" ] || { echo "no include guard in $source"; exit 1; }
  lower=${prefix,,}
  names=$(sed -E 's@/\*.*\*/@@; s@^ *(/\*|\*).*@@' "$source" \
    | grep -oE "\<(${lower}_[a-z_]+|${prefix}_[A-Z_]+)\>" \
    | grep -vxE "${prefix}_(H|API|BUILDING)" | sort -u)
  [ -n "$names" ] || { echo "no names found in $source"; exit 1; }
  for name in $names; do check "$name" "$(basename "$source")"; done
  exit $missing
fi

tool="$source"
# Option names from the option lines ("  -p,--part TEXT ..."), choices from
# "{a,b,c}" of positionals.
words_of() {
  grep -E '^ +-' <<<"$1" | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | tr -d ' ,' || true
  grep -oE '\{[a-z,]+\}' <<<"$1" | tr -d '{}' | tr ',' '\n' || true
}

help=$("$tool" --help)
commands=$(sed -n '/^Subcommands:/,/^$/p' <<<"$help" | grep -oE '^  [a-z][a-z-]*' | tr -d ' ')
[ -n "$commands" ] || { echo "no commands found in 'orutool --help'"; exit 1; }

for word in $(words_of "$help"); do check "$word" "orutool --help"; done
for command in $commands; do
  check "$command" "orutool --help"
  [ "$command" = help ] && continue  # help takes a command, not options
  for word in $(words_of "$("$tool" "$command" --help)"); do check "$word" "orutool $command --help"; done
done
exit $missing
