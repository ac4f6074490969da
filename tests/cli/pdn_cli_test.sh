#!/bin/sh
# veltra-cli pdn: exit codes that tell whether a file reads, refusal of what
# is not PDN, standard input, the variant of untyped games, UTF-8 output and --encoding.
. "$(dirname "$0")/lib.sh"
cd "$TMP" || exit 1

# Not PDN: refused at once, also when the input never ends.
printf 'Some notes\nwith no games\n' > notes.md
expect 2 pdn check notes.md
err_says "not a PDN file"
timeout 20 "$CLI" pdn check /dev/zero 2>/dev/null
[ $? -eq 2 ] || fail "pdn check /dev/zero"
expect 2 pdn check "$CLI"
expect 2 pdn check nosuch.pdn
expect 2 pdn check "$TMP"

# A game that stops: exit code 1, its tags shown as UTF-8 (CP1251 0xB0 is °).
printf '[Event "Cup 69\260"]\n[GameType "25"]\n\n1. c3-d4 f6-g5 2. a1-h8 *\n\n' > bad.pdn
expect 1 pdn check bad.pdn
printf '%s\n' "$out" | grep -q '^game 1: \[Event "Cup 69°"\]' || fail "UTF-8 tags: $out"
printf '%s\n' "$out" | grep -q '^1 games, 0 read without error$' || fail "summary: $out"

# Untyped games that fail as Russian: the check names the variant that reads them.
printf '[Event "a"]\n\n1. 11-15 23-19 2. 8-11 22-17 *\n\n[Event "b"]\n\n1. 9-14 22-17 *\n\n' > english.pdn
expect 1 pdn check english.pdn
printf '%s\n' "$out" | grep -q 'try --variant english$' || fail "variant guess: $out"
expect 0 pdn check english.pdn --variant english
printf '%s\n' "$out" | grep -q '^2 games, 2 read without error$' || fail "english: $out"

# Standard input and pipes are read like files.
games='[Event "a"]
1. c3-d4 f6-g5 *
[Event "b"]
1. c3-d4 x9-y9 *
'
out=$(printf '%s' "$games" | "$CLI" pdn check - 2>/dev/null)
[ $? -eq 1 ] || fail "pdn check - exit code"
printf '%s\n' "$out" | grep -q "^2 games, 1 read without error$" || fail "pdn check -: $out"
out=$(printf '%s' "$games" | "$CLI" pdn check /dev/stdin 2>/dev/null)
printf '%s\n' "$out" | grep -q "^2 games, 1 read without error$" || fail "pdn check /dev/stdin: $out"
head -c 1000 /dev/zero | "$CLI" pdn check - 2>/dev/null
[ $? -eq 2 ] || fail "binary standard input"

# normalize: errors name the user's file; --encoding chooses the output's.
expect 2 pdn normalize bad.pdn nosuchfolder/out.pdn
err_says "nosuchfolder/out.pdn"
expect 0 pdn normalize bad.pdn out.pdn --encoding utf-8
grep -q '^\[Event "Cup 69°"\]$' out.pdn || fail "normalize in UTF-8: $(cat out.pdn)"
[ -z "$(ls ./*.tmp 2>/dev/null)" ] || fail "a temporary file was left"

# A lone number and words are not games: refused, nothing imported.
printf '1\n' > one.txt
printf 'the quick brown fox jumps over the lazy dog\nand then some more words here\n' > words.txt
for f in one.txt words.txt; do
  expect 2 pdn check "$f"
  err_says "is not a PDN file"
  expect 2 db import salad "$f"
  err_says "is not a PDN file"
done
[ -z "$(ls salad.* 2>/dev/null)" ] || fail "a refused import made a database"
exit 0
