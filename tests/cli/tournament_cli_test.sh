#!/bin/sh
# veltra-cli tournament and breed: a small tournament and one match round at a
# low depth, their round files, parameter files and stored games, and the
# errors for what they are not given.
. "$(dirname "$0")/lib.sh"

printf '[GameType "25"]\n1. c3-d4 f6-g5 *\n\n[GameType "25"]\n1. c3-b4 b6-a5 *\n' > "$TMP/openings.pdn"
expect 0 db import "$TMP/openings" "$TMP/openings.pdn"
mkdir "$TMP/t"
expect 0 tournament --sortition "$TMP/openings.vmd" --games-db "$TMP/t/games" --functions 3 --best 1 \
  --rounds 2 --games 1 --depth 5 --prefix ru --seed 4
# 2 rounds x 1 position (drawn at random) x 3 pairs x 2 games.
[ "$(printf '%s\n' "$out" | grep -c '^game ')" -eq 12 ] || fail "12 game lines: $out"
printf '%s\n' "$out" | tail -3 | grep -q '^1\.ru-' || fail "final field: $out"
for f in Round1.txt Round2.txt Round1tb.txt Round2tb.txt ru-1.eng ru-4.eng games.vmd; do
  [ -f "$TMP/t/$f" ] || fail "no $f"
done
grep -q ' = ' "$TMP/t/Round2tb.txt" || fail "crosstable rows"
expect 0 db list "$TMP/t/games" --count 30
[ "$(printf '%s\n' "$out" | grep -c '1/ 1 vs 2')" -eq 2 ] || fail "games of the first pair: $out"
expect 0 db show "$TMP/t/games" 1
printf '%s\n' "$out" | grep -q '^\[Site "depth 5"\]$' || fail "the site names the depth: $out"
# Depths the engine does not search are refused.
expect 2 tournament --sortition "$TMP/openings.vmd" --games-db "$TMP/t/games" --depth 4
err_says "depth"

mkdir "$TMP/b"
printf '[GameType "25"]\n1. c3-d4 f6-g5 *\n' > "$TMP/one.pdn"
expect 0 db import "$TMP/one" "$TMP/one.pdn"
expect 0 breed --sortition "$TMP/one.vmd" --games-db "$TMP/b/games" --rounds 1 --depth 5 --seed 2
[ "$(printf '%s\n' "$out" | grep -c '^game ')" -eq 20 ] || fail "20 game lines: $out"
[ "$(ls "$TMP/b" | grep -c '#1_')" -eq 10 ] || fail "ten parameter files: $(ls "$TMP/b")"
grep -q '^function 10$' "$TMP/b/Round1.txt" || fail "round file"

expect 2 tournament --sortition "$TMP/none.vmd" --games-db "$TMP/t/games" --depth 5
expect 2 tournament --sortition "$TMP/openings.vmd" --games-db "$TMP/t/games"
expect 2 tournament --sortition "$TMP/openings.vmd" --games-db "$TMP/missing/games" --depth 5
expect 2 breed --sortition "$TMP/openings.vmd" --games-db "$TMP/b/games" --depth 5 --base "$TMP/x.eng"
exit 0
