"""The exported framed site in headless Chromium, opened from the file
system: the board frame follows "next" and the arrow keys with the right
pieces and back, a click on a move shows its position, markup in names stays
text; the plain page shows its static diagrams.

Chromium runs without flags that lift its rules for files: pages opened from
the disk are of different origins to it, so the frames talk through messages
only, which arrive a moment later (the checks wait for the board)."""
import os
import shutil
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from export_lib import Tool, check


def board(driver):
    """The 144 image names of the board frame, as the digits of the board string."""
    driver.switch_to.default_content()
    driver.switch_to.frame(0)
    digits = {"light.gif": "0", "dark.gif": "1", "w.gif": "2", "b.gif": "3", "wk.gif": "4", "bk.gif": "5",
              "clear.gif": "6"}
    srcs = driver.execute_script("return Array.from(document.images).map(function(i){return i.src;});")
    return "".join(digits[s.rsplit("/", 1)[1]] for s in srcs)


def board_when(driver, condition, seconds=10):
    """The board once `condition` holds for it (a page loading in a frame
    fills the board when its load ends); the last one read otherwise."""
    end = time.time() + seconds
    b = board(driver)
    while not condition(b) and time.time() < end:
        time.sleep(0.05)
        b = board(driver)
    return b


def square(b, name):
    """Digit of an 8x8 square such as "c3" in a board string."""
    column, rank = ord(name[0]) - ord("a"), int(name[1])
    return b[(2 + 8 - rank) * 12 + 2 + column]


def main():
    tool = Tool(sys.argv[1])
    db = tool.database()
    site = os.path.join(tool.dir, "site.htm")
    tool.run("db", "export", db, site, "--html", "--title", "Club <games>")
    plain = os.path.join(tool.dir, "plain.htm")
    tool.run("db", "export", db, plain, "--html", "--plain", "--size", "200")
    for f in ["site.files/brd.htm", "site.files/links.htm", "site.files/game3.htm", "site.files/site.pdn",
              "pics/w.gif", "pics/clear.gif", "plain.files/plain.pdn"]:
        check(os.path.exists(os.path.join(tool.dir, f)), "missing " + f)

    options = webdriver.ChromeOptions()
    for arg in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1200,800"]:
        options.add_argument(arg)
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    try:
        driver.get("file://" + site)
        start = board_when(driver, lambda b: b[24:36] == "660303030366")
        check(start[2 * 12:3 * 12] == "660303030366", "top row of the start: " + start[24:36])
        check(square(start, "c3") == "2" and square(start, "d4") == "1", "start position")

        # "next" (the ">" button): c3-d4 is played.
        driver.find_element(By.XPATH, "//input[@value='>']").click()
        b1 = board_when(driver, lambda b: square(b, "d4") == "2")
        check(square(b1, "c3") == "1" and square(b1, "d4") == "2", "after > : c3 %s d4 %s" % (square(b1, "c3"), square(b1, "d4")))
        # The arrow keys on the board frame: left goes back, right forward twice.
        driver.find_element(By.TAG_NAME, "body").send_keys(Keys.ARROW_LEFT)
        check(board_when(driver, lambda b: b == start) == start, "the left arrow did not go back to the start")
        driver.switch_to.default_content()
        driver.switch_to.frame(0)
        body = driver.find_element(By.TAG_NAME, "body")
        body.send_keys(Keys.ARROW_RIGHT)
        board_when(driver, lambda b: square(b, "d4") == "2")
        driver.switch_to.default_content()
        driver.switch_to.frame(0)
        driver.find_element(By.TAG_NAME, "body").send_keys(Keys.ARROW_RIGHT)
        b2 = board_when(driver, lambda b: square(b, "g5") == "3")
        check(square(b2, "f6") == "1" and square(b2, "g5") == "3", "after two right arrows")
        # "rev." turns the board string.
        driver.find_element(By.XPATH, "//input[@value='rev.']").click()
        check(board_when(driver, lambda b: b == b2[::-1]) == b2[::-1], "rev. did not turn the board")
        driver.find_element(By.XPATH, "//input[@value='rev.']").click()
        board_when(driver, lambda b: b == b2)

        # A click on the variation 1...f6-e5 in the game frame, then on its capture.
        driver.switch_to.default_content()
        driver.switch_to.frame("game")
        driver.find_element(By.PARTIAL_LINK_TEXT, "f6-e5").click()
        bv = board_when(driver, lambda b: square(b, "e5") == "3")
        check(square(bv, "e5") == "3" and square(bv, "f6") == "1" and square(bv, "g5") == "1", "variation position")
        driver.switch_to.default_content()
        driver.switch_to.frame("game")
        heading = driver.find_element(By.TAG_NAME, "font").text
        check(heading == "Ivanov <b> - Petrov & Co", "heading: %r" % heading)
        check(len(driver.find_elements(By.TAG_NAME, "script")) == 1, "markup of a name became a tag")
        check(len(driver.find_elements(By.CSS_SELECTOR, "center img")) == 1, "the [#] diagram of the game")

        # The game list: three links; the International game fills a 10x10 board.
        driver.switch_to.default_content()
        driver.switch_to.frame(1)
        links = driver.find_elements(By.CSS_SELECTOR, "a[target=game]")
        check(len(links) == 4, "links: %d" % len(links))  # three games and the PDN file
        links[1].click()
        driver.switch_to.default_content()
        intl = board_when(driver, lambda b: b[12:24] == "603030303036")
        check(intl[12:24] == "603030303036", "International start row: " + intl[12:24])

        # The plain page: its diagrams are loaded pictures of the chosen size.
        driver.get("file://" + plain)
        sizes = driver.execute_script(
            "return Array.from(document.images).map(function(i){return [i.getAttribute('src'), i.naturalWidth];});")
        check(sizes == [["plain.files/1.gif", 200], ["plain.files/2.gif", 200]], "plain page pictures: %s" % sizes)
        if os.environ.get("VELTRA_SCREENSHOT"):
            driver.get("file://" + site)
            driver.save_screenshot(os.environ["VELTRA_SCREENSHOT"])
    finally:
        driver.quit()
    print("html site: ok")


if __name__ == "__main__":
    main()
