#!/bin/sh
# Files that are not what a command reads are refused with one line naming
# the file and what is wrong, a non-zero exit, and nothing stored is changed.
. "$(dirname "$0")/lib.sh"
cd "$TMP" || exit 1
FIXTURE="$(dirname "$0")/../fixtures/db/three_games.pdn"

# Engine parameter files: empty, or no engine file at all.
: > empty.eng
expect 2 analyse russian --depth 5 --engine empty.eng
err_says "empty.eng: no parameter lines"
cp "$FIXTURE" games.eng
expect 2 eval russian --engine games.eng
err_says "games.eng"

# Opening books: random bytes, a PDN file.
head -c 3600 /dev/urandom > noise.cbk
expect 2 book show noise.cbk russian
err_says "noise.cbk: not a book"
cp "$FIXTURE" games.cbk
expect 2 book show games.cbk russian
err_says "games.cbk: not a book"

# Databases: a random index; an index that belongs to other files; a legacy
# database of garbage.
expect 0 db import big "$FIXTURE"
expect 0 db import small "$FIXTURE"
head -c 8800 /dev/urandom > small.vmd
expect 2 db list small
err_says "not the index of this database"
expect 0 db create tiny
cp big.vmd tiny.vmd
before=$(cat tiny.vmd tiny.vmm tiny.vmn | cksum)
expect 2 db import tiny "$FIXTURE"
err_says "not the index of this database"
[ "$(cat tiny.vmd tiny.vmm tiny.vmn | cksum)" = "$before" ] || fail "import changed a database of mismatched files"
head -c 5200 /dev/urandom > old.vmd
printf '\031' > old.vmm
: > old.vmn
expect 2 db convert old
err_says "not the index of this database"

# Settings: a file of NUL bytes.
mkdir home
head -c 2000 /dev/zero > home/dudado36.ini
expect 1 settings home
err_says "dudado36.ini: holds no setting"
# A language file: the shipped one is read, anything else is refused.
expect 0 lang check "$DATA/Languages/Russian.txt"
printf '%s\n' "$out" | grep -q '^entries: [1-9]' || fail "lang check of a language file: $out"
printf 'hello world\nsome words\n' > junk.txt
expect 2 lang check junk.txt
err_says "not a language file"

# The upload passwords are not shown.
mkdir ftp
printf '[FTP]\r\nPass=s3cret\r\nServicePass=t0ken\r\nUser=me\r\n' > ftp/dudado36.ini
expect 0 settings ftp
printf '%s\n' "$out" | grep -q 's3cret\|t0ken' && fail "settings shows a password: $out"
printf '%s\n' "$out" | grep -q '^Pass=\*\*\*\*\*\*\*\*' || fail "settings hides the password: $out"
printf '%s\n' "$out" | grep -q '^User=me' || fail "settings shows the user: $out"
exit 0
