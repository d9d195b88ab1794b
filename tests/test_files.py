"""`save` replaces a file whole or not at all."""

import os
import resource
import stat
import sys
import tempfile
from pathlib import Path

import pytest
from states import specimen

from tamsket import spatial

INDEX = specimen("KDTree")
STATE = INDEX.__getstate__()
NOBODY = 65534


@pytest.fixture
def old(tmp_path):
    path = tmp_path / "index"
    path.write_bytes(b"old" * 1000)
    return path


@pytest.mark.parametrize("name", ["KDTree", "ProjectionReducer"])
def test_a_write_that_fails_midway_leaves_the_previous_file(name, tmp_path):
    saved, path = specimen(name), tmp_path / "saved"
    saved.save(str(path))
    limits = resource.getrlimit(resource.RLIMIT_FSIZE)
    resource.setrlimit(resource.RLIMIT_FSIZE, (20, limits[1]))
    try:
        for target in (path, tmp_path / "new"):
            with pytest.raises(ValueError, match=r"^File too large \(os error 27\)$"):
                saved.save(str(target))
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, limits)
    assert type(saved).load(str(path)).__getstate__() == saved.__getstate__()
    assert list(tmp_path.iterdir()) == [path]


def test_permission_bits(old, monkeypatch):
    monkeypatch.chdir(old.parent)
    old.chmod(0o604)
    new = Path("n" * 255)  # The longest name leaves no room for a suffix.
    mask = os.umask(0o027)
    try:
        INDEX.save(old.name)
        INDEX.save(new.name)
    finally:
        os.umask(mask)
    assert [stat.S_IMODE(path.stat().st_mode) for path in (old, new)] == [0o604, 0o640]
    assert old.read_bytes() == new.read_bytes() == STATE


def test_a_file_that_may_not_be_written_is_refused(old, monkeypatch):
    monkeypatch.chdir(old.parent)
    old.parent.chmod(0o777)
    old.chmod(0o444)
    user = os.geteuid()
    os.seteuid(user or NOBODY)  # Root may write anything.
    try:
        INDEX.save("beside")
        with pytest.raises(ValueError, match=r"^Permission denied \(os error 13\)$"):
            INDEX.save(old.name)
    finally:
        os.seteuid(user)
    assert old.read_bytes().startswith(b"old")


def test_symbolic_links_are_followed(old, tmp_path):
    links = tmp_path / "links"
    links.mkdir()
    for name, target in {"first": "second", "second": "../index", "dangling": "../new"}.items():
        (links / name).symlink_to(target)
    INDEX.save(str(links / "first"))
    INDEX.save(str(links / "dangling"))
    assert old.read_bytes() == (tmp_path / "new").read_bytes() == STATE
    assert all(link.is_symlink() for link in links.iterdir())


def test_a_pipe_is_written_and_read_directly():
    index = specimen("KDTree", INDEX.data().to_numpy().repeat(10, axis=0))
    assert len(index.__getstate__()) > 4096  # More than a file of unknown size is first given.
    reading, writing = os.pipe()
    index.save(f"/dev/fd/{writing}")
    os.close(writing)
    assert spatial.KDTree.load(f"/dev/fd/{reading}").__getstate__() == index.__getstate__()
    os.close(reading)


@pytest.mark.skipif(sys.platform != "linux", reason="needs /dev/full and /proc")
def test_other_targets_that_cannot_be_replaced():
    with pytest.raises(ValueError, match=r"^No space left on device \(os error 28\)$"):
        INDEX.save("/dev/full")
    with tempfile.TemporaryFile(buffering=0) as nameless:
        nameless.write(bytes(5000))
        INDEX.save(f"/proc/self/fd/{nameless.fileno()}")
        nameless.seek(0)
        assert nameless.read() == STATE


@pytest.mark.skipif(sys.platform != "linux", reason="needs /proc")
def test_a_descriptor_whose_name_is_gone_is_written_though_other_links_remain(old, tmp_path):
    other = tmp_path / "other"
    other.hardlink_to(old)
    with old.open("rb") as opened:
        old.unlink()
        INDEX.save(f"/proc/self/fd/{opened.fileno()}")
    assert other.read_bytes() == STATE
    assert list(tmp_path.iterdir()) == [other]


def test_errors(tmp_path):
    (tmp_path / "loop").symlink_to("loop")
    (tmp_path / "file").write_bytes(STATE)
    (tmp_path / "to_missing_folder").symlink_to("missing/")
    is_a_directory = r"Is a directory \(os error 21\)"
    shared = {
        "missing/index": r"No such file or directory \(os error 2\)",
        "missing/index/": r"No such file or directory \(os error 2\)",
        ".": is_a_directory,
        "./": is_a_directory,
        "loop": r"Too many levels of symbolic links \(os error \d+\)",
        "a\0b": "file name contained an unexpected NUL byte",
    }
    # Save reports what creating the name would: a name that ends in a slash is a directory's.
    save_only = dict.fromkeys(["missing/", "file/", "to_missing_folder"], is_a_directory)
    for call, cases in ((INDEX.save, shared | save_only), (INDEX.load, shared)):
        for name, message in cases.items():
            with pytest.raises(ValueError, match=f"^{message}$"):
                call(f"{tmp_path}/{name}")
        with pytest.raises(TypeError, match="argument 'path'"):
            call(tmp_path / "index")
    assert sorted(path.name for path in tmp_path.iterdir()) == ["file", "loop", "to_missing_folder"]
    assert (tmp_path / "file").read_bytes() == STATE
    with pytest.raises(ValueError, match="^Empty file$"):
        spatial.KDTree.load(os.devnull)
    with pytest.raises(ValueError, match="^IO error while reading marker"):
        spatial.ProjectionReducer.load(os.devnull)
