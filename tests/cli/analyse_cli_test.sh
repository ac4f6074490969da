#!/bin/sh
# veltra-cli analyse: the line shown starts with the move played; --all lists
# every root move with its value and line.
CLI="$1"
fail() { echo "FAIL: $*"; exit 1; }

for variant in russian international; do
  for depth in 5 6 7; do
    out=$("$CLI" analyse $variant --depth $depth) || fail "analyse $variant --depth $depth"
    best=$(printf '%s\n' "$out" | sed -n 's/^bestmove //p')
    line=$(printf '%s\n' "$out" | grep '^depth' | tail -1)
    # The last line shown ends with the PV: "1.<move> ..." in the shown notation (":" for captures).
    first=$(printf '%s\n' "$line" | sed 's/.*  1\.\([^ ]*\) .*/\1/' | tr ':' 'x')
    [ "$first" = "$best" ] || fail "$variant depth $depth: line starts $first, bestmove $best"
  done
done

out=$("$CLI" analyse russian --depth 5 --all) || fail "analyse --all"
[ "$(printf '%s\n' "$out" | grep -c '^ *[0-9][0-9]* [* ] ')" -eq 7 ] || fail "--all lists 7 root moves"
printf '%s\n' "$out" | grep -q '^  1 \* ' || fail "--all marks the first move"

# A search of a fraction of a second ends with its best move.
out=$("$CLI" analyse international --time 0.2) || fail "analyse --time 0.2"
printf '%s\n' "$out" | grep -q '^bestmove ' || fail "--time 0.2 gives a best move: $out"
exit 0
