#!/bin/sh
# veltra-cli book: a book is built from the games of its variant, and a book
# that is missing or not a book is refused with exit code 2.
. "$(dirname "$0")/lib.sh"
cd "$TMP" || exit 1
printf '[GameType "25"]\n[Result "1-0"]\n\n1. c3-d4 f6-g5 2. g3-h4 1-0\n\n' > russian.pdn
printf '[GameType "21"]\n[Result "0-1"]\n\n1. 11-15 23-19 2. 8-11 0-1\n\n' > english.pdn
expect 0 db import games russian.pdn
expect 0 db import games english.pdn

expect 0 book build games ru.cbk russian
printf '%s\n' "$out" | grep -q '^games 1 of russian (.*other variants 1 skipped), positions 3,' || fail "russian build: $out"
expect 0 book show ru.cbk russian
printf '%s\n' "$out" | grep -q '^c3-d4# *+1-0=0 ' || fail "russian statistics: $out"
expect 0 book build games en.cbk english
expect 0 book show en.cbk english
printf '%s\n' "$out" | grep -q '^11-15# *+0-1=0 ' || fail "english statistics: $out"
expect 2 book build games x.cbk
err_says "VARIANT"
expect 2 book build nosuchdb x.cbk russian
expect 2 book build games x.cbk russian --games 9
expect 2 book build games nosuchfolder/x.cbk russian

expect 2 book show nosuch.cbk russian
expect 2 book show russian.pdn russian
err_says "russian.pdn"
head -c 3600 /dev/urandom > random.cbk
expect 2 book show random.cbk russian
expect 2 book show "$TMP" russian
expect 2 book choose nosuch.cbk russian --level 0
expect 2 book edit nosuch.cbk russian c3-d4 --eval +
[ ! -e nosuch.cbk ] || fail "a refused edit made a book"
exit 0
