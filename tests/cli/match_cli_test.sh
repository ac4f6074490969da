#!/bin/sh
# veltra-cli match: games and the form of the summary line, openings files,
# decimal times and the games saved as PDN.
. "$(dirname "$0")/lib.sh"
ENG="$DATA/EvalFunc/Russian/Russian.eng"

expect 0 match "$ENG" "$ENG" --variant russian --games 2 --depth 5 --mailbox-b --pdn "$TMP/games.pdn"
[ "$(printf '%s\n' "$out" | grep -c '^game ')" -eq 2 ] || fail "two game lines: $out"
printf '%s\n' "$out" | tail -1 |
  grep -Eq '^A: [0-9]+ wins, [0-9]+ losses, [0-9]+ draws, score [0-9.]+%, elo [-+0-9inf]+, 95% interval \[[-+0-9inf]+, [-+0-9inf]+\]$' ||
  fail "summary line: $(printf '%s\n' "$out" | tail -1)"
# Both games saved; the file reads back.
[ "$(grep -c '^\[Round ' "$TMP/games.pdn")" -eq 2 ] || fail "two games in the PDN file"
expect 0 pdn check "$TMP/games.pdn"

# FEN openings, each played with both colours; decimal seconds per move.
echo "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12." > "$TMP/fens"
expect 0 match "$ENG" "$ENG" --variant russian --games 2 --time 0.05 --openings "$TMP/fens"
printf '%s\n' "$out" | grep -q '^game 2 (opening 1, B white)' || fail "openings file: $out"

# PDN openings: the main line of each game, variations left out.
printf '[GameType "25"]\n1. c3-d4 f6-g5 2. b2-c3 (2. g3-f4 g5xe3) g7-f6 *\n' > "$TMP/openings.pdn"
expect 0 match "$ENG" "$ENG" --variant russian --games 2 --depth 5 --openings "$TMP/openings.pdn"
printf '%s\n' "$out" | grep -q '^game 2 (opening 1, B white)' || fail "PDN openings: $out"

expect 2 match "$ENG" x.eng --variant russian --games 2 --depth 5
expect 2 match "$ENG" "$ENG" --variant russian --games 2 --time 0
expect 2 match "$ENG" "$ENG" --variant russian --games 2 --time abc
exit 0
