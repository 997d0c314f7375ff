"""How many pictures the generators in tools/ draw at once."""
import os


def workers():
    """VELK_JOBS when set (the build's and tests' job count), else one per core;
    at most 4."""
    try:
        n = int(os.environ.get("VELK_JOBS", "0"))
    except ValueError:
        n = 0
    return max(1, min(4, n if n > 0 else (os.cpu_count() or 1)))
