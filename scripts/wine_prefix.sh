# Sourced by the scripts that run Windows programs under wine.
#
# new_wine_prefix <folder>: a wine prefix in <folder> unless it has one, copied from this
# machine's fresh prefix, which is made once (wineboot takes about a minute) under the user's
# cache folder, per wine version.
new_wine_prefix() {
    local prefix=$1
    [[ -f $prefix/system.reg ]] && return 0
    local cache=${XDG_CACHE_HOME:-$HOME/.cache}/dazzloom
    local version
    version=$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' _)
    local template=$cache/wine-prefix-${version:-unknown}
    mkdir -p "$cache"
    (
        flock 9
        if [[ ! -f $template/system.reg ]]; then
            echo "wine: making this machine's fresh prefix $template (once)" >&2
            rm -rf "$template.partial"
            # a fresh prefix offers Mono and Gecko in dialogs nobody answers; no test needs them
            WINEPREFIX=$template.partial WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all \
                timeout 300 xvfb-run -a wineboot -i >/dev/null 2>&1 || true
            WINEPREFIX=$template.partial timeout 60 wineserver -w || true
            if [[ ! -f $template.partial/system.reg ]]; then
                echo "wine: wineboot made no prefix" >&2
                exit 1
            fi
            mv -T "$template.partial" "$template"
        fi
    ) 9>"$cache/wine-prefix.lock"
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    cp -a "$template" "$prefix"
}
