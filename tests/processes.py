"""Running Python in a process of its own, for what a process settles once or cannot undo."""

import os
import subprocess
import sys


def run_python(*arguments, **settings):
    """What the process prints. It must succeed, and has no thread settings but those given."""
    environment = {k: v for k, v in os.environ.items() if not k.endswith("_NUM_THREADS")}
    command = [sys.executable, *arguments]
    return subprocess.check_output(command, env=environment | settings, text=True, timeout=300)
