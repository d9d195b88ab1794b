"""An `Array` whose contents an index has taken never passes for an empty one."""

import pytest

import tamsket
from tamsket import Array, KDTree


@pytest.fixture
def gone():
    array = Array.ones([2, 2])
    KDTree.from_array(array, preserve_array=False)
    return array


@pytest.mark.parametrize(
    "statement",
    [
        *["gone.shape", "gone.dtype", "len(gone)", "repr(gone)", "iter(gone)", "gone.sum()"],
        *["gone[0]", "gone[0, 0] = 1", "1 in gone", "-gone", "2 * gone", "gone.to_numpy()"],
        *["a + gone", "a ** gone", "a < gone", "a @ gone", "a[gone]", "a.quantile(gone)"],
        *["Array.asarray(gone)", "Array.diag(gone)", "stats.sum(gone)", "stats.quantile(gone, 0)"],
        *["ndutils.column_stack([gone])", "ndutils.linspace(gone, 1, 2)", "linalg.qr(gone)"],
        *["KDTree(gone)", "KDTree(a).query_knn(gone, 1)", "KDTree(a).data(gone)"],
        "spatial.ProjectionReducer(2, 1).transform(gone)",
        "Tree.fit(TreeConfig.regression(), gone, [0], 0, 0)",
    ],
)
def test_every_use_is_refused(gone, statement):
    with pytest.raises(RuntimeError, match="^Array consumed by tree, use tree.data to access"):
        exec(statement, {**vars(tamsket), "gone": gone, "a": Array.ones([2, 2])})


def test_it_says_so_and_exports_no_buffer(gone):
    assert not gone.alive
    with pytest.raises(BufferError, match="Array has been consumed by a tree"):
        memoryview(gone)


def test_an_array_with_an_open_export_cannot_be_taken():
    array = Array.ones([2, 2])
    with memoryview(array):
        memoryview(array).release()
        with pytest.raises(BufferError):
            KDTree.from_array(array, preserve_array=False)
        assert array.sum() == 4
    KDTree.from_array(array, preserve_array=False)
    assert not array.alive
