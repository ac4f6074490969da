#!/bin/sh
# veltra-cli and the program folder: --home DIR and VELTRA_HOME for every
# command, a new folder seeded with the shipped data, and no search without
# the engine's parameter file.
. "$(dirname "$0")/lib.sh"

expect 0 --home "$TMP/a" analyse russian --depth 5
[ -f "$TMP/a/EvalFunc/Russian/Russian.eng" ] || fail "--home before the command seeds the folder"
printf '%s\n' "$out" | grep -q '^bestmove ' || fail "analyse in the new folder: $out"
expect 0 eval russian --home "$TMP/b"
[ -f "$TMP/b/Books/Russian.cbk" ] || fail "--home after the command seeds the folder"
VELTRA_HOME="$TMP/c" "$CLI" eval international > /dev/null || fail "eval with VELTRA_HOME"
[ -d "$TMP/c/EvalFunc/International" ] || fail "VELTRA_HOME seeds the folder"

# The folder's own engine file is used; without it the engine refuses to search.
rm "$TMP/a/EvalFunc/Russian/Russian.eng"
expect 2 --home "$TMP/a" analyse russian --depth 5
err_says "no engine parameter file"
expect 2 --home "$TMP/a" eval russian
expect 0 --home "$TMP/a" analyse russian --depth 5 --mailbox
expect 0 --home "$TMP/a" analyse russian --depth 5 --engine "$DATA/EvalFunc/Russian/Russian.eng"
expect 2 --home
exit 0
