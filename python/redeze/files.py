"""The rule for the files a run reads and writes, and files written whole,
both or neither: the programs' own (files/run_files.h, files/Coutput_set.h),
asked through the module by the environments and the scripts.

    check(files)               files: (role, path, use) with use "input",
                               "output" (written in place) or "whole_output"
                               (written beside it and renamed); a path of
                               None is no file. ValueError naming both roles
                               and the path for two that are one file, or an
                               output that is not a file.
    write_whole(files, what)   files: (role, path, bytes), written whole,
                               both or neither; ValueError as check, OSError
                               when one cannot be written (no file touched).
"""

import os

from redeze import _redeze


def _path(path, role):
    try:
        path = os.fspath(path)
    except TypeError:
        raise ValueError(f"{role} must be a file path, not {path!r}") from None
    if not isinstance(path, str):
        raise ValueError(f"{role} must be a file path, not {path!r}")
    return path


def check(files):
    """Refuses, with ValueError, files that break the rule (see the module)."""
    _redeze.check_run_files([(role, _path(path, role), use) for role, path, use in files if path is not None])


def write_whole(files, what):
    """Writes each (role, path, bytes) whole, both or neither (see the module)."""
    _redeze.write_whole_files([(role, _path(path, role), bytes(data)) for role, path, data in files], what)
