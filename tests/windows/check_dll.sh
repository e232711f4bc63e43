#!/usr/bin/env bash
# Static checks of a DLL of the project (oruapi.dll, oruchip.dll), for both
# architectures:
#  - its export table holds exactly the exports that its header declares,
#    COUNT of them;
#  - it imports system DLLs only (the C++ runtime is linked in), and the
#    project's DLLs that --import names;
#  - with --stdcall (x86): each export pops its own arguments, `ret $N` with
#    N = 4 x the header's argument count (a plain `ret` for none).
# Usage: check_dll.sh OBJDUMP DLL HEADER COUNT [--stdcall] [--import NAME.dll]...
set -euo pipefail
objdump=$1 dll=$2 header=$3 count=$4
shift 4
stdcall="" allowed="kernel32.dll user32.dll msvcrt.dll"
while (($#)); do
  case $1 in
    --stdcall) stdcall=--stdcall ;;
    --import) allowed="$allowed $(tr '[:upper:]' '[:lower:]' <<<"$2")"; shift ;;
    *) echo "check_dll.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
fail() { echo "FAILED: $*" >&2; exit 1; }

# name argument-count, from every <X>_API declaration of the header.
declared=$(tr '\n' ' ' <"$header" | grep -oE '[A-Z]+_API [a-z0-9_]+ [A-Z]+_CALL [A-Za-z0-9_]+\([^)]*\)' |
  sed -E 's/.*_CALL ([A-Za-z0-9_]+)\((.*)\)/\1 \2/' |
  awk '{ name = $1; $1 = ""; args = $0; gsub(/ /, "", args);
         n = (args == "void" || args == "") ? 0 : gsub(/,/, ",", args) + 1; print name, n }' | sort)
[ "$(wc -l <<<"$declared")" -eq "$count" ] || fail "the header declares $(wc -l <<<"$declared") exports, not $count"

private=$("$objdump" -p "$dll")
exported=$(awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && NF == 0 { exit }
  on { print $NF }' <<<"$private" | sort)
diff <(cut -d' ' -f1 <<<"$declared") <(echo "$exported") >&2 ||
  fail "the export table is not exactly the header's exports"

imports=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$private" | sort -u)
for dll_name in $imports; do
  grep -qxF "$dll_name" <<<"${allowed// /$'\n'}" || fail "imports $dll_name (only ${allowed// /, } are allowed)"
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
echo "$(basename "$dll") exports: exactly the header's $count; imports: $(echo $imports)${stdcall:+; every export __stdcall}"
