#!/bin/sh
# veltra-cli edb: a folder that does not exist is refused, a position no
# database holds is no success, and generation shows progress, not its log.
. "$(dirname "$0")/lib.sh"
cd "$TMP" || exit 1

expect 2 edb probe russian --fen "W:WKa1:Bh8." --ed "$TMP/nosuch"
expect 1 edb probe russian --fen "W:WKa1:Bh8." --ed "$TMP"
[ "$out" = "unknown" ] || fail "probe without databases: $out"

expect 2 edb generate russian --pieces 2 --ed "$CLI"
mkdir ed
expect 0 edb generate russian --pieces 2 --ed "$TMP/ed"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "generate prints its log: $out"
printf '%s\n' "$out" | grep -q '^databases=[1-9][0-9]* positions=' || fail "generate summary: $out"
expect 0 edb probe russian --fen "W:WKa1:Bh8." --ed "$TMP/ed"
[ "$out" = "win" ] || fail "a king against a man: $out"
# A distance file with a damaged block is named, and the win/draw/loss
# file answers.
expect 0 edb generate russian --pieces 2 --mtw --ed "$TMP/ed"
expect 0 edb probe russian --fen "W:WKa1:Bh8." --ed "$TMP/ed"
[ "$out" = "win 3" ] || fail "distance answer: $out"
for f in ed/Russian/MTW/2-*; do
  size=$(wc -c < "$f")
  dd if=/dev/zero of="$f" bs=1 seek=24 count=$((size - 24)) conv=notrunc 2>/dev/null
done
expect 0 edb probe russian --fen "W:WKa1:Bh8." --ed "$TMP/ed"
[ "$out" = "win" ] || fail "the win/draw/loss answer: $out"
printf '%s\n' "$err" | grep -q 'MTW/.* has a damaged block' || fail "damaged distance file named: $err"
# Damaged files are named as such, not taken for missing ones.
for f in ed/Russian/WDL/* ed/Russian/MTW/*; do [ -f "$f" ] && printf 'junk' > "$f"; done
expect 1 edb probe russian --fen "W:WKa1:Bh8." --ed "$TMP/ed"
err_says "is damaged"
exit 0
