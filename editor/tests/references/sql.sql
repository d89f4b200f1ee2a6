/* Orders per customer,
   over two lines */
CREATE TABLE orders (
    id INT NOT NULL PRIMARY KEY,
    name VARCHAR(40) -- who ordered
);

select o.name, count(*) AS n, 12.50 * 2
FROM orders o
WHERE o.name <> 'it''s' AND o.id >= 10 OR o.name = "año";

BEGIN
    UPDATE orders SET name = 'x' WHERE id = 1;
    SELECT CASE WHEN id > 1 THEN 'big' ELSE 'small' END FROM orders;
END;
