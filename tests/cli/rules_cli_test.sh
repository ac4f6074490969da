#!/bin/sh
# veltra-cli perft/moves/fen/play: figures, the board diagram, and one-line
# errors with exit code 2.
. "$(dirname "$0")/lib.sh"

for args in "perft nosuchvariant 3" "perft russian 0" "perft russian 99" "perft russian abc" "perft 13 2" \
            "perft russian 2 --bogus" "moves" "fen russian extra" "nosuchcommand" "play russian c3-d4 c3-d4"; do
  # shellcheck disable=SC2086
  expect 2 $args
done
expect 2 perft russian 2 --fen "Q:W1"
expect 2 perft russian 2 --fen "W:Wz9:Bh8"
expect 2 perft russian 2 --fen ""
expect 2 perft russian 2 --fen "$(printf '[FEN "%.0s' $(seq 5000))W:Wc3:Bd4."

"$CLI" perft english 5 | grep -q "^perft 5 = 7361 " || fail "english perft 5"
"$CLI" perft 6 4 | grep -q "^perft 4 = 4265 " || fail "international perft 4"
"$CLI" perft russian 3 --divide | tail -1 | grep -q "^perft 3 = 302$" || fail "divide total"
"$CLI" moves russian --fen "W:Wc3:Bd4,f4." | grep -q "c3xg3 *c3xe5xg3" || fail "capture path"
"$CLI" fen international | head -1 | grep -q '^\[FEN "W:W46,' || fail "fen line"
"$CLI" > /dev/null || fail "usage"

# The board: rank numbers and file letters on 8x8, square numbers of each row
# on numeric boards, the side to move; English calls the first side Black.
expect 0 moves russian
printf '%s\n' "$out" | grep -q '^ 3 | w   w   w   w   |$' || fail "russian row 3: $out"
printf '%s\n' "$out" | grep -q '^     a b c d e f g h$' || fail "file letters: $out"
[ "$(printf '%s\n' "$out" | grep -c '^[a-h][1-8]-[a-h][1-8] ')" -eq 7 ] || fail "seven start moves: $out"
expect 0 fen international --fen "W:WK46:B5."
printf '%s\n' "$out" | grep -q '^   |   \.   \.   \.   \.   b |  1-5$' || fail "international top row: $out"
printf '%s\n' "$out" | grep -q '^   | W   \.   \.   \.   \.   |  46-50$' || fail "international king on 46: $out"
expect 0 fen english
printf '%s\n' "$out" | grep -q '^Black to move' || fail "english side to move: $out"
expect 0 moves russian --fen "W:W:Bc3."
printf '%s\n' "$out" | grep -q '^no legal moves$' || fail "no legal moves: $out"

# play: moves in the notations the PDN reader takes, numbered from a FEN's side.
expect 0 play russian 1.c3-d4 f6g5 g3-f4
printf '%s\n' "$out" | head -1 | grep -q '^1\. c3-d4 f6-g5 2\. g3-f4$' || fail "played moves: $out"
printf '%s\n' "$out" | grep -q '^\[FEN "B:W' || fail "FEN after three plies: $out"
expect 0 play russian --fen "B:Wc3:Bf6." f6-e5 c3-d4 e5:c3
printf '%s\n' "$out" | head -1 | grep -q '^1\.\.\. f6-e5 2\. c3-d4 e5xc3$' || fail "numbering from Black: $out"
printf '%s\n' "$out" | grep -q '^no legal moves$' || fail "White has no piece left: $out"
expect 2 play international 32-28 32-28
err_says 'move 2 "32-28"'

# A man on its crowning row cannot arise: every command that takes a FEN refuses it.
for cmd in "moves russian" "eval russian" "analyse russian --depth 5"; do
  # shellcheck disable=SC2086
  expect 2 $cmd --fen "W:Wb8,c3:Bf6."
  err_says "man on its crowning row (square b8)"
  # shellcheck disable=SC2086
  expect 2 $cmd --fen "W:Wc3:Bc1,f6."
  err_says "man on its crowning row (square c1)"
done
exit 0
