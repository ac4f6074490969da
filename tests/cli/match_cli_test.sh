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

# Drawn games counted by how they ended, with the material left: a king
# against a king is a draw by repetition or by the move limit, with no side
# ahead.
echo "W:WKc1:BKh8." > "$TMP/endings"
expect 0 match "$ENG" "$ENG" --variant russian --games 2 --depth 5 --openings "$TMP/endings"
printf '%s\n' "$out" | grep -q '^game 1 (opening 1, A white): 1/2-1/2 by .* material 0m1k-0m1k;' || fail "material: $out"
draws=$(printf '%s\n' "$out" | grep '^draws: ')
printf '%s\n' "$draws" | grep -Eq '^draws: [0-2] by repetition \(0 with a side a piece or more ahead\), [0-2] by move limit \(0 with a side a piece or more ahead\), 0 by ply limit \(0 with a side a piece or more ahead\)$' ||
  fail "draws line: $draws"
repetitions=$(printf '%s\n' "$draws" | sed -E 's/^draws: ([0-9]+) by repetition.*/\1/')
limits=$(printf '%s\n' "$draws" | sed -E 's/.*, ([0-9]+) by move limit.*/\1/')
[ $((repetitions + limits)) -eq 2 ] || fail "two draws counted: $draws"

# A side three men ahead through a move of each side wins by adjudication.
echo "W:Wa1,c1,e1,g1:Bh8." > "$TMP/ahead"
expect 0 match "$ENG" "$ENG" --variant russian --games 2 --depth 5 --openings "$TMP/ahead" --adjudicate 3
printf '%s\n' "$out" | grep -q '^game 1 (opening 1, A white): 1-0 by adjudication after 2 plies' || fail "adjudication: $out"
printf '%s\n' "$out" | grep -q '^game 2 (opening 1, B white): 1-0 by adjudication after 2 plies' || fail "adjudication: $out"

# FEN openings, each played with both colours; decimal seconds per move.
echo "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12." > "$TMP/fens"
expect 0 match "$ENG" "$ENG" --variant russian --games 2 --time 0.05 --openings "$TMP/fens"
printf '%s\n' "$out" | grep -q '^game 2 (opening 1, B white)' || fail "openings file: $out"

# PDN openings: the main line of each game, variations left out.
printf '[GameType "25"]\n1. c3-d4 f6-g5 2. b2-c3 (2. g3-f4 g5xe3) g7-f6 *\n' > "$TMP/openings.pdn"
expect 0 match "$ENG" "$ENG" --variant russian --games 2 --depth 5 --openings "$TMP/openings.pdn"
printf '%s\n' "$out" | grep -q '^game 2 (opening 1, B white)' || fail "PDN openings: $out"

# Games shared out over processes are the games of one process, reported
# in the same order; an odd number of games leaves a pair half played.
expect 0 match "$ENG" "$ENG" --variant russian --games 7 --depth 3 --seed 5 --pdn "$TMP/one.pdn"
one=$out
expect 0 match "$ENG" "$ENG" --variant russian --games 7 --depth 3 --seed 5 --pdn "$TMP/three.pdn" --jobs 3
[ "$out" = "$one" ] || fail "--jobs 3 played other games: $out :: $one"
cmp -s "$TMP/one.pdn" "$TMP/three.pdn" || fail "--jobs 3 saved other games"
# A stopped match goes on: --from 4 plays games 4-7 of the same match (the
# second game of the second opening first), in one process or in two.
for jobs in 1 2; do
  expect 0 match "$ENG" "$ENG" --variant russian --games 7 --depth 3 --seed 5 --from 4 --jobs $jobs --pdn "$TMP/from$jobs.pdn"
  [ "$(printf '%s\n' "$out" | grep '^game ' | sed 's/; +.*//')" = "$(printf '%s\n' "$one" | grep '^game [4-7] ' | sed 's/; +.*//')" ] ||
    fail "--from 4 --jobs $jobs: $out :: $one"
  tail -c "$(wc -c < "$TMP/from$jobs.pdn")" "$TMP/one.pdn" | cmp -s - "$TMP/from$jobs.pdn" || fail "--from 4 --jobs $jobs saved other games"
done
expect 2 match "$ENG" "$ENG" --variant russian --games 7 --depth 3 --from 8

expect 2 match "$ENG" x.eng --variant russian --games 2 --depth 5
expect 2 match "$ENG" "$ENG" --variant russian --games 2 --time 0
expect 2 match "$ENG" "$ENG" --variant russian --games 2 --time abc
exit 0
