#!/bin/sh
# The stand-in backend for a Windows test program under wine, which can start a Linux program
# but neither read its output nor stop it, nor is it its parent (wine starts it detached):
#   wine_backend.sh <program> <data folder> <argument>...
# The backend's first line goes to <data>/.backend-out; it is stopped when <data>/.backend-stop
# appears, and <data>/.backend-done says it has ended. When DAZZ_WINE_BACKEND_PIDS names a
# file, the backend's process id is added to it, so that the run that started the test program
# can stop a backend the program left behind (scripts/win_test.sh).
program=$1
data=$2
shift 2
"$program" --data "$data" "$@" >"$data/.backend-out" &
backend=$!
if [ -n "${DAZZ_WINE_BACKEND_PIDS:-}" ]; then
    echo "$backend" >>"$DAZZ_WINE_BACKEND_PIDS"
fi
while kill -0 "$backend" 2>/dev/null && [ ! -e "$data/.backend-stop" ]; do
    sleep 0.05
done
kill "$backend" 2>/dev/null
wait "$backend"
: >"$data/.backend-done"
