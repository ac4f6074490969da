#!/bin/sh
# The desktop entry and the AppStream metadata pass the validators Debian and
# software centres use (when scripts/install-deps has installed them); the
# file-type definition is well-formed XML.
#   validate_test.sh SOURCE_DIR
src="$1"
fail() { echo "FAIL: $*"; exit 1; }
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$src/dist/veltra.desktop" || fail "desktop-file-validate"
else
  echo "desktop-file-validate is not installed: desktop entry not checked"
fi
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net --pedantic "$src"/dist/*.metainfo.xml || fail "appstreamcli validate"
else
  echo "appstreamcli is not installed: metainfo not checked"
fi
/usr/bin/python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$src/dist/veltra-mime.xml" ||
  fail "veltra-mime.xml is not well-formed"
exit 0
