#!/bin/sh
# veltra-cli dxp: a game between two processes over 127.0.0.1, saved as PDN
# on both sides, and the usage errors.
. "$(dirname "$0")/lib.sh"

"$CLI" dxp --listen 0 --time 0.02 --hash 4 --wait 60 --pdn "$TMP/follower.pdn" >"$TMP/listener" 2>&1 &
pid=$!
i=0
until grep -q '^listening on port' "$TMP/listener"; do
  i=$((i + 1))
  [ $i -le 100 ] || { kill $pid; fail "no listening line: $(cat "$TMP/listener")"; }
  sleep 0.1
done
port=$(sed -n 's/^listening on port //p' "$TMP/listener")
expect 0 dxp --connect "127.0.0.1:$port" --time 0.02 --hash 4 --moves 40 --wait 60 --pdn "$TMP/initiator.pdn"
printf '%s\n' "$out" | grep -Eq '^game 1 against Veltra \(Veltra white\): (1-0|0-1|1/2-1/2|\*) by .* after [0-9]+ plies$' ||
  fail "initiator's game line: $out"
wait $pid || fail "follower failed: $(cat "$TMP/listener")"
grep -Eq '^game 1 against Veltra \(the peer white\): ' "$TMP/listener" || fail "follower's game line: $(cat "$TMP/listener")"
expect 0 pdn check "$TMP/initiator.pdn"
expect 0 pdn check "$TMP/follower.pdn"
# Both sides saved the same moves.
[ "$(grep -v '^\[' "$TMP/initiator.pdn")" = "$(grep -v '^\[' "$TMP/follower.pdn")" ] || fail "the two records differ"

expect 2 dxp
expect 2 dxp --listen 1 --connect 127.0.0.1:1
expect 2 dxp --connect nocolon
expect 2 dxp --listen 70000
# Nobody listens on the port the listener above has given up.
expect 1 dxp --connect "127.0.0.1:$port" --time 0.02
err_says "cannot connect"
exit 0
