#!/bin/sh
# Runs a gettext tool and passes on what it reports, except its warning that
# a message holds '\r': the program's texts keep their CR LF on purpose.
err=$(mktemp)
trap 'rm -f "$err"' EXIT
rc=0
"$@" 2>"$err" || rc=$?
grep -v "should not contain the '\\\\r' escape sequence" "$err" >&2
exit $rc
