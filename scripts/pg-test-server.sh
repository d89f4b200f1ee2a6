# A throw-away PostgreSQL server on a local port for the database tests.
# Source this file, then call pg_test_server_start; it exports HALVERA_TEST_PG_CONNECT, an ODBC
# connection string for the "test" database. pg_test_server_stop removes the server and its data.
# Without a PostgreSQL installation the tests that need it skip.

pg_test_server_start()
{
    local bin
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
        echo "pg-test-server: no PostgreSQL installation; database tests that need it will skip"
        return 0
    fi
    PG_TEST_PORT=${PG_TEST_PORT:-55432}
    PG_TEST_ROOT=$(mktemp -d /tmp/halvera-pg.XXXXXX)
    local run=()
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres:postgres "$PG_TEST_ROOT"
        run=(runuser -u postgres --)
    fi
    "${run[@]}" "$bin/initdb" -D "$PG_TEST_ROOT/data" -A trust -U postgres -E UTF8 --no-sync >/dev/null
    "${run[@]}" "$bin/pg_ctl" -D "$PG_TEST_ROOT/data" -l "$PG_TEST_ROOT/server.log" -w \
        -o "-p $PG_TEST_PORT -k $PG_TEST_ROOT -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off" \
        start >/dev/null
    "${run[@]}" psql -h 127.0.0.1 -p "$PG_TEST_PORT" -U postgres -qc "CREATE DATABASE test"
    export HALVERA_TEST_PG_CONNECT="DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;Port=$PG_TEST_PORT;Database=test;UID=postgres"
    PG_TEST_BIN=$bin
    PG_TEST_RUN=("${run[@]}")
    echo "pg-test-server: PostgreSQL on 127.0.0.1:$PG_TEST_PORT (data in $PG_TEST_ROOT)"
}

pg_test_server_stop()
{
    if [ -n "${PG_TEST_ROOT:-}" ] && [ -d "$PG_TEST_ROOT/data" ]; then
        "${PG_TEST_RUN[@]}" "$PG_TEST_BIN/pg_ctl" -D "$PG_TEST_ROOT/data" -m fast -w stop >/dev/null || true
        rm -rf "$PG_TEST_ROOT"
    fi
}
