#!/usr/bin/env bash
# scripts/check-layers on a small tree of its own, one file a case: the
# include crosses a layer or it does not, and the check must say so.
set -eu
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# file | include line | expected exit (0 passes, 1 fails)
cases='
driver/a.cpp|#include "platform/Crc.h"|0
platform/a.cpp|#include "driver/ILedgra.h"|1
platform/b.cpp|#  include "driver/ILedgra.h"|1
shell/a.cpp|#include "pages/status/fmuFont.h"|1
shell/b.cpp|#include "ledgra/LedgraComponent.h"|1
pages/fn/a.cpp|#include "pages/report/untReport.h"|0
pages/fn/b.cpp|#include "pages/status/fmuFont.h"|1
pages/status/a.cpp|#include "pages/status/fmuFont.h"|0
wizard/frame/a.cpp|#include "wizard/search/ComportUtils.h"|1
wizard/registration/a.h|#include "wizard/search/ComportUtils.h"|0
apps/tallytest/a.cpp|#include "pages/fn/fmuFN.h"|0
tests/fn/a.cpp|#include "apps/tallytest/PageTree.h"|0
driver/b.cpp|#include "ui_fmuFont.h"|0
driver/c.cpp|#include <pages/status/fmuFont.h>|1
driver/e.cpp|#include <QtCore/QString>|0
newfolder/a.cpp|#include "driver/ILedgra.h"|1
driver/d.cpp|#include "newfolder/a.h"|1
build/shell/a.cpp|#include "pages/status/fmuFont.h"|0
shell/buildinfo.cpp|#include "pages/status/fmuFont.h"|1
'
failed=0
while IFS='|' read -r file line expected; do
  [ -n "$file" ] || continue
  rm -rf "${tree:?}"/*
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$line" >"$tree/$file"
  rc=0
  "$check" "$tree" >/dev/null || rc=$?
  if [ "$rc" != "$expected" ]; then
    echo "FAIL: $file with '$line' exits $rc, expected $expected"
    failed=1
  fi
done <<<"$cases"
exit $failed
