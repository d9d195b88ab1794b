"""The option strings of the spatial classes."""

import pytest
from states import specimen, unpack


@pytest.mark.parametrize(
    ("name", "option", "text", "field", "saved_as"),
    [
        ("KDTree", "metric", "COSINE", "metric", "Cosine"),
        ("AggTree", "kernel", "Epanechni\N{KELVIN SIGN}ov", "kernel", "Epanechnikov"),
        ("RPTree", "projection", "Sparse", "projection_type", {"Sparse": pytest.approx(0.5**0.5)}),
        ("VPTree", "selection", "Variance", "selection_method", {"Variance": {"sample_size": 10}}),
    ],
)
def test_case_does_not_matter(name, option, text, field, saved_as):
    assert unpack(specimen(name, **{option: text}))[field] == saved_as


@pytest.mark.parametrize(
    ("name", "option", "text", "noun", "listed"),
    [
        ("KDTree", "metric", " Cosine", "distance metric", "euclidean manhattan chebyshev"),
        ("AggTree", "kernel", "gauss", "kernel type", "gaussian epanechnikov uniform triangular"),
        ("RPTree", "projection", "{}\0", "projection type", "gaussian"),
        ("VPTree", "selection", "", "vantage point selection method", "first random"),
    ],
)
def test_anything_else_is_refused_as_it_was_given(name, option, text, noun, listed):
    with pytest.raises(ValueError) as raised:
        specimen(name, **{option: text})
    options = ", ".join(map(repr, listed.split()))
    assert str(raised.value) == f"Unknown {noun} '{text}'. Valid options: {options}"
