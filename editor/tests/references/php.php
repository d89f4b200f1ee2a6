<?php
/* A counter that keeps
   its value in the session. */
namespace App;

class Counter extends Base
{
    private $count = 0;

    // Adds one and returns the new value.
    public function increment(int $by = 1): int
    {
        $this->count += $by;
        echo "Count: {$this->count}\n";
        return $this->count ?? 0.5;
    }
}
$label = 'it\'s ' . NULL;
?>
