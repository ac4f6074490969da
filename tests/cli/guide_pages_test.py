"""The Help pages (data/Docs/*.htm, the user guide that Help opens) in
headless Chromium, opened from the file system as the program opens them:
every picture loads, every link inside a page reaches an element of that
id, every link to a file of the folder reaches an existing file (and its
id), and the pages link each other."""
import glob
import os
import shutil
import sys
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

DOCS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "Docs"))


def fail(message):
    sys.exit("guide pages: " + message)


def open_browser():
    options = webdriver.ChromeOptions()
    for arg in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=1200,800"]:
        options.add_argument(arg)
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


def page_problems(driver, path, ids_of):
    """What does not resolve on one page, one line each."""
    driver.get("file://" + urllib.parse.quote(path))
    problems = []
    pictures = driver.execute_script(
        "return Array.from(document.images).map(function(i){"
        "return [i.getAttribute('src'), i.complete && i.naturalWidth > 0, i.getAttribute('alt')];});")
    for src, loaded, alt in pictures:
        if not loaded:
            problems.append("the picture %s does not load" % src)
        if not alt:
            problems.append("the picture %s has no alt text" % src)
    links = driver.execute_script(
        "return Array.from(document.querySelectorAll('a[href]')).map(function(a){return a.getAttribute('href');});")
    for href in links:
        parsed = urllib.parse.urlparse(href)
        if parsed.scheme in ("http", "https", "mailto"):
            continue
        if parsed.scheme or parsed.netloc:
            problems.append("the link %s leaves the folder" % href)
            continue
        target = path if not parsed.path else os.path.normpath(
            os.path.join(os.path.dirname(path), urllib.parse.unquote(parsed.path)))
        if not os.path.isfile(target):
            problems.append("the link %s names a missing file" % href)
        elif parsed.fragment and target.endswith(".htm") and parsed.fragment not in ids_of(target):
            problems.append("the link %s names no element of its page" % href)
    return problems, len(pictures), len(links)


def main():
    pages = sorted(glob.glob(os.path.join(DOCS, "*.htm")))
    names = [os.path.basename(p) for p in pages]
    for wanted in ("English.htm", "Russian.htm"):
        if wanted not in names:
            fail("%s is missing from %s" % (wanted, DOCS))
    driver = open_browser()
    ids = {}

    def ids_of(target):
        if target not in ids:
            current = driver.current_url
            driver.get("file://" + urllib.parse.quote(target))
            ids[target] = set(driver.execute_script(
                "return Array.from(document.querySelectorAll('[id],a[name]'))"
                ".map(function(e){return e.id || e.getAttribute('name');});"))
            driver.get(current)
        return ids[target]

    problems = []
    try:
        for path in pages:
            found, pictures, links = page_problems(driver, path, ids_of)
            problems += ["%s: %s" % (os.path.basename(path), p) for p in found]
            print("%s: %d pictures, %d links" % (os.path.basename(path), pictures, links))
    finally:
        driver.quit()
    for a, b in (("English.htm", "Russian.htm"), ("Russian.htm", "English.htm")):
        with open(os.path.join(DOCS, a), encoding="utf-8") as f:
            if 'href="%s"' % b not in f.read():
                problems.append("%s: no link to %s" % (a, b))
    if problems:
        fail("\n  " + "\n  ".join(dict.fromkeys(problems)))
    print("guide pages: ok")


if __name__ == "__main__":
    main()
