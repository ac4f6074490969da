#!/bin/sh
# veltra-cli pdn: standard input as the file.
CLI="$1"
fail() { echo "FAIL: $*"; exit 1; }

games='[Event "a"]
1. c3-d4 f6-g5 *
[Event "b"]
1. c3-d4 x9-y9 *
'
out=$(printf '%s' "$games" | "$CLI" pdn check -) || fail "pdn check - exit $?"
printf '%s\n' "$out" | grep -q "^2 games, 1 read without error$" || fail "pdn check -: $out"
out=$(printf '%s' "$games" | "$CLI" pdn check /dev/stdin) || fail "pdn check /dev/stdin exit $?"
printf '%s\n' "$out" | grep -q "^2 games, 1 read without error$" || fail "pdn check /dev/stdin: $out"
exit 0
