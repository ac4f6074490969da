#!/bin/sh
# The tuning tools end to end: self-play games, positions labelled by a
# deeper search, and the tuner blending those scores with the results.
. "$(dirname "$0")/lib.sh"
ENG="$DATA/EvalFunc/Russian/Russian.eng"

expect 0 selfplay "$ENG" --variant russian --games 2 --depth 5 --seed 3 --pdn "$TMP/games.pdn"
expect 0 label --variant russian --games "$TMP/games.pdn" --engine "$ENG" --depth 5 --every 3 --out "$TMP/labelled"
n=$(grep -c . "$TMP/labelled")
[ "$n" -gt 2 ] || fail "labelled positions: $out"
# Every line: game, result, FEN, then the score.
[ "$(grep -Ec '^[0-9]+ (1-0|0-1|1/2-1/2) W:[^ ]+ -?[0-9]+$' "$TMP/labelled")" -eq "$n" ] || fail "lines: $(head -3 "$TMP/labelled")"
expect 0 tune --variant russian --positions "$TMP/labelled" --engine "$ENG" --out "$TMP/tuned.eng" \
  --teacher 0.5 --iterations 3 --min-count 1
printf '%s\n' "$out" | grep -q "$n positions, $n with a score" || fail "scores read: $out"
expect 0 eval russian --engine "$TMP/tuned.eng"

expect 2 tune --variant russian --positions "$TMP/labelled" --engine "$ENG" --out "$TMP/x.eng" --teacher 1.5
err_says "--teacher"
echo "1 1-0 W:Wa1:Bh8 40000" > "$TMP/bad"
expect 2 tune --variant russian --positions "$TMP/bad" --engine "$ENG" --out "$TMP/x.eng"
err_says "line 1: score out of range"
expect 2 label --variant russian --positions "$TMP/bad" --engine "$ENG" --out "$TMP/x" --depth 3
exit 0
