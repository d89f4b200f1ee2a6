#!/usr/bin/env bash
# Fails when a shared library or plug-in of the family exports more than it means to. Symbols are
# hidden by default: a library exports only what its export macro marks (all of it in namespace
# kvn), a plug-in only Qt's entry points. Left out of the check: instantiations of the standard
# library's and Qt's own templates and inline functions (those libraries mark them visible
# themselves) and the toolchain's symbols.
# Usage: scripts/check-exports.sh [--library] lib.so... [--plugin] module.so...
set -euo pipefail

# The outermost name a mangled symbol is declared in: "kvn" for _ZN3kvn7Profile..., "St" for
# std::, the plain name for a C symbol.
outermost() {
    local symbol=$1
    # Prefixes: typeinfo, its name, vtable, VTT, guard variable, construction vtable, thunks; a
    # local static's symbol (_ZZ) starts with the function it is in.
    local prefix='(T[ISVT]|GV|TC|Th[0-9]+_|Thn[0-9]+_|Tv[0-9]+_n?[0-9]+_|Tvn[0-9]+_n?[0-9]+_)?Z?'
    if [[ $symbol =~ ^_Z${prefix}N?[rVKRO]*(St|S[absiod]|[0-9]+) ]]; then
        local tail=${symbol:${#BASH_REMATCH[0]}}
        case ${BASH_REMATCH[2]} in
        St | S[absiod]) echo std ;;
        *) echo "${tail:0:${BASH_REMATCH[2]}}" ;;
        esac
    elif [[ $symbol =~ ^_ZT[IS][PRKF]*[vbcahstijlmxyfdeF] ]]; then
        echo builtin # the type information of a built-in or function type
    else
        echo "$symbol"
    fi
}

status=0
kind=library
for file in "$@"; do
    case $file in
    --library) kind=library && continue ;;
    --plugin) kind=plugin && continue ;;
    esac
    if [[ ! -f $file ]]; then
        printf '%s: no such file\n' "$file" >&2
        status=1
        continue
    fi
    if ! symbols=$(nm -D --defined-only "$file" | awk '{ print $NF }'); then
        printf '%s: its symbols cannot be read\n' "$file" >&2
        status=1
        continue
    fi
    unexpected=()
    count=0
    while read -r symbol; do
        [[ -n $symbol ]] || continue
        ((++count))
        case $(outermost "$symbol") in
        std | builtin | __gnu_cxx | __cxxabiv1 | Q* | qt_plugin_* | _init | _fini | __bss_start | \
            _edata | _end) ;;
        __odr_asan* | __asan* | __ubsan* | __sancov*) ;;
        kvn | qt_*) [[ $kind == library ]] || unexpected+=("$symbol") ;;
        *) unexpected+=("$symbol") ;;
        esac
    done <<<"$symbols"
    if ((${#unexpected[@]} > 0)); then
        printf '%s exports %d symbol(s) it does not mean to, for example:\n' "$file" \
            "${#unexpected[@]}" >&2
        printf '%s\n' "${unexpected[@]:0:10}" | c++filt | sed 's/^/  /' >&2
        status=1
    else
        printf '%s: exports only what it means to (%d symbols)\n' "$file" "$count"
    fi
done
exit $status
