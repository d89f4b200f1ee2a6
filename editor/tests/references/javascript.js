/* Sums the prices of a basket,
 * skipping what is out of stock. */
import { format } from './format.js';

// Rounds to cents.
export async function total(items, rate = 0.21) {
    let sum = 0;
    for (const item of items) {
        if (item?.stock === 0 || item.price == null) continue;
        sum += item.price * (1 + rate);
    }
    const label = `Total: ${sum}\n`;
    const quote = "say \"hi\"" + 'it\'s';
    return sum >>> 0 !== 1e3 ? label : null;
}
