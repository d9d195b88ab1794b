"""Seedable random numbers."""

from tamsket._core import Generator as Generator

__all__ = ["Generator", "seed", "new"]

def seed(seed: int) -> Generator:
    """A new generator whose draws are fixed by `seed`. There is no global one."""

def new() -> Generator:
    """A new generator seeded from the clock."""
