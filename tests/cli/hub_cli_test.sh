#!/bin/sh
# veltra-cli hub: a scripted Hub conversation through the process (stop
# during infinite analysis, malformed and overlong lines, end on closed
# input), and a match against it through the Hub client.
. "$(dirname "$0")/lib.sh"
START=Wbbbbbbbbbbbbbbbbbbbbeeeeeeeeeewwwwwwwwwwwwwwwwwwww

# The engine has a program folder of its own; a write to an engine that
# has ended must not end the script before it says what went wrong.
trap '' PIPE
mkfifo "$TMP/in"
"$CLI" --home "$TMP/home" hub --no-book --hash 4 <"$TMP/in" >"$TMP/out" 2>&1 &
pid=$!
exec 3>"$TMP/in"
send() { printf '%s\n' "$@" >&3; }
# waitfor COUNT PATTERN: at least COUNT lines match within 20 seconds.
waitfor() {
  i=0
  while [ "$(grep -c -- "$2" "$TMP/out")" -lt "$1" ]; do
    i=$((i + 1))
    [ $i -le 200 ] || { kill $pid 2>/dev/null; fail "no '$2' after: $(cat "$TMP/out")"; }
    sleep 0.1
  done
}

send hub
waitfor 1 '^wait$'
grep -q '^id name=Veltra' "$TMP/out" || fail "id line: $(cat "$TMP/out")"
grep -q '^param name=variant value=normal type=enum values="normal frisian"$' "$TMP/out" || fail "variant param"
send init
waitfor 1 '^ready$'
send "pos pos=$START moves=\"32-28 19-23\"" "level depth=5" "go think"
waitfor 1 '^done move=28x19x23'
# Analysis until stop; ping answered while it runs.
send "pos pos=$START" "level infinite" "go analyze"
sleep 0.5
send ping
waitfor 1 '^pong$'
grep -c '^done' "$TMP/out" | grep -qx 1 || fail "analysis ended by itself"
send stop
waitfor 2 '^done move='
# Malformed lines get an error line, unknown ones nothing; the engine lives on.
send 'pos pos="Wbb' 'pos pos=Wxyz' "pos pos=$START moves=\"32-28 32-28\"" 'frobnicate' 'level move-time=-1'
printf '%070000d\n' 0 >&3
send ping
waitfor 2 '^pong$'
[ "$(grep -c '^error message=' "$TMP/out")" -eq 5 ] || fail "five error lines: $(grep error "$TMP/out")"
grep -q 'line too long' "$TMP/out" || fail "overlong line"
grep -q 'illegal move 32-28' "$TMP/out" || fail "illegal move"
# Closing the input ends the engine, also in the middle of a search.
send "pos pos=$START" "level infinite" "go think"
sleep 0.3
exec 3>&-
i=0
while kill -0 $pid 2>/dev/null; do
  i=$((i + 1))
  [ $i -le 50 ] || { kill $pid; fail "engine still running after its input closed"; }
  sleep 0.1
done

# Input that ends right after "go think" is answered before the engine
# ends (the example of hub --help, without the book); an unknown parameter
# is ignored and noted on stderr.
out=$(printf 'hub\nset-param name=nope value=1\ninit\npos pos=%s\nlevel depth=5\ngo think\n' "$START" |
  "$CLI" --home "$TMP/home" hub --no-book --hash 4 2>"$TMP/err")
printf '%s\n' "$out" | grep -q '^done move=' || fail "no move after the input ended: $out"
printf '%s\n' "$out" | grep -q '^error' && fail "unknown parameter answered: $out"
grep -q 'unknown parameter nope ignored' "$TMP/err" || fail "unknown parameter not noted: $(cat "$TMP/err")"

# Veltra against Veltra through the Hub client: the games end by the rules.
ENG="$DATA/EvalFunc/International/International.eng"
expect 0 match "$ENG" --hub-b "$CLI hub --no-book --hash 4" --variant international --games 2 --depth 3
[ "$(printf '%s\n' "$out" | grep -Ec '^game [12] .* by (no legal move|repetition|move limit) after')" -eq 2 ] ||
  fail "two games ended by the rules: $out"
printf '%s\n' "$out" | grep -q '^B: Hub Veltra ' || fail "Hub player named: $out"
expect 2 match "$ENG" --hub-b "$TMP/no-such-engine" --variant international --games 2 --depth 3
err_says "B: the engine ended"
expect 2 match "$ENG" --hub-b "$CLI hub" --variant russian --games 2 --depth 3
# With --jobs each process starts its own engine; one that cannot start its
# engine ends the match with that engine's fault.
printf '#!/bin/sh
[ -e "%s" ] && exit 1
touch "%s"
exec "%s" hub --no-book --hash 4
' \
  "$TMP/started" "$TMP/started" "$CLI" > "$TMP/once"
chmod +x "$TMP/once"
expect 0 match "$ENG" --hub-b "$CLI hub --no-book --hash 4" --variant international --games 4 --depth 3 --jobs 2
[ "$(printf '%s\n' "$out" | grep -c '^game [1-4] ')" -eq 4 ] || fail "four games in two processes: $out"
expect 2 match "$ENG" --hub-b "$TMP/once" --variant international --games 4 --depth 3 --jobs 2
err_says "B: the engine ended"
exit 0
