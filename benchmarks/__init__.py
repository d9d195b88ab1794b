"""Tamsket timed against SciPy, scikit-learn, pykdtree and NumPy. Run it with `make bench`."""

import os

# Every library gets one thread. Each reads its setting once, so this comes before their import.
for library in ("TAMSKET", "OMP", "OPENBLAS", "MKL"):
    os.environ[f"{library}_NUM_THREADS"] = "1"
os.environ["VECLIB_MAXIMUM_THREADS"] = "1"
