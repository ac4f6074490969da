"""Uploads of an exported site to a real FTP server (pyftpdlib on 127.0.0.1,
a free port, a temporary account): the remote files equal the local ones
byte for byte; a wrong password, a refused connection and a server that
drops the connection midway give clear messages, and the page is never left
half sent under its own name."""
import filecmp
import logging
import os
import socket
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

from export_lib import Tool, check


class DroppingHandler(FTPHandler):
    """Drops the connection when the second game page is sent."""

    def ftp_STOR(self, file, mode="w"):
        if "game2" in file:
            self.close()
            return
        return super().ftp_STOR(file, mode)


def serve(handler_class, root):
    authorizer = DummyAuthorizer()
    authorizer.add_user("player", "s3cret", root, perm="elradfmwMT")
    handler = type("Handler", (handler_class,), {})
    handler.authorizer = authorizer
    handler.banner = "test server"
    server = FTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.2}, daemon=True)
    thread.start()
    return server, server.socket.getsockname()[1]


def settings(tool, port, password="s3cret", plain=0):
    tool.settings("[FTP]\nSite=127.0.0.1:%d\nUser=player\nPass=%s\nFolder=www\nFileName=site\n"
                  "WebFolder=http://example.org/www\nPlainFtp=%d\nServiceHost=127.0.0.1:%d\nServiceUser=player\n"
                  "ServicePass=%s\nServiceAddress=http://example.org/files/\n" % (port, password, plain, port, password))


def files_below(root):
    out = []
    for folder, _, names in os.walk(root):
        out += [os.path.relpath(os.path.join(folder, n), root) for n in names]
    return sorted(out)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def main():
    logging.basicConfig(level=logging.WARNING)  # the server's own log stays quiet
    tool = Tool(sys.argv[1])
    db = tool.database()
    local = os.path.join(tool.dir, "local")
    os.makedirs(local)
    tool.run("db", "export", db, os.path.join(local, "site.htm"), "--html")

    remote = os.path.join(tool.dir, "remote")
    os.makedirs(os.path.join(remote, "www"))
    server, port = serve(FTPHandler, remote)
    try:
        # The site uploaded (TLS asked for, the server offers none: plain FTP goes on).
        settings(tool, port)
        r = tool.run("db", "export", db, "site.htm", "--html", "--ftp")
        check("http://example.org/www/site.htm" in r.stdout, "address: " + r.stdout)
        sent = files_below(os.path.join(remote, "www"))
        check(sent == files_below(local), "remote files %s, local %s" % (sent, files_below(local)))
        for f in sent:
            check(filecmp.cmp(os.path.join(remote, "www", f), os.path.join(local, f), shallow=False), "differs: " + f)

        # The upload service: a random page name in the folder "http".
        os.makedirs(os.path.join(remote, "http"))
        r = tool.run("db", "export", db, "x.htm", "--html", "--plain", "--service")
        pages = [f for f in os.listdir(os.path.join(remote, "http")) if f.endswith(".htm")]
        check(len(pages) == 1 and len(pages[0]) == 14, "service pages: %s" % pages)
        check("http://example.org/files/" + pages[0] in r.stdout and "<iframe" in r.stdout, r.stdout)

        # A wrong password.
        settings(tool, port, password="wrong")
        r = tool.run("db", "export", db, "site2.htm", "--html", "--ftp", check=False)
        check(r.returncode == 1 and "refused the user name or the password" in r.stderr, "wrong password: " + r.stderr)
        check("wrong" not in r.stderr, "the password is shown: " + r.stderr)
    finally:
        server.close_all()

    # A refused connection.
    settings(tool, free_port())
    r = tool.run("db", "export", db, "site.htm", "--html", "--ftp", check=False)
    check(r.returncode == 1 and "Cannot connect to the FTP server 127.0.0.1:" in r.stderr, "refused: " + r.stderr)

    # A server that drops the connection midway: no page under its name.
    dropped = os.path.join(tool.dir, "dropped")
    os.makedirs(os.path.join(dropped, "www"))
    server, port = serve(DroppingHandler, dropped)
    try:
        settings(tool, port, plain=1)
        r = tool.run("db", "export", db, "site.htm", "--html", "--ftp", check=False)
        check(r.returncode == 1 and "FTP server 127.0.0.1:%d" % port in r.stderr, "dropped: " + r.stderr)
        left = files_below(os.path.join(dropped, "www"))
        check("site.htm" not in left and "site.files/game2.htm" not in left, "after a drop: %s" % left)
    finally:
        server.close_all()
    print("ftp upload: ok")


if __name__ == "__main__":
    main()
