#!/bin/sh
# veltra-cli pdn from-text and db export --rtf: exit codes, the files made,
# refusal of what is not text.
. "$(dirname "$0")/lib.sh"
cd "$TMP" || exit 1

printf 'Ivanov - Petrov 1-0\n1.c3-d4 f6-g5\nSidorov - Kozlov 0-1\n1.a3-b4\n' > games.txt
expect 0 pdn from-text games.txt
[ "$out" = "2 games written to games.txt.pdn" ] || fail "from-text: $out"
grep -q '^\[White "Sidorov"\]$' games.txt.pdn || fail "PDN: $(cat games.txt.pdn)"
expect 0 db import club games.txt.pdn
expect 2 pdn from-text "$CLI"
err_says "is not a text file"
[ ! -e "$(basename "$CLI").pdn" ] || fail "a PDN file was made from a program"
expect 2 pdn from-text nosuch.txt
expect 2 pdn from-text "$TMP"

expect 0 db export club out.doc --rtf --games 2
[ "$out" = "1 games written to out.rtf" ] || fail "export: $out"
head -c 10 out.rtf | grep -q '^{\\rtf\\ansi' || fail "not RTF"
grep -q 'Sidorov' out.rtf || fail "game 2 missing"
if grep -q 'Ivanov' out.rtf; then fail "game 1 written"; fi
expect 2 db export club out.rtf --rtf --games 5
expect 2 db export nosuch out.rtf --rtf
expect 2 db export club "$TMP/no/such/x.rtf" --rtf
exit 0
