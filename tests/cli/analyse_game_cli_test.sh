#!/bin/sh
# veltra-cli analyse-game: a game of a PDN file or a database analysed and
# written back as PDN with the marks and lines of the game analysis.
. "$(dirname "$0")/lib.sh"
cd "$TMP" || exit 1
# White's second move gives a man away for nothing.
printf '[GameType "25"]\n\n1. a3-b4 b6-a5 2. b4-c5 d6xb4 *\n' > blunder.pdn

expect 0 analyse-game blunder.pdn --time 0.2
printf '%s\n' "$out" | grep -q '^{ Depth=[0-9.]*, Time=[0-9.]* sec } 1\. a3-b4' || fail "summary comment: $out"
printf '%s\n' "$out" | tr '\n' ' ' | grep -q '2\. b4-c5 { -[0-9.]*/[0-9]* *} \$2 ( *2\. *[a-h]' ||
  fail "the blunder marked with its value and a line: $out"

expect 0 db import games blunder.pdn
expect 0 analyse-game games 1 --time 0.2 --sides black --out games.pdn
grep -q '\$2' games.pdn && fail "--sides black judged a White move: $(cat games.pdn)"
expect 0 pdn check games.pdn

# The value graph, as SVG and PNG; every judged move then keeps its value.
expect 0 analyse-game blunder.pdn --time 0.2 --graph graph.svg
grep -q '<svg' graph.svg || fail "no SVG picture: $(head -c 200 graph.svg)"
printf '%s\n' "$out" | tr '\n' ' ' | grep -q '1\. a3-b4 { [-0-9.]*/[0-9]* *}' || fail "the first move's value note: $out"
expect 0 analyse-game blunder.pdn --time 0.2 --graph graph.png
[ "$(head -c 4 graph.png | tail -c 3)" = PNG ] || fail "no PNG picture"
expect 2 analyse-game blunder.pdn --time 0.2 --graph graph.gif
err_says "png or .svg"

expect 2 analyse-game games 2 --time 0.2
expect 2 analyse-game games --time 0.2
expect 2 analyse-game nosuch.pdn
expect 2 analyse-game blunder.pdn --sides none
expect 2 analyse-game blunder.pdn --time 1 --minutes 1
exit 0
