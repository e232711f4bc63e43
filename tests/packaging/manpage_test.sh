#!/usr/bin/env bash
# Every command and option that orutool's help shows, and every choice of a
# command's arguments, appears in its manual page as man renders it.
set -euo pipefail
tool="$1"; page="$2"

text=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -E ascii -l "$page" 2>/dev/null | col -b)
[ -n "$text" ] || { echo "$page renders empty"; exit 1; }

# Option names from the option lines ("  -p,--part TEXT ..."), choices from
# "{a,b,c}" of positionals.
words_of() {
  grep -E '^ +-' <<<"$1" | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | tr -d ' ,' || true
  grep -oE '\{[a-z,]+\}' <<<"$1" | tr -d '{}' | tr ',' '\n' || true
}

help=$("$tool" --help)
commands=$(sed -n '/^Subcommands:/,/^$/p' <<<"$help" | grep -oE '^  [a-z][a-z-]*' | tr -d ' ')
[ -n "$commands" ] || { echo "no commands found in 'orutool --help'"; exit 1; }

missing=0
check() {  # WORD WHERE
  grep -qE -- "(^|[^A-Za-z-])$1([^A-Za-z-]|\$)" <<<"$text" || { echo "$page lacks $1 (from $2)"; missing=1; }
}
for word in $(words_of "$help"); do check "$word" "orutool --help"; done
for command in $commands; do
  check "$command" "orutool --help"
  [ "$command" = help ] && continue  # help takes a command, not options
  for word in $(words_of "$("$tool" "$command" --help)"); do check "$word" "orutool $command --help"; done
done
exit $missing
