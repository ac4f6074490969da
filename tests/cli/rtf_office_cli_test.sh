#!/bin/sh
# An RTF export as a word processor shows it: LibreOffice converts a
# document with a start diagram, a diagram in a comment, variations (a
# bracketed paragraph with inline alternatives), Cyrillic names and a
# backslash to PDF; the PDF's text holds the moves, names and comments, and
# its first page shows the start diagram as a board of dark squares and
# pieces drawn in the "Veltra Draughts" font, not as letters. LibreOffice
# sees the font of the source tree only (a private font configuration and
# profile), so the test does not depend on what is installed for the user.
. "$(dirname "$0")/lib.sh"
FONTS="$(cd "$(dirname "$0")/../../data/fonts" && pwd)"
cd "$TMP" || exit 1
for tool in soffice pdftotext pdftoppm python3; do
  command -v $tool >/dev/null 2>&1 || fail "$tool is missing (scripts/install-deps --tests installs it)"
done

cat > games.pdn <<'EOF'
[White "Ivanov"]
[Black "Петров"]
[Event "Open Cup"]
[Site "Riga"]
[Date "1999.05.07"]
[Result "1/2-1/2"]
[GameType "25"]
[FEN "B:Wa1,c1,e1,g1,b2,d2,f2,h2,a3,e3,g3,d4:Bb6,d6,f6,h6,a7,c7,e7,g7,b8,d8,f8,h8."]

1... f6-g5 {a good move \ with a backslash[#]as the diagram shows} 2. g3-h4
( 2. b2-c3 b6-a5 ( 2... g7-f6 ) ) 2... e7-f6 1/2-1/2

[White "Somchai"]
[GameType "31"]

*
EOF
# A program folder whose settings ask for results as 1-0, 1/2-1/2 (the draw drawn with "½").
mkdir home
printf '[Main]\r\nResType=0\r\n' | iconv -f UTF-8 -t UTF-16 > home/dudado36.ini
expect 0 --home home db import club games.pdn
expect 0 --home home db export club doc.rtf --rtf
[ -s doc.rtf ] || fail "no RTF written"

cat > fonts.conf <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>$FONTS</dir>
  <cachedir>$TMP/fontcache</cachedir>
</fontconfig>
EOF
FONTCONFIG_FILE="$TMP/fonts.conf" HOME="$TMP" timeout 600 soffice -env:UserInstallation="file://$TMP/profile" \
  --headless --convert-to pdf --outdir "$TMP" doc.rtf >soffice.log 2>&1
[ -s doc.pdf ] || fail "LibreOffice made no PDF: $(cat soffice.log)"

# The text: headings, title, moves with their numbers, variation brackets,
# inline alternatives, comments, the drawn result.
pdftotext -layout doc.pdf doc.txt || fail "pdftotext"
for want in "1. Ivanov - Петров" "Open Cup, Riga, 07.05.1999" "1...f6-g5" "a good move \\ with a backslash" \
            "as the diagram shows" "2.g3-h4" "[ 2.b2-c3 b6-a5 ( 2...g7-f6 ) ]" "2...e7-f6" "½-½" "2. Somchai"; do
  grep -qF -- "$want" doc.txt || fail "PDF text lacks \"$want\": $(cat doc.txt)"
done

# The first diagram on page 1 (the start position of game 1), measured on
# a greyscale picture: found by its top frame line, cut into 8 x 8 squares.
pdftoppm -r 200 -gray -f 1 -l 1 doc.pdf page || fail "pdftoppm"
python3 - page-1.pgm <<'EOF' || fail "the diagram is not drawn as a board"
import sys

data = open(sys.argv[1], "rb").read()
parts, pos = [], 0
while len(parts) < 4:  # P5, width, height, maxval
    while data[pos:pos + 1].isspace():
        pos += 1
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    parts.append(data[pos:end])
    pos = end
w, h = int(parts[1]), int(parts[2])
pix = data[pos + 1:pos + 1 + w * h]
dark = lambda x, y: pix[y * w + x] < 128

def longest_run(y):
    best, start, run_start = (0, 0, 0), None, 0
    for x in range(w + 1):
        d = x < w and dark(x, y)
        if d and start is None:
            start = x
        if not d and start is not None:
            if x - start > best[0]:
                best = (x - start, start, x)
            start = None
    return best

# The top frame line: the first rows with a dark run wider than any text.
rows = [(y, longest_run(y)) for y in range(h)]
frame = [(y, r) for y, r in rows if r[0] > w // 10]
if not frame:
    sys.exit("no frame line found")
top = frame[0][0]
length, x0, x1 = frame[0][1]
y = top
while rows[y][1][0] > w // 10:
    y += 1
board_top = y
bottoms = [yy for yy, r in frame if yy > board_top + 10]
if not bottoms:
    sys.exit("no bottom frame line")
board_bottom = bottoms[0]
cell_w = length / (8 + 2 * 0.09)
left = x0 + 0.09 * cell_w
cell_h = (board_bottom - board_top) / 8
print("cell %.1f x %.1f px" % (cell_w, cell_h))
if abs(cell_w - cell_h) > 0.15 * cell_w:
    sys.exit("squares are not square: lines do not touch")

classes = {"light": 0, "empty": 0, "black": 0, "white": 0, "other": 0}
for r in range(8):
    for c in range(8):
        xs = range(int(left + (c + 0.08) * cell_w), int(left + (c + 0.92) * cell_w))
        ys = range(int(board_top + (r + 0.08) * cell_h), int(board_top + (r + 0.92) * cell_h))
        f = sum(dark(x, yy) for x in xs for yy in ys) / (len(xs) * len(ys))
        kind = ("light" if f < 0.1 else "empty" if f > 0.95 else "black" if f > 0.75 else
                "white" if 0.4 < f < 0.72 else "other")
        classes[kind] += 1
print(classes)
want = {"light": 32, "empty": 8, "black": 12, "white": 12, "other": 0}
if classes != want:
    sys.exit("squares seen %s, expected %s" % (classes, want))
EOF
exit 0
