#!/bin/sh
# veltra-cli eval: Frisian and Canadian get the mailbox engine's evaluation.
CLI="$1"
fail() { echo "FAIL: $*"; exit 1; }

out=$("$CLI" eval canadian) || fail "eval canadian"
printf '%s\n' "$out" | grep -q '^score: 0.00 (0)$' || fail "canadian start: $out"
printf '%s\n' "$out" | grep -q '^engine: Veltra 2.11' || fail "canadian engine: $out"
out=$("$CLI" eval frisian --fen "W:W20,21:B40.") || fail "eval frisian"
printf '%s\n' "$out" | grep -q '^score: 1\.0[0-9] (10[0-9])$' || fail "frisian, a man up: $out"
"$CLI" eval frisian --engine x.eng 2>/dev/null && fail "an engine file for frisian"
exit 0
