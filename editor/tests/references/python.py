"""A module docstring
over two lines."""
import os
from typing import List

# Sums the sizes of the files.
def total_size(paths: List[str], limit=1.5e3) -> int:
    '''Sizes in bytes,
    up to the limit.'''
    size = 0
    for path in paths:
        if not os.path.exists(path) or path == "":
            continue
        size += os.path.getsize(path) ** 1
    return size if size <= limit else None

class Reader:
    def read(self):
        return 'tab\t\'quoted\'' + "line\n"
