#!/bin/sh
# veltra-cli exercises: a set made from games (a shot found, a quiet game
# giving none) and an exercise shown with its source and solution.
. "$(dirname "$0")/lib.sh"
cd "$TMP" || exit 1
# The first game plays a shot: e3-d4! c5xe3 f2xd4xf6 wins a man.
printf '[GameType "25"]\n[White "Ann"]\n[FEN "W:Wc3,e3,f2,g1:Ba7,b8,c5,e5"]\n\n1. e3-d4 c5xe3 2. f2xd4xf6 a7-b6 *\n\n' > games.pdn
printf '[GameType "25"]\n\n1. c3-d4 f6-g5 2. g3-h4 g7-f6 *\n' >> games.pdn

expect 0 exercises make games.pdn set.vmd --depth 7
printf '%s\n' "$out" | grep -q '^2 games, [0-9]* positions tested, 1 exercises' || fail "counts: $out"
printf '%s\n' "$out" | grep -q 'russian: 1' || fail "count per variant: $out"
expect 0 exercises show set.vmd 1
printf '%s\n' "$out" | grep -q 'From games game 1, move 1 - Ann vs' || fail "source: $out"
printf '%s\n' "$out" | grep -q '^Solution: e3-d4 c5xe3 f2xf6$' || fail "solution: $out"

expect 2 exercises make games.pdn set.vmd
err_says "exists"
expect 2 exercises make games.pdn other.vmd --min-gain 0
expect 2 exercises make nosuch.pdn other.vmd
expect 2 exercises show set.vmd 2
expect 2 exercises show nosuch.vmd 1
exit 0
