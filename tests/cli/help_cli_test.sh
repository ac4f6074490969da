#!/bin/sh
# veltra-cli COMMAND --help: every command explains itself with an example.
. "$(dirname "$0")/lib.sh"

commands=$("$CLI" help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p; s/^  \([a-z][a-z-]*\)$/\1/p' | sort -u)
[ "$(printf '%s\n' "$commands" | wc -l)" -ge 10 ] || fail "commands in the usage: $commands"
for c in $commands; do
  expect 0 "$c" --help
  printf '%s\n' "$out" | grep -q "^usage:" || fail "$c --help has no usage"
  printf '%s\n' "$out" | grep -q "^example" || fail "$c --help has no example"
  expect 0 help "$c"
done
exit 0
