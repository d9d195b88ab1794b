"""What every test shares: Hypothesis's settings and a seeded generator."""

import numpy as np
import pytest
from hypothesis import HealthCheck, settings

# A test must not pass or fail by luck or by the clock.
settings.register_profile(
    "repeatable", derandomize=True, deadline=None, suppress_health_check=[HealthCheck.too_slow]
)
settings.load_profile("repeatable")


@pytest.fixture
def rng():
    return np.random.default_rng(2024)
