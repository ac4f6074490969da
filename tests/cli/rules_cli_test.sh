#!/bin/sh
# veltra-cli perft/moves/fen: figures, and one-line errors with exit code 2.
CLI="$1"
fail() { echo "FAIL: $*"; exit 1; }

expect_error() {
  err=$("$CLI" "$@" 2>&1 >/dev/null); rc=$?
  [ "$rc" -eq 2 ] || fail "exit $rc for: $*"
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "error not one line for: $*"
}

expect_error perft nosuchvariant 3
expect_error perft russian 0
expect_error perft russian 99
expect_error perft russian abc
expect_error perft 13 2
expect_error perft russian 2 --fen "Q:W1"
expect_error perft russian 2 --fen "W:Wz9:Bh8"
expect_error perft russian 2 --fen ""
expect_error perft russian 2 --fen "$(printf '[FEN "%.0s' $(seq 5000))W:Wc3:Bd4."
expect_error perft russian 2 --bogus
expect_error moves
expect_error fen russian extra
expect_error nosuchcommand

"$CLI" perft english 5 | grep -q "^perft 5 = 7361 " || fail "english perft 5"
"$CLI" perft 6 4 | grep -q "^perft 4 = 4265 " || fail "international perft 4"
"$CLI" perft russian 3 --divide | tail -1 | grep -q "^perft 3 = 302$" || fail "divide total"
[ "$("$CLI" moves russian | wc -l)" -eq 7 ] || fail "russian start moves"
"$CLI" moves russian --fen "W:Wc3:Bd4,f4." | grep -q "c3xg3 *c3xe5xg3" || fail "capture path"
"$CLI" fen international | head -1 | grep -q '^\[FEN "W:W46,' || fail "fen line"
"$CLI" > /dev/null || fail "usage"
exit 0
