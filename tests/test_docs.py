"""The code in the documents runs, and prints what they say it does."""

import doctest
import re
from pathlib import Path

import pytest
from processes import run_python

ROOT = Path(__file__).parent.parent


@pytest.mark.parametrize("name", ["README.md", "docs/guide.md"])
def test_document(name, tmp_path):
    failed, attempted = doctest.testfile(str(ROOT / name), module_relative=False, encoding="utf-8")
    assert attempted > 0 and failed == 0

    script = tmp_path / "script.py"
    for code in re.findall(r"```python\n(.*?)```", (ROOT / name).read_text("utf-8"), re.DOTALL):
        script.write_text(code)
        run_python(script)
