"""The module's layout, and the calling conventions that all its classes share."""

import copy
import importlib
import inspect
import sys

import pytest
from processes import run_python

import tamsket
from tamsket import Array, Generator, InternalFailure, _core, linalg, ndutils, random, spatial

SUBMODULES = {
    "ndutils": "outer from_numpy to_numpy zeros ones full asarray eye diag column_stack linspace",
    "linalg": "matmul dot transpose cholesky qr eig eig_with_params eigvals diagonal outer lstsq "
    "weighted_lstsq",
    "stats": "sum mean var std median max min quantile any all pearson spearman",
    "random": "Generator seed new",
    "spatial": "SpatialResult _reconstruct ProjectionReducer BallTree KDTree VPTree AggTree "
    "BruteForce RPTree",
}
FIRST_CLASSES = "Array PyArrayIter PyIntArrayIter Generator BallTree KDTree".split()
LAST_CLASSES = (
    "TaskType SplitCriterion SplitGeometry TreeConfig Tree EnsembleConfig Ensemble".split()
)


def test_names_and_their_order():
    full_names = [f"tamsket._core.{name}" for name in SUBMODULES]
    assert _core.__all__ == FIRST_CLASSES + full_names + LAST_CLASSES
    assert {name for name in vars(_core) if not name.startswith("__")} == set(_core.__all__)
    assert set(tamsket.__all__) == {*FIRST_CLASSES, *LAST_CLASSES, *SUBMODULES, "InternalFailure"}
    for (name, members), full_name in zip(SUBMODULES.items(), full_names):
        module = importlib.import_module(full_name)
        assert module is getattr(_core, full_name) is getattr(tamsket, name)
        assert module.__all__ == members.split()
    assert (random.Generator, spatial.KDTree) == (_core.Generator, _core.KDTree)
    assert (Array.__module__, linalg.qr.__module__) == ("builtins", "tamsket._core.linalg")
    assert InternalFailure.__bases__ == (BaseException,)


def test_classes_are_final_and_never_exist_without_a_value():
    members = [*vars(_core).values(), *vars(spatial).values()]
    for cls in filter(inspect.isclass, members):
        with pytest.raises(TypeError, match="not an acceptable base type"):
            type("Derived", (cls,), {})
        with pytest.raises(TypeError):
            object.__new__(cls)
        with pytest.raises(TypeError):
            cls.__new__ = object.__new__
    with pytest.raises(TypeError):
        copy.copy(Array.ones([1]))


def test_signatures_are_introspectable():
    assert Array.__text_signature__ == "(shape, data, dtype=None)"
    assert str(inspect.signature(Array.ones([1]).clip)) == "(min, max)"
    assert str(inspect.signature(linalg.eig_with_params)) == "(a, max_iter=1000, tol=1e-10)"


@pytest.mark.parametrize(
    ("call", "message"),
    [
        (lambda: Array([1]), r"Array.__new__\(\) missing 1 required positional argument: 'data'"),
        (lambda: Array([1], [1], shape=[1]), "got multiple values for argument 'shape'"),
        (lambda: Array.eye(2, n=2), r"Array.eye\(\) got multiple values for argument 'n'"),
        (lambda: ndutils.eye(2, x=1), r"^eye\(\) got an unexpected keyword argument 'x'"),
        (lambda: Generator(1), "takes at most 0 positional arguments"),
        (
            lambda: Array.ones([1]).dot(5),
            "^argument 'other': 'int' object cannot be cast as 'Array'",
        ),
        (lambda: Array.eye(m="", n=1.5), "^argument 'n': 'float' object cannot be interpreted"),
        (lambda: Array.tolist(5), "Array.*int"),
    ],
)
def test_argument_errors(call, message):
    with pytest.raises(TypeError, match=message):
        call()


def test_a_call_back_into_a_borrowed_object_is_refused():
    class CallsBack:
        def __init__(self, callback):
            self.callback = callback

        def __float__(self):
            self.callback()
            return 1.0

    a, rng = Array.zeros([2]), Generator()
    with pytest.raises(RuntimeError, match="Already mutably borrowed"):
        a[0] = CallsBack(a.sum)
    with pytest.raises(InternalFailure, match="Already mutably borrowed"):
        a[0] = CallsBack(lambda: Array.asarray(a))
    with pytest.raises(RuntimeError, match="Already borrowed"):
        a.clip(0, CallsBack(lambda: a.__setitem__(0, 5)))
    with pytest.raises(RuntimeError, match="Already borrowed"):
        rng.uniform(0, CallsBack(lambda: rng.standard_normal([1])), [1])
    assert a.clip(0, CallsBack(a.sum)).tolist() == [0, 0]

    a[0] = CallsBack(memoryview(a).release)
    assert a.tolist() == [1, 0]


def test_the_module_is_made_once_and_loads_numpy_on_first_use():
    code = (
        "import importlib, sys, tamsket\n"
        "first = sys.modules.pop('tamsket._core')\n"
        "assert importlib.import_module('tamsket._core') is first\n"
        "assert 'numpy' not in sys.modules\n"
    )
    run_python("-c", code)


@pytest.mark.skipif(sys.version_info >= (3, 13), reason="the interpreter itself refuses the import")
def test_a_second_interpreter_is_refused():
    pytest.importorskip("_testcapi")
    attempt = "try: import tamsket\nexcept ImportError: pass\nelse: raise SystemError"
    code = f"import _testcapi, tamsket\nassert _testcapi.run_in_subinterp({attempt!r}) == 0"
    run_python("-c", code)
