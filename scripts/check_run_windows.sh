#!/usr/bin/env bash
# The Windows program as a user starts it: scripts/run.sh --windows under wine on a virtual
# display, with a fresh user folder and stand-in. An account is made at the stand-in, the
# program is signed in with the keyboard as a user would (e-mail, Enter, password, Enter), and
# the screens before and after are saved as build-win/screenshots/run-sign-in.png and
# run-collection.png. Fails when the program does not open its window, the stand-in sees no
# sign-in, or the screen does not change from the sign-in page.
# Needs the Windows install folder (scripts/win_build.sh) and the optimised tree's backend.
set -euo pipefail
cd "$(dirname "$0")/.."

win_build_dir=${DAZZ_WIN_BUILD_DIR:-build-win}
shots=$PWD/$win_build_dir/screenshots
mkdir -p "$shots"

if [[ -z "${DAZZ_CHECK_RUN_DISPLAY:-}" ]]; then
    export DAZZ_CHECK_RUN_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

say() { echo "check_run_windows: $*" >&2; }
fail() {
    say "$*"
    say "the run's output: $work/run.log"
    exit 1
}

work=$(mktemp -d)
run_pid=""
cleanup() {
    if [[ -n "$run_pid" ]]; then
        kill -TERM "$run_pid" 2>/dev/null || true
        wait "$run_pid" 2>/dev/null || true
    fi
    timeout 20 wineserver -k >/dev/null 2>&1 || true
    [[ -n "${DAZZ_KEEP_CHECK_RUN:-}" ]] || rm -rf "$work"
}
trap cleanup EXIT

# a user folder, wine prefix and stand-in data of the run's own
export XDG_DATA_HOME=$work/data
export WINEPREFIX=$work/wineprefix
source scripts/wine_prefix.sh
new_wine_prefix "$WINEPREFIX"

DAZZ_WIN_BUILD_DIR=$win_build_dir scripts/run.sh --windows >"$work/run.log" 2>&1 &
run_pid=$!

# the stand-in's address, from run.sh's report
base=""
for _ in $(seq 600); do
    base=$(sed -n 's/^run.sh: backend at \(http:\/\/127\.0\.0\.1:[0-9]*\),.*/\1/p' "$work/run.log")
    [[ -n "$base" ]] && break
    kill -0 "$run_pid" 2>/dev/null || fail "run.sh ended before the stand-in started"
    sleep 0.5
done
[[ -n "$base" ]] || fail "the stand-in did not start"

email=windows.check@example.com
password=Secret-12345
toolkit=$base/identitytoolkit/v1/accounts
curl -sf -X POST -H 'Content-Type: application/json' \
    -d "{\"email\":\"$email\",\"password\":\"$password\",\"returnSecureToken\":true}" \
    "$toolkit:signUp" >"$work/sign-up.json" || fail "the stand-in made no account"
created=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["idToken"])' "$work/sign-up.json")

window=$(timeout 180 xdotool search --sync --onlyvisible --name '^DazzLoom$' | head -n 1) ||
    fail "no DazzLoom window within 3 minutes"
say "the window is up"
# the sign-in page settles, its focus in the e-mail field
sleep 8
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
import -window root "$shots/run-sign-in.png"

xdotool type --delay 40 "$email"
xdotool key Return
sleep 1
xdotool type --delay 40 "$password"
xdotool key Return

# the stand-in sees the sign-in; then the collection is given time to appear
signed_in=""
for _ in $(seq 120); do
    answer=$(curl -sf -X POST -H 'Content-Type: application/json' \
        -d "{\"idToken\":\"$created\"}" "$toolkit:lookup" || true)
    if python3 -c 'import json,sys
user = json.loads(sys.argv[1])["users"][0]
sys.exit(0 if int(user["lastLoginAt"]) > int(user["createdAt"]) else 1)' "$answer" 2>/dev/null; then
        signed_in=1
        break
    fi
    sleep 0.5
done
[[ -n "$signed_in" ]] || fail "the stand-in saw no sign-in within a minute"
sleep 10
import -window root "$shots/run-collection.png"

changed=$(compare -metric AE -fuzz 5% "$shots/run-sign-in.png" "$shots/run-collection.png" \
    null: 2>&1 || true)
changed=${changed%% *}
pixels=$((1600 * 1000))
say "signed in; $changed of $pixels pixels changed from the sign-in page"
# the window covers about half the screen; the collection page differs from the sign-in form in
# a tenth of it (a few hundred pixels, the text cursor, change while a page stays)
[[ "$changed" =~ ^[0-9]+$ ]] && ((changed > pixels / 50)) ||
    fail "the screen after signing in is the sign-in page still"
say "screenshots: $shots/run-sign-in.png, $shots/run-collection.png"
