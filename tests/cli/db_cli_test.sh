#!/bin/sh
# veltra-cli db: stored games are never lost, wrong input is refused before
# anything is written, and texts reach the terminal as UTF-8.
. "$(dirname "$0")/lib.sh"
cd "$TMP" || exit 1
# A Russian game whose event is written in CP1251 ("69°" as 0x36 0x39 0xB0).
printf '[Event "Cup 69\260"]\n[White "A"]\n[Black "B"]\n[Result "1-0"]\n[GameType "25"]\n\n1. c3-d4 f6-g5 1-0\n\n' > one.pdn

# create never replaces a database without --overwrite.
expect 0 db import games one.pdn
expect 2 db create games
err_says "--overwrite"
expect 0 db info games
printf '%s\n' "$out" | grep -q '^games      1$' || fail "the game survived create: $out"
expect 0 db create games --overwrite
expect 0 db info games
printf '%s\n' "$out" | grep -q '^games      0$' || fail "create --overwrite empties: $out"

# Binary data and text that is not PDN are refused at once; nothing is made.
expect 2 db import junk "$CLI"
err_says "binary data"
printf 'just some notes\nabout nothing\n' > notes.txt
expect 2 db import junk notes.txt
err_says "not a PDN file"
expect 2 db import junk missing.pdn
expect 2 db import junk "$TMP"
[ -z "$(ls junk.* 2>/dev/null)" ] || fail "a refused import left files: $(ls junk.*)"

# Games without GameType that do not read as the assumed variant: the import
# names the variant that reads them and waits for --variant.
printf '[Event "e"]\n[Result "1-0"]\n\n1. 11-15 23-19 2. 8-11 22-17 1-0\n\n' > english.pdn
expect 2 db import eng english.pdn
err_says "give --variant english"
[ -z "$(ls eng.* 2>/dev/null)" ] || fail "a refused import left files"
expect 0 db import eng english.pdn --variant english
printf '%s\n' "$out" | grep -q '^1 games imported (0 with.*tag as english$' || fail "english import: $out"

# Ranges and targets: one-line errors with exit code 2.
expect 0 db import games one.pdn
expect 2 db export games out.pdn --games 5-2
expect 2 db export games out.pdn --games 3
expect 2 db export games nosuchfolder/out.pdn
err_says "cannot write nosuchfolder/out.pdn"
expect 2 db export games "$TMP"
expect 2 db show games 2
expect 2 db list nosuchdb
printf 'not a database' > bad.vmd; cp bad.vmd bad.vmn; printf '\377' > bad.vmm
expect 2 db list bad
err_says "Wrong database type"
mkdir ro && chmod 555 ro
if ! touch ro/probe 2>/dev/null; then
  expect 2 db export games ro/out.pdn
  err_says "ro/out.pdn"
  printf '%s\n' "$err" | grep -q '\.tmp' && fail "a temporary name in the message: $err"
fi

# Texts for a person are UTF-8; PDN for other programs in the chosen encoding.
expect 0 db show games 1
printf '%s\n' "$out" | grep -q '^\[Event "Cup 69°"\]$' || fail "db show as UTF-8: $out"
expect 0 db list games
printf '%s\n' "$out" | grep -q '| Cup 69° |' || fail "db list as UTF-8: $out"
expect 0 db export games utf8.pdn --encoding utf-8
grep -q '^\[Event "Cup 69°"\]$' utf8.pdn || fail "export in UTF-8: $(cat utf8.pdn)"
expect 0 db export games cp.pdn
grep -q "$(printf '^\\[Event "Cup 69\260"\\]$')" cp.pdn || fail "export in the settings' code page"
expect 2 db export games x.pdn --encoding nosuch-encoding
# delete counts the marks it changed; list and sort write results alike.
printf '[Result "1-0"]\n\n1. c3-d4 1-0\n\n[Result "1/2-1/2"]\n\n1. c3-b4 1/2-1/2\n\n[Result "0-1"]\n\n1. a3-b4 0-1\n\n' > three.pdn
expect 0 db import marks three.pdn
expect 0 db delete marks --games 2
[ "$out" = "1 deletion marks changed" ] || fail "delete one: $out"
expect 0 db delete marks --games 1-3
[ "$out" = "2 deletion marks changed" ] || fail "delete the two unmarked: $out"
expect 0 db list marks
list=$(printf '%s\n' "$out" | cut -d'|' -f5 | sort)
expect 0 db sort marks --keys white
[ "$(printf '%s\n' "$out" | cut -d'|' -f5 | sort)" = "$list" ] || fail "sort and list differ: $list / $out"

# search: a partial pattern, material limits alone, and draws by the rules.
expect 0 db search marks --position "B:Wd4:B"
printf '%s\n' "$out" | grep -q '^0 games found$' || fail "exact pattern: $out"
expect 0 db search marks --position "B:Wd4:B" --any rest
printf '%s\n' "$out" | grep -q '^1 games found$' || fail "partial pattern: $out"
expect 0 db search marks --white-men 12 --black-men 12
printf '%s\n' "$out" | grep -q '^3 games found$' || fail "material limits: $out"
expect 0 db search marks --pieces 0-23
printf '%s\n' "$out" | grep -q '^0 games found$' || fail "fewer pieces: $out"
printf '[FEN "W:WKc1:BKf8."]\n\n1. c1-d2 f8-e7 2. d2-c1 e7-f8 3. c1-d2 f8-e7 4. d2-c1 e7-f8 *\n\n' > rep.pdn
expect 0 db import marks rep.pdn
expect 0 db search marks --draws
printf '%s\n' "$out" | grep -q '^4 | 8 | ' || fail "draw by repetition found: $out"
expect 0 db search marks --result 1-0 --position "B:Wd4:B" --any rest
printf '%s\n' "$out" | grep -q '^1 games found$' || fail "results kept beside a position: $out"
expect 0 db search marks --result 0-1 --position "B:Wd4:B" --any rest
printf '%s\n' "$out" | grep -q '^0 games found$' || fail "results apply beside a position: $out"

# check: damage found exits 1, a sound database 0; a cut index is damage.
expect 0 db create chk
expect 0 db import chk one.pdn
expect 0 db import chk one.pdn
expect 0 db check chk
size=$(wc -c < chk.vmd)
head -c $((size - 30)) chk.vmd > cut.vmd && mv cut.vmd chk.vmd
expect 1 db check chk
printf '%s\n' "$out" | grep -q 'ends inside the record of game 2' || fail "check names the cut record: $out"
printf '%s\n' "$out" | grep -q '^Found 1 damaged games' || fail "check counts the cut record: $out"
expect 0 db list chk
printf '%s\n' "$err" | grep -q 'ends inside the record of game 2' || fail "list says the index is cut: $err"
printf '%s\n' "$out" | grep -q 'Cup 69' || fail "list keeps the readable game: $out"
exit 0
