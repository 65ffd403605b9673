#!/bin/sh
# SPDX-License-Identifier: MIT
# Wine around the Windows test run (see windows-tests.cmake).
#   wine-session.sh start WINE WINESERVER LOG
#   wine-session.sh stop  WINE WINESERVER LOG
# WINEPREFIX and WINEDEBUG come from the environment.
#
# start makes the prefix when it is new (tens of seconds), then leaves one
# Wine server and Wine's own background programs running for the tests that
# follow, so that each test does not start and wait out a server of its own
# (seconds each).  Everything Wine starts here has its standard streams on
# the log file, never on ctest's pipes: a background program holding one
# would make ctest wait for it.  The server ends at stop, or by itself a
# minute after the last program if the run is cut short.
set -u
action=$1 wine=$2 wineserver=$3 log=$4

case $action in
start)
  {
    "$wine" wineboot --init &&
    "$wineserver" -w &&
    "$wineserver" -p60 &&
    "$wine" cmd /c exit
  } </dev/null >"$log" 2>&1
  status=$?
  [ $status -eq 0 ] || cat "$log"
  exit $status
  ;;
stop)
  "$wineserver" -k </dev/null >>"$log" 2>&1
  exit 0
  ;;
esac
echo "usage: $0 start|stop WINE WINESERVER LOG" >&2
exit 2
