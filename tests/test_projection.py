"""The reducer, and the random directions as a saved random-projection tree shows them."""

import math

import numpy as np
import pytest
from arrays import assert_same
from numpy.testing import assert_allclose
from states import specimen, unpack

from tamsket import InternalFailure, random, spatial
from tamsket._core.spatial import ProjectionReducer


def unit(values):
    return pytest.approx(list(np.divide(values, np.linalg.norm(values))), rel=1e-14)


def sparse_direction(generator, dim, density):
    def draw():
        return generator.uniform(0, 1, []).item()

    normals = {
        i: math.sqrt(-2 * math.log(draw())) * math.sin(math.tau * draw())
        for i in range(dim)
        if draw() < density
    } or {int(generator.randint(0, dim, []).item()): 1.0}
    return {"indices": list(normals), "values": unit(list(normals.values())), "dim": dim}


@pytest.mark.parametrize("projection", ["gaussian", "sparse"])
def test_directions_follow_from_the_seed(projection, rng):
    points = rng.normal(size=(100, 3)).astype("float32")
    tree = unpack(specimen("RPTree", points, projection=projection, seed=11))
    generator = random.seed(11)
    for node in tree["nodes"]:
        if node["left"] is None:
            assert node["direction"] == "Empty"
        elif projection == "sparse":
            assert node["direction"] == {"Sparse": sparse_direction(generator, 3, 3**-0.5)}
        else:
            assert node["direction"] == {"Dense": unit(list(generator.standard_normal([3])))}


def test_the_reducer_multiplies_by_scaled_normal_draws(rng):
    matrix = random.seed(3).standard_normal([5, 4]).to_numpy() / 2
    data = rng.normal(size=(7, 5))
    fitted, reduced = ProjectionReducer.fit_transform(data, 4, "GAUSSIAN", seed=3)
    assert_allclose(reduced.to_numpy(), data @ matrix)
    for reducer in (fitted, ProjectionReducer(5, 4, density=0.9, seed=3)):
        assert (reducer.input_dim, reducer.output_dim) == (5, 4)
        assert_same(reducer.transform(np.eye(5)), matrix)
        assert_same(reducer.transform(list(data[2])), reduced.to_numpy()[2])
    assert ProjectionReducer(5, 4).__getstate__() != ProjectionReducer(5, 4).__getstate__()


def test_zero_dimensions():
    assert_same(ProjectionReducer(0, 2).transform(np.empty((3, 0))), np.zeros((3, 2)))
    assert ProjectionReducer(0, 0).transform(np.empty((2**58, 0))).to_numpy().shape == (2**58, 0)


def test_refusals():
    reducer = ProjectionReducer(3, 2)
    blank = spatial._reconstruct(ProjectionReducer)
    for call, error, message in [
        (lambda: ProjectionReducer(3, 2, "Sparse"), InternalFailure, "^not implemented: Sparse"),
        (lambda: ProjectionReducer(3, 2, "Uniform"), ValueError, "projection type 'Uniform'"),
        (lambda: ProjectionReducer(2**40, 2**40), ValueError, "too big"),
        (lambda: ProjectionReducer.fit_transform([1, 2], 1), InternalFailure, "Expected 2D"),
        (lambda: reducer.transform([1, 2]), ValueError, "^Dimension mismatch: expected 3, got 2$"),
        (lambda: reducer.transform(np.ones((3, 4))), ValueError, "expected 3, got 4$"),
        (lambda: reducer.transform(1.0), InternalFailure, "Expected 1D or 2D"),
        (lambda: reducer.transform(np.ones((1, 3, 3))), InternalFailure, "matmul requires"),
        (lambda: blank.input_dim, ValueError, "^Reducer not initialized$"),
    ]:
        with pytest.raises(error, match=message):
            call()
