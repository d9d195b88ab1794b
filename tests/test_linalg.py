"""Products, factorisations and least squares."""

import numpy as np
import pytest
import scipy.linalg
from arrays import FLOATS, STORAGES, assert_same, make
from numpy.testing import assert_allclose

from tamsket import InternalFailure, linalg


def as_numpy(arrays):
    return [a.to_numpy() for a in arrays]


@pytest.mark.parametrize("storage", STORAGES)
@pytest.mark.parametrize("dtype", FLOATS)
@pytest.mark.parametrize(
    ("m", "n", "p"), [(1, 1, 1), (2, 0, 3), (0, 2, 3), (7, 5, 9), (133, 300, 35)]
)
def test_products(rng, storage, dtype, m, n, p):
    x, y = rng.normal(size=(m, n)).astype(dtype), rng.normal(size=(n, p)).astype(dtype)
    a, b = make(x, storage), make(y, storage)
    in_order = np.full((m, p), -0.0, dtype)
    for k in range(n):
        in_order += np.outer(x[:, k], y[k])
    assert (a @ b).to_numpy().tobytes() == in_order.tobytes()
    assert_same(linalg.transpose(a), x.T)
    assert_same(linalg.diagonal(b, 1), y.diagonal(1))

    tolerance = 1000 * float(np.finfo(dtype).eps)
    column = make(y[:, 0], storage)
    assert_allclose(linalg.dot(a, column).to_numpy(), x @ y[:, 0], atol=tolerance)
    if m > 0:
        row = make(x[0], storage)
        assert_same(linalg.matmul(row, b), in_order[0])
        assert_same(linalg.outer(row, column), np.outer(x[0], y[:, 0]))
        assert row.dot(column).tolist() == pytest.approx([x[0] @ y[:, 0]], abs=tolerance)


def test_mixed_precision_is_float64():
    assert_same(linalg.dot(np.float32([0.1]), [3]), np.float32([0.1]).astype("d") * 3)


@pytest.mark.parametrize("storage", STORAGES)
@pytest.mark.parametrize("dtype", FLOATS)
def test_factorisations_agree_with_scipy(rng, storage, dtype):
    for shape in [(9, 4), (3, 5)]:
        x = rng.normal(size=shape).astype(dtype)
        q, r = as_numpy(linalg.qr(make(x, storage)))
        assert_allclose(q @ r, x, atol=1e-13)
        assert_allclose(q.T @ q, np.eye(shape[0]), atol=1e-13)
        assert_allclose(abs(r), abs(scipy.linalg.qr(x.astype("d"))[1]), atol=1e-13)
        assert not np.tril(r, -1).any()

    gram = (x @ x.T).astype("d")
    assert_allclose(linalg.cholesky(make(np.tril(gram), storage, dtype)), np.linalg.cholesky(gram))
    assert_allclose(linalg.eigvals(make(gram, storage, dtype)), np.linalg.eigvalsh(gram)[::-1])


def test_signs_and_order_of_the_factors():
    assert [f.tolist() for f in linalg.qr(np.eye(2))] == [(-np.eye(2)).tolist()] * 2
    values, vectors = linalg.eig(np.diag([1.0, -3, 2]))
    assert values.tolist() == [-3, 2, 1]
    assert vectors.tolist() == [[0, 0, -1], [-1, 0, 0], [0, -1, 0]]
    assert linalg.eigvals(np.diag([2.0, -2])).tolist() == [2, -2]
    assert [f.shape for f in linalg.eig(np.zeros((0, 0)))] == [[0], [0, 0]]


@pytest.mark.parametrize(
    "spectrum", [[1, -1], [3, -3, 3, 0, 0], [1, 1.0001, 1.0002, -0.5], [5e9, -5e9, 1], range(-9, 9)]
)
def test_symmetric_matrices_that_stall_the_iteration_are_finished(rng, spectrum):
    basis = np.linalg.qr(rng.normal(size=(len(spectrum),) * 2))[0]
    a = basis * spectrum @ basis.T
    values, vectors = as_numpy(linalg.eig(a))
    tolerance = 1e-12 * max(spectrum)
    assert_allclose(np.sort(values), sorted(spectrum), atol=tolerance)
    assert_allclose(a @ vectors, vectors * values, atol=tolerance)
    assert (np.diff(abs(values)) <= 0).all()


def test_early_stops_and_unsymmetric_matrices_keep_their_iterate():
    assert sorted(linalg.eigvals([[0, 1], [1, 0]])) == pytest.approx([-1, 1])
    assert linalg.eig_with_params([[0, 1], [1, 0]], 999)[0].abs().max() < 1e-9
    assert linalg.eigvals([[1, 2], [3, 4]]).tolist() == pytest.approx([5.372281323, -0.372281323])


@pytest.mark.parametrize("storage", STORAGES)
@pytest.mark.parametrize("b_shape", [(200_000,), (30, 3), (4,)])
def test_least_squares(rng, storage, b_shape):
    a, b = rng.normal(size=(b_shape[0], 4)), rng.normal(size=b_shape)
    x, residuals = as_numpy(linalg.lstsq(make(a, storage), make(b, storage)))
    assert_allclose(x, np.linalg.lstsq(a, b, rcond=None)[0], atol=1e-11)
    assert_allclose(residuals, b - a @ x, atol=1e-11)

    weights = rng.uniform(size=len(b))
    x, residuals = as_numpy(linalg.weighted_lstsq(a, b, make(weights, storage)))
    a, b = (a.T * weights**0.5).T, (b.T * weights**0.5).T
    assert_allclose(x, np.linalg.lstsq(a, b, rcond=None)[0], atol=1e-11)
    assert_allclose(residuals, b - a @ x, atol=1e-11)


TALL = [[1, 0], [0, 1], [1, 1]]


@pytest.mark.parametrize(
    ("name", "arguments", "error", "message"),
    [
        ("dot", (1, [1]), InternalFailure, "matmul requires 1D or 2D arrays"),
        ("dot", ([1], [1, 2]), InternalFailure, "Vectors must have same length"),
        ("dot", (TALL, [1]), InternalFailure, r"Inner dimensions must match \(left: 2, right: 1"),
        ("matmul", (TALL, TALL), InternalFailure, "Inner dimensions must match: 2 vs 3"),
        ("outer", ([1], TALL), InternalFailure, "Second input must be 1D"),
        ("diagonal", ([1],), ValueError, "diagonal requires a 2D array"),
        ("qr", ([1],), ValueError, "QR decomposition requires a 2D matrix"),
        ("cholesky", (TALL,), ValueError, "Cholesky decomposition requires a square matrix"),
        ("cholesky", ([[1, 2], [2, 1]],), ValueError, "Matrix is not positive definite"),
        ("eig", ([1],), ValueError, "Eigendecomposition requires a 2D matrix"),
        ("eig", ([[0, -1], [1, 0]],), ValueError, "Eigendecomposition did not converge"),
        ("eig", ([[1, np.nan], [0, 1]],), InternalFailure, "NaN"),
        ("eig_with_params", ([[1]], None), TypeError, "argument 'max_iter'"),
        ("lstsq", ([1], [1]), ValueError, "Matrix must be 2D for least squares"),
        ("lstsq", (TALL, 1), ValueError, "b must be 1D or 2D"),
        ("lstsq", ([[1, 1]] * 3, [1, 2, 3]), ValueError, "Matrix is rank deficient"),
        ("lstsq", ([[1, 2]], [1]), ValueError, "Matrix is rank deficient"),
        ("weighted_lstsq", (TALL, [[1]], [1, 1, 1]), ValueError, "must have same number of rows"),
        ("weighted_lstsq", (1, [1], [1]), ValueError, "Matrix must be 2D for least squares"),
        ("weighted_lstsq", (TALL, [1] * 3, [1, -1, 1]), ValueError, "must be non-negative"),
        ("weighted_lstsq", (TALL, [1] * 3, TALL), ValueError, "Weights must be 1D"),
        ("weighted_lstsq", (TALL, [1] * 3, [1]), InternalFailure, "Storage length 1 doesn't"),
    ],
)
def test_refusals(name, arguments, error, message):
    with pytest.raises(error, match=message):
        getattr(linalg, name)(*arguments)
