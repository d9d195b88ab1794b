"""Arrays, linear algebra, statistics, random numbers, spatial indexes and tree ensembles."""

from tamsket._core import (
    Array,
    BallTree,
    Ensemble,
    EnsembleConfig,
    Generator,
    KDTree,
    PyArrayIter,
    PyIntArrayIter,
    SplitCriterion,
    SplitGeometry,
    TaskType,
    Tree,
    TreeConfig,
    linalg,
    ndutils,
    random,
    spatial,
    stats,
)


class InternalFailure(BaseException):
    """A call broke a precondition of the numerical code, such as shapes that don't broadcast.

    The interpreter and every object are unharmed. It is no `Exception`, so `except Exception`
    lets it through: catch it by name.
    """


__all__ = [
    "Array",
    "BallTree",
    "Ensemble",
    "EnsembleConfig",
    "Generator",
    "InternalFailure",
    "KDTree",
    "PyArrayIter",
    "PyIntArrayIter",
    "SplitCriterion",
    "SplitGeometry",
    "TaskType",
    "Tree",
    "TreeConfig",
    "linalg",
    "ndutils",
    "random",
    "spatial",
    "stats",
]
