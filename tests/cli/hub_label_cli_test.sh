#!/bin/sh
# veltra-cli hub-label: a Hub engine's scores written as the fourth column of a
# positions file; a second run keeps what the first wrote.
. "$(dirname "$0")/lib.sh"

ENGINE="$CLI hub --no-book --hash 4"
printf '1 1 W:W31,32,33,34:B16,17,18\n# a comment\n2 0.5 W:W28,K46:B23,K5\n' > "$TMP/pos.txt"
expect 0 hub-label --hub "$ENGINE" --variant international --positions "$TMP/pos.txt" --out "$TMP/out.txt" --depth 3
printf '%s\n' "$out" | grep -q '2 positions labelled, 0 without a score (0 kept from before)' || fail "summary: $out"
awk 'NR != 2 && !(NF == 4 && $4 ~ /^-?[0-9]+$/) { exit 1 }' "$TMP/out.txt" || fail "scores: $(cat "$TMP/out.txt")"
sed -n 2p "$TMP/out.txt" | grep -qx '# a comment' || fail "comment line kept: $(cat "$TMP/out.txt")"
# The White man up scores for White: positive.
[ "$(awk 'NR == 1 { print ($4 > 0) }' "$TMP/out.txt")" = 1 ] || fail "side to move's view: $(cat "$TMP/out.txt")"
cp "$TMP/out.txt" "$TMP/first.txt"
expect 0 hub-label --hub "$ENGINE" --variant international --positions "$TMP/pos.txt" --out "$TMP/out.txt" --time 0.05
printf '%s\n' "$out" | grep -q '0 positions labelled, 0 without a score (3 kept from before)' || fail "resumed: $out"
cmp -s "$TMP/out.txt" "$TMP/first.txt" || fail "a resumed run changed the labelled lines"

# Faults: a malformed position names its line, an engine that cannot start,
# limits missing or both given, a variant Hub does not play.
printf '1 1 W:W31:B99\n' > "$TMP/bad.txt"
expect 2 hub-label --hub "$ENGINE" --variant international --positions "$TMP/bad.txt" --out "$TMP/o.txt" --depth 3
err_says "line 1"
expect 1 hub-label --hub "$TMP/no-such-engine" --variant international --positions "$TMP/pos.txt" --out "$TMP/o2.txt" --depth 3
expect 2 hub-label --hub "$ENGINE" --variant international --positions "$TMP/pos.txt" --out "$TMP/o3.txt"
expect 2 hub-label --hub "$ENGINE" --variant international --positions "$TMP/pos.txt" --out "$TMP/o3.txt" --depth 3 --time 1
expect 2 hub-label --hub "$ENGINE" --variant russian --positions "$TMP/pos.txt" --out "$TMP/o3.txt" --depth 3
exit 0
