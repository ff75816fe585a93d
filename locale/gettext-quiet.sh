#!/bin/sh
# Runs a gettext tool and passes on what it reports, except its warning that
# a message holds '\r' (the program's texts keep their CR LF on purpose) and
# its three-line warning about an empty string, which the extraction of
# every literal of the register's tables meets (a text field's empty default).
err=$(mktemp)
trap 'rm -f "$err"' EXIT
rc=0
"$@" 2>"$err" || rc=$?
grep -v "should not contain the '\\\\r' escape sequence" "$err" |
  awk '/warning: Empty msgid\./ { skip = 3 } skip > 0 { --skip; next } { print }' >&2
exit $rc
