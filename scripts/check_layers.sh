#!/usr/bin/env bash
# Fails, naming file and line, when a file of app/ includes a header of a folder on a higher
# floor than its own: the floors below are the order in which the folders may lean on each
# other. A folder of app/ that has no floor here fails too, so that a new one gets its place.
# Includes of folders outside app/ (the host's engine/, runner/, plugins) are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."

# dazz_core: helpers, texts, models and their labels, the local database and sync, the
# repositories, services and the state holders.
# dazz_ui: the theme, widgets, the overlays over the window, the desktop's screens, the phone
# layout's screens (which may use the desktop's), and the module's root files.
floors='
utils 1
l10n 2
models 3
sync 4
repos 5
services 6
blocs 7
styles 10
widgets 11
overlays 12
desktop 13
mobile 14
. 15
'

status=0
# folders that hold files (git leaves emptied folders behind)
for name in $(find app -mindepth 2 -type f -printf '%P\n' | cut -d/ -f1 | sort -u); do
    if ! grep -qx "$name [0-9]*" <<<"$floors"; then
        echo "check_layers: app/$name/ has no floor; add it to the table in $0" >&2
        status=1
    fi
done

# file:line:include lines of every quoted include under app/
grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/' app |
    awk -v floors="$floors" '
        BEGIN {
            n = split(floors, lines, "\n")
            for (i = 1; i <= n; i++)
                if (split(lines[i], f, " ") == 2)
                    floor[f[1]] = f[2]
        }
        {
            file = $0
            sub(/:.*/, "", file)
            included = $0
            sub(/^[^"]*"/, "", included)
            sub(/".*/, "", included)
            own = (split(file, parts, "/") == 2) ? "." : parts[2]
            split(included, iparts, "/")
            target = iparts[1]
            if (!(own in floor) || !(target in floor) || target == ".")
                next
            if (floor[target] > floor[own]) {
                line = $0
                sub(/^[^:]*:/, "", line)
                sub(/:.*/, "", line)
                printf "%s:%s: %s (floor %d) includes %s (floor %d)\n", file, line, own,
                    floor[own], included, floor[target]
                bad++
            }
        }
        END { exit bad ? 1 : 0 }
    ' || status=1

if ((status != 0)); then
    echo "check_layers: includes above run from a lower folder to a higher one" >&2
    exit 1
fi
echo "check_layers: every include of app/ runs down or within its folder"
