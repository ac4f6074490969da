"""Shared pieces of the export tests: a program folder, a small database of
games made with veltra-cli, and running the tool."""
import os
import subprocess
import sys
import tempfile

# Three games: a Russian game with a variation, marks, a diagram comment and
# a name with markup; an International game; a Russian game from a set-up
# position (its start is drawn on the plain page).
GAMES_PDN = """[White "Ivanov <b>"]
[Black "Petrov & Co"]
[Event "Club cup"]
[Site "Riga"]
[Result "2-0"]
[GameType "25"]

1. c3-d4 {a quiet start [#]} f6-g5 ( 1... f6-e5 2. d4xf6 g7xe5 ) 2. b2-c3! g7-f6 3. a1-b2 2-0

[White "Kowalski"]
[Black "Nowak"]
[Event "Open"]
[Result "1-1"]
[GameType "20"]

1. 32-28 19-23 2. 28x19 14x23 1-1

[White "Set"]
[Black "Up"]
[Result "*"]
[GameType "25"]
[Setup "1"]
[FEN "W:Wc3,e3:Bf6,h6."]

1. c3-d4 *
"""


class Tool:
    def __init__(self, cli, keep=None):
        self.cli = cli
        self.tmp = tempfile.TemporaryDirectory(prefix="veltra-export-")
        self.dir = self.tmp.name
        self.home = os.path.join(self.dir, "home")

    def run(self, *args, check=True):
        r = subprocess.run([self.cli, "--home", self.home, *args], capture_output=True, text=True, timeout=120)
        if check and r.returncode != 0:
            sys.exit("veltra-cli %s failed (%d): %s%s" % (" ".join(args), r.returncode, r.stdout, r.stderr))
        return r

    def database(self):
        pdn = os.path.join(self.dir, "games.pdn")
        with open(pdn, "w", encoding="cp1251") as f:
            f.write(GAMES_PDN)
        db = os.path.join(self.dir, "club")
        self.run("db", "import", db, pdn)
        return db

    def settings(self, text):
        """Writes the settings file of the program folder (UTF-16 with BOM)."""
        os.makedirs(self.home, exist_ok=True)
        with open(os.path.join(self.home, "dudado36.ini"), "w", encoding="utf-16") as f:
            f.write(text)


def fail(message):
    sys.exit("FAIL: " + message)


def check(condition, message):
    if not condition:
        fail(message)
