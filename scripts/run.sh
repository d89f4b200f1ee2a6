#!/usr/bin/env bash
# Installs what is missing, builds (release preset) and starts the workbench on the sample database.
# Without a display the program runs under Xvfb, takes a screenshot of itself at work and exits.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release
cmake --build --preset release

bin=build/release/bin
if [ ! -x "$bin/tavolo" ]; then
    # The workbench is not built yet: show what the component host can create.
    exec "$bin/halvera-host" --list
fi

# The sample shop database, registered as the data source "HalveraSample" for this run.
samples/make-sample-db.sh build/release/sample >/dev/null
export ODBCINI=$PWD/build/release/sample/odbc.ini
echo "run: sample data source HalveraSample ($ODBCINI)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$bin/tavolo"
fi

shot=${HALVERA_SCREENSHOT:-$PWD/build/tavolo-screenshot.png}
script=$(mktemp /tmp/tavolo-run.XXXXXX.ui)
trap 'rm -f "$script"' EXIT
# Connect to the sample data source from the connect dialog, run a query, show its rows.
cat >"$script" <<STEPS
wait-idle
click cmdConectar
click treConexiones/HalveraSample
click cmdAccion_0
wait-idle
click cmdAccion_4
set txtQuery SELECT c.name, o.ordered_at, o.shipped_at\nFROM customers c JOIN orders o ON o.customer_id = c.customer_id\nWHERE o.shipped_at IS NULL\nORDER BY o.ordered_at
key txtQuery F5
wait-idle
wait 1000
screenshot $shot
STEPS
echo "run: no display; running tavolo under Xvfb"
HALVERA_UI_SCRIPT=$script xvfb-run -a -s "-screen 0 1280x900x24" "$bin/tavolo"
echo "run: screenshot of tavolo at work written to $shot"
