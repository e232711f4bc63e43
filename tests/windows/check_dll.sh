#!/usr/bin/env bash
# Static checks of oruapi.dll, for both architectures:
#  - its export table holds exactly the exports that oruapi.h declares;
#  - it imports system DLLs only (the C++ runtime is linked in);
#  - with --stdcall (x86): each export pops its own arguments, `ret $N` with
#    N = 4 x the header's argument count (a plain `ret` for none).
# Usage: check_dll.sh OBJDUMP DLL HEADER [--stdcall]
set -euo pipefail
objdump=$1 dll=$2 header=$3 stdcall=${4:-}
fail() { echo "FAILED: $*" >&2; exit 1; }

# name argument-count, from every ORUAPI_API declaration of the header.
declared=$(tr '\n' ' ' <"$header" | grep -oE 'ORUAPI_API [a-z0-9_]+ ORUAPI_CALL [A-Za-z0-9]+\([^)]*\)' |
  sed -E 's/.*ORUAPI_CALL ([A-Za-z0-9]+)\((.*)\)/\1 \2/' |
  awk '{ name = $1; $1 = ""; args = $0; gsub(/ /, "", args);
         n = (args == "void" || args == "") ? 0 : gsub(/,/, ",", args) + 1; print name, n }' | sort)
[ "$(wc -l <<<"$declared")" -eq 23 ] || fail "the header declares $(wc -l <<<"$declared") exports, not 23"

private=$("$objdump" -p "$dll")
exported=$(awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && NF == 0 { exit }
  on { print $NF }' <<<"$private" | sort)
diff <(cut -d' ' -f1 <<<"$declared") <(echo "$exported") >&2 ||
  fail "the export table is not exactly the header's exports"

imports=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$private" | sort -u)
for dll_name in $imports; do
  case $dll_name in
    kernel32.dll | user32.dll | msvcrt.dll) ;;
    *) fail "imports $dll_name (only kernel32, user32 and msvcrt are allowed)" ;;
  esac
done

if [ "$stdcall" = --stdcall ]; then
  listing=$("$objdump" -d --no-show-raw-insn "$dll")
  while read -r name args; do
    bytes=$((args * 4))
    # The instructions of the function <name@bytes>, up to the next symbol.
    body=$(awk -v f="${name}@${bytes}>:" '$2 == "<" f || $2 == "<_" f { on = 1; next }
      on && /^[0-9a-f]+ <.*>:$/ { exit } on' <<<"$listing")
    [ -n "$body" ] || fail "$name: no function ${name}@${bytes} (wrong convention or argument count)"
    rets=$(grep -oE '\sret\s*(\$0x[0-9a-f]+)?' <<<"$body" | sed -E 's/\s+/ /g; s/^ //' | sort -u)
    if ((bytes == 0)); then want="ret"; else want="ret \$0x$(printf %x "$bytes")"; fi
    [ "$rets" = "$want" ] || fail "$name: returns with '${rets//$'\n'/, }', expected '$want'"
  done <<<"$declared"
fi
echo "exports: exactly the header's 23; imports: $(echo $imports)${stdcall:+; every export __stdcall}"
