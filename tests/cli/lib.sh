# Shared pieces of the veltra-cli tests: a scratch folder and checks of exit
# codes and error lines. Sourced by each *_test.sh with the tool's path in $1.
CLI="$1"
DATA="$(dirname "$CLI")"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# expect CODE ARGS...: the command exits with CODE; on an error (CODE > 0) it
# writes exactly one line on stderr. The line is kept in $err, stdout in $out.
expect() {
  want=$1; shift
  out=$("$CLI" "$@" 2>"$TMP/stderr"); rc=$?
  err=$(cat "$TMP/stderr")
  [ "$rc" -eq "$want" ] || fail "exit $rc (not $want) for: $* :: $err"
  if [ "$want" -ne 0 ]; then
    [ "$(printf '%s\n' "$err" | grep -c .)" -eq 1 ] || fail "stderr not one line for: $* :: $err"
  fi
}

# Both texts are on one line of stderr.
err_says() { printf '%s\n' "$err" | grep -q -- "$1" || fail "error does not say \"$1\": $err"; }
