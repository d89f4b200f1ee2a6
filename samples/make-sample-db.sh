#!/usr/bin/env bash
# Builds the sample database of a small shop (SQLite) into the folder given as argument, and a
# user data-source file beside it that registers it as the data source "HalveraSample".
# Use it with:  ODBCINI=<folder>/odbc.ini tavolo
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 <folder>" >&2
    exit 2
fi
mkdir -p "$1"
dir=$(cd "$1" && pwd)
db="$dir/halvera-sample.db"
rm -f "$db" "$db-journal"

sqlite3 -batch -bail "$db" <<'SQL'
BEGIN;
CREATE TABLE customers (
    customer_id INTEGER PRIMARY KEY,
    name        VARCHAR(60) NOT NULL,
    city        VARCHAR(40),
    email       VARCHAR(80),
    since       DATE
);
CREATE TABLE products (
    product_id INTEGER PRIMARY KEY,
    name       VARCHAR(60) NOT NULL,
    unit_price NUMERIC(10,2) NOT NULL,
    in_stock   INTEGER
);
CREATE TABLE orders (
    order_id    INTEGER PRIMARY KEY,
    customer_id INTEGER NOT NULL REFERENCES customers(customer_id),
    ordered_at  TIMESTAMP NOT NULL,
    shipped_at  TIMESTAMP,          -- NULL: not shipped yet
    note        TEXT                -- mostly NULL
);
CREATE TABLE "Order Details" (
    order_id   INTEGER NOT NULL REFERENCES orders(order_id),
    product_id INTEGER NOT NULL REFERENCES products(product_id),
    quantity   INTEGER NOT NULL,
    discount   REAL,
    PRIMARY KEY (order_id, product_id)
);

INSERT INTO customers VALUES
    (1, 'Ana Torres',      'Valencia',  'ana@example.org',    '2019-03-14'),
    (2, 'Bruno Keller',    'Basel',     NULL,                 '2020-07-01'),
    (3, 'Chiara Russo',    'Torino',    'chiara@example.org', NULL),
    (4, 'Dmitri Volkov',   NULL,        'dv@example.org',     '2021-11-30'),
    (5, 'Émilie Durand',   'Lyon',      'emilie@example.org', '2018-01-09'),
    (6, 'Farid Haddad',    'Marseille', NULL,                 NULL),
    (7, 'Grete Hansen',    'Aarhus',    'grete@example.org',  '2022-05-17'),
    (8, 'Hiroshi Tanaka',  'Osaka',     'hiro@example.org',   '2023-02-02');

INSERT INTO products VALUES
    (1, 'Espresso beans 1 kg', 18.50, 120),
    (2, 'Green tea 250 g',      7.25,  80),
    (3, 'Hand grinder',        42.00,  15),
    (4, 'Moka pot 6 cups',     29.90, NULL),
    (5, 'Milk jug',            12.40,  33),
    (6, 'Paper filters x100',   3.10, 500);

-- 5000 orders spread over the customers; every seventh not shipped, most without a note.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
INSERT INTO orders
SELECT i,
       1 + (i * 7) % 8,
       datetime('2023-01-01 09:00:00', '+' || ((i * 97) % 525600) || ' minutes'),
       CASE WHEN i % 7 = 0 THEN NULL
            ELSE datetime('2023-01-01 09:00:00', '+' || ((i * 97) % 525600 + 2880) || ' minutes') END,
       CASE WHEN i % 50 = 0 THEN 'gift wrap' END
FROM n;

-- 30000 order lines: six per order, one per product.
INSERT INTO "Order Details"
SELECT o.order_id, p.product_id, 1 + (o.order_id + p.product_id) % 5,
       CASE WHEN (o.order_id + p.product_id) % 10 = 0 THEN 0.1 END
FROM orders o CROSS JOIN products p;

CREATE VIEW order_totals AS
SELECT o.order_id, c.name AS customer, o.ordered_at,
       ROUND(SUM(d.quantity * p.unit_price * (1 - COALESCE(d.discount, 0))), 2) AS total
FROM orders o
JOIN customers c ON c.customer_id = o.customer_id
JOIN "Order Details" d ON d.order_id = o.order_id
JOIN products p ON p.product_id = d.product_id
GROUP BY o.order_id, c.name, o.ordered_at;
COMMIT;
SQL

cat > "$dir/odbc.ini" <<EOF2
[HalveraSample]
Description = Halvera sample shop database
Driver      = SQLite3
Database    = $db
EOF2

echo "sample database: $db"
echo "data source HalveraSample: ODBCINI=$dir/odbc.ini"
