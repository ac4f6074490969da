#!/bin/sh
# The manual pages and the bash completion made from the help texts: the
# pages render without warnings and hold every command; completion offers
# sub-commands, options, variant names and files by their extension.
#   help_files_test.sh HELP_FILES_DIR VELTRA_CLI
dir="$1"; cli="$2"
fail() { echo "FAIL: $*"; exit 1; }
if command -v man >/dev/null 2>&1; then
  for page in veltra veltra-cli; do
    text=$(MANWIDTH=80 man --warnings -l "$dir/man6/$page.6.gz" 2>"$dir/man-warnings") || fail "man $page"
    [ ! -s "$dir/man-warnings" ] || fail "man $page: $(cat "$dir/man-warnings")"
    printf '%s\n' "$text" | grep -q "^NAME" || fail "man $page has no NAME"
  done
  text=$(MANWIDTH=80 man -l "$dir/man6/veltra-cli.6.gz" 2>/dev/null)
  for c in $("$cli" help | sed -n 's/^  \([a-z][a-z-]*\)\( .*\)*$/\1/p' | sort -u); do
    printf '%s\n' "$text" | grep -q "^   $c\$" || fail "man veltra-cli has no section for $c"
  done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/games.pdn" "$work/notes.txt" "$work/club.vmd" "$work/club.vmn"
mkdir "$work/books"
out=$(cd "$work" && bash -c '
  . "$1/bash/veltra-cli"
  complete_line() { COMP_WORDS=($1 "$2"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=(); _veltra_cli
    printf "%s|%s\n" "$*" "$(printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " ")"; }
  complete_line "veltra-cli" "pe"
  complete_line "veltra-cli db" "im"
  complete_line "veltra-cli perft" "sp"
  complete_line "veltra-cli db import" ""
  complete_line "veltra-cli db import club.vmd" ""
  complete_line "veltra-cli db import club.vmd games.pdn --variant" "fr"
  complete_line "veltra-cli db import club.vmd games.pdn" "--v"
  complete_line "veltra-cli --home books analyse" "in"
  complete_line "veltra-cli perft russian 5 --engine" ""
' sh "$dir") || fail "completion script: $out"
expect() { printf '%s\n' "$out" | grep -qxF "$1" || fail "completion: expected \"$1\" in
$out"; }
expect "veltra-cli pe|perft "
expect "veltra-cli db im|import "
expect "veltra-cli perft sp|spanish spantsiretti "
expect "veltra-cli db import |books club.vmd "
expect "veltra-cli db import club.vmd |books games.pdn "
expect "veltra-cli db import club.vmd games.pdn --variant fr|frisian "
expect "veltra-cli db import club.vmd games.pdn --v|--variant "
expect "veltra-cli --home books analyse in|international "
expect "veltra-cli perft russian 5 --engine |bitboard mailbox "
exit 0
