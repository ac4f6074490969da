"""GIF diagrams written by veltra-cli, decoded by PIL: size, square colours
and pieces on a few squares, the reversed board and the main-line series."""
import glob
import os
import sys

from PIL import Image

from export_lib import GAMES_PDN, Tool, check

LIGHT, DARK = (227, 240, 240), (64, 128, 128)


def centre(img, column, row, cells, cell_px):
    """Pixel at the centre of a cell (column, row from the top) of the board."""
    s = img.size[0] / 920.0
    top = 42 + (840 - rows_px(cells, cell_px)) // 2 if cells == (10, 8) else 42
    return img.getpixel((int((42 + cell_px * column + cell_px // 2) * s), int((top + cell_px * row + cell_px // 2) * s)))


def cell_mean(img, column, row, cell_px):
    """Mean brightness of the middle half of a cell of a 10x10 or 8x8 board."""
    s = img.size[0] / 920.0
    x0, y0 = (42 + cell_px * column + cell_px // 4) * s, (42 + cell_px * row + cell_px // 4) * s
    box = img.crop((int(x0), int(y0), int(x0 + cell_px * s / 2), int(y0 + cell_px * s / 2)))
    pixels = list(box.getdata())
    return sum(brightness(p) for p in pixels) / len(pixels)


def rows_px(cells, cell_px):
    return cells[1] * cell_px


def brightness(rgb):
    return sum(rgb) / 3


def main():
    tool = Tool(sys.argv[1])
    d = tool.dir
    out = os.path.join(d, "start.png")
    tool.run("diagram", "--gif", out, "--variant", "russian", "--size", "300")
    img = Image.open(os.path.join(d, "start.gif"))
    check(img.format == "GIF", "not a GIF file: %s" % img.format)
    img = img.convert("RGB")
    check(img.size == (300, 300), "size %s" % (img.size,))
    at = lambda c, r: centre(img, c, r, (8, 8), 105)
    check(at(0, 0) == LIGHT, "a8 is not a light square: %s" % (at(0, 0),))
    check(at(0, 3) == DARK, "a5 is not an empty dark square: %s" % (at(0, 3),))
    check(brightness(at(1, 0)) < 90, "no black man on b8: %s" % (at(1, 0),))
    check(brightness(at(0, 7)) > 170, "no white man on a1: %s" % (at(0, 7),))

    # The board turned: White's men at the top, a1 in the top-right corner.
    tool.run("diagram", "--gif", os.path.join(d, "rev"), "--variant", "russian", "--size", "300", "--reversed")
    rev = Image.open(os.path.join(d, "rev.gif")).convert("RGB")
    at = lambda c, r: centre(rev, c, r, (8, 8), 105)
    check(brightness(at(7, 0)) > 170 and brightness(at(0, 7)) < 90, "reversed board not turned")

    # International at the full canvas size, one king from a FEN.
    tool.run("diagram", "--gif", os.path.join(d, "intl.gif"), "--variant", "international", "--size", "920",
             "--fen", "W:WK46:B5.")
    intl = Image.open(os.path.join(d, "intl.gif")).convert("RGB")
    check(intl.size == (920, 920), "size %s" % (intl.size,))
    at = lambda c, r: centre(intl, c, r, (10, 10), 84)
    check(cell_mean(intl, 0, 9, 84) > 170, "no white king on 46 (bottom-left)")
    check(cell_mean(intl, 9, 0, 84) < 90, "no black man on 5 (top-right)")
    check(at(1, 1) == LIGHT and at(2, 1) == DARK, "square colours of the 10x10 board")

    # The main line of the first game: 5 moves, 6 pictures.
    pdn = os.path.join(d, "games.pdn")
    with open(pdn, "w", encoding="cp1251") as f:
        f.write(GAMES_PDN)
    tool.run("diagram", "--gif", os.path.join(d, "B.gif"), "--pdn", pdn, "--main-line", "--size", "115")
    series = sorted(os.path.basename(p) for p in glob.glob(os.path.join(d, "B_*.gif")))
    check(series == ["B_%03d.gif" % k for k in range(1, 7)], "series %s" % series)
    first = Image.open(os.path.join(d, "B_001.gif")).convert("RGB")
    second = Image.open(os.path.join(d, "B_002.gif")).convert("RGB")
    check(first.size == (115, 115), "size of the series")
    # c3 (column 2, row 5 from the top) holds a man before c3-d4 and is empty after it.
    c3 = lambda img: centre(img, 2, 5, (8, 8), 105)
    d4 = lambda img: centre(img, 3, 4, (8, 8), 105)
    check(brightness(c3(first)) > 170 and c3(second) == DARK, "c3 after c3-d4: %s" % (c3(second),))
    check(d4(first) == DARK and brightness(d4(second)) > 170, "d4 after c3-d4")

    # Sizes outside 115..920 are refused.
    r = tool.run("diagram", "--gif", os.path.join(d, "x.gif"), "--size", "114", check=False)
    check(r.returncode == 2 and not os.path.exists(os.path.join(d, "x.gif")), "size 114 accepted")
    print("gif export: ok")


if __name__ == "__main__":
    main()
