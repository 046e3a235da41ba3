"""docs/generate/pages.py: directives replaced by what they generate, and
checked tables compared with the code's names, on small made-up pages and
a made-up tree."""

import pytest

from generate import pages

HELP = """Usage: prog [options]

Options:
  --laps N          stop after N laps; a | in the text.
  --on-contact continue|stop
                    what a contact does.

Exit codes:
  0   done
  64  bad arguments
"""


class Facts:
    """Stands in for the build's facts."""

    def __init__(self, **names):
        self.names = names
        self.work = None

    def get(self, name):
        return self.names[name]


@pytest.fixture
def context(tmp_path):
    (tmp_path / "sim").mkdir()
    (tmp_path / "sim" / "thing.h").write_text(
        "#pragma once\n\n// First block.\n\n// The format:\n//   a  b\n//\n// c\nint x;\n")
    (tmp_path / "cmake.cmake").write_text("# The layers, lowest first:\n#   sim\nset(X 1)\n")
    (tmp_path / "plugin.cpp").write_text("int f() { return 1; }\n")
    made = pages.Context(str(tmp_path), str(tmp_path / "build"), Facts(**{"trace-columns": ["time_ms", "x_mm"]}))
    made._help["prog"] = HELP
    return made


def test_a_directive_line_is_replaced_and_the_rest_is_kept(context):
    page = "# Title\n\n<!-- generated: options prog -->\n\nAfter.\n"
    out = pages.expand(page, "p.md", context)
    assert out.startswith("# Title\n\n| Option | Meaning |\n|---|---|\n")
    assert "| `--laps N` | stop after N laps; a &#124; in the text. |" in out
    assert "| `--on-contact continue|stop` | what a contact does. |" in out
    assert out.endswith("\n\nAfter.\n")


def test_exit_codes_and_whole_help(context):
    out = pages.expand("<!-- generated: exit-codes prog -->\n<!-- generated: help prog -->\n", "p.md", context)
    assert "| 64 | bad arguments |" in out
    assert "```text\nUsage: prog [options]\n" in out


def test_a_directive_shown_in_a_code_block_is_left_alone(context):
    page = "```text\n<!-- generated: options prog -->\n```\n"
    assert pages.expand(page, "p.md", context) == page


@pytest.mark.parametrize("line, fault", [
    ("<!-- generated: nonsense -->", "p.md:2: no generator 'nonsense'"),
    ("<!-- generated: options -->", "p.md:2: options: "),
    ("<!-- generated: file nowhere.cpp -->", "p.md:2: no file nowhere.cpp"),
    ("<!-- generated: comment sim/thing.h \"not there\" -->", "p.md:2: sim/thing.h has no comment"),
    ("<!-- generated: file plugin.cpp like x -->", "p.md:2: file PATH [as NAME]"),
])
def test_a_bad_directive_names_its_page_and_line(context, line, fault):
    with pytest.raises(pages.DocsError) as error:
        pages.expand("text\n" + line + "\n", "p.md", context)
    assert str(error.value).startswith(fault)


def test_a_file_as_a_runnable_file_block(context):
    out = pages.expand("<!-- generated: file plugin.cpp as my.cpp -->\n", "p.md", context)
    assert out == "<!-- file: my.cpp -->\n```cpp\nint f() { return 1; }\n```\n"


@pytest.mark.parametrize("path, phrase, text", [
    ("sim/thing.h", "The format", "The format:\n  a  b\n\nc"),
    ("cmake.cmake", "lowest first", "The layers, lowest first:\n  sim"),
])
def test_a_comment_block_of_a_source_file(context, path, phrase, text):
    out = pages.expand(f'<!-- generated: comment {path} "{phrase}" -->\n', "p.md", context)
    assert f"```text\n{text}\n```" in out


def table(*names):
    return "<!-- checked: trace-columns -->\n| Column | Meaning |\n|---|---|\n" + "".join(
        f"| `{n}` | m |\n" for n in names)


def test_a_checked_table_that_names_the_code_s_names_passes(context):
    pages.check_tables("# T\n\n" + table("time_ms", "x_mm") + "\nAfter.\n", "p.md", context)


@pytest.mark.parametrize("names, fault", [
    (("time_ms",), "the code also has x_mm"),
    (("time_ms", "x_mm", "y_mm"), "the code has no y_mm"),
    (("x_mm", "time_ms"), "the code's order is time_ms, x_mm"),
])
def test_a_checked_table_that_differs_from_the_code_is_a_fault(context, names, fault):
    with pytest.raises(pages.DocsError) as error:
        pages.check_tables(table(*names), "p.md", context)
    assert str(error.value).startswith("p.md:1: the table of trace-columns is not the code's: " + fault)


def test_a_checked_table_needs_a_known_fact_and_a_table(context):
    with pytest.raises(pages.DocsError, match="nothing to check a table against named 'columns'"):
        pages.check_tables("<!-- checked: columns -->\n| a |\n|---|\n", "p.md", context)
    with pytest.raises(pages.DocsError, match="no table follows"):
        pages.check_tables("<!-- checked: trace-columns -->\n\nJust words.\n", "p.md", context)


def test_the_first_column_s_code_spans_are_its_names():
    assert pages.first_column_names("| `a`, `b` | x |") == ["a", "b"]
    assert pages.first_column_names("| 11 | top lidar |") == ["11"]
