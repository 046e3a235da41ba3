"""docs/generate/runnable.py: the manual's marked code blocks found and run
in a scratch folder that looks like the top of a made-up tree."""

import os
import textwrap

import pytest

from generate import runnable, scratch

PAGE = textwrap.dedent('''\
    # A page

    <!-- file: data.txt -->
    ```text
    three
    ```

    <!-- run: timeout=5 expect="three" expect="done" -->
    ```sh
    cat data.txt
    echo done
    ```

    ```text
    <!-- run -->
    ```

    A block without a marker:

    ```sh
    exit 1
    ```

    <!-- run: exit=3 -->
    ```python
    import sys
    sys.exit(3)
    ```
    ''')


def test_marked_blocks_are_found_with_their_options():
    found = runnable.blocks(PAGE, "p.md")
    assert [(b.kind, b.line, b.language) for b in found] == [("file", 4, "text"), ("run", 9, "sh"),
                                                             ("run", 25, "python")]
    assert found[0].file == "data.txt" and found[0].text == "three\n"
    assert found[1].timeout == 5 and found[1].expect == ["three", "done"]
    assert found[2].exit_code == 3


@pytest.mark.parametrize("page, fault", [
    ("<!-- run -->\n\n```sh\ntrue\n```\n", "p.md:1: <!-- run --> must stand on the line before a code fence"),
    ("<!-- run: speed=9 -->\n```sh\ntrue\n```\n", "p.md:2: run: no option 'speed=9'"),
    ("<!-- run -->\n```cpp\nint x;\n```\n", "p.md:2: a runnable block is sh or python, not 'cpp'"),
    ("<!-- file: ../x -->\n```text\nx\n```\n", "p.md:2: file: wants a file name of the page's folder"),
    ("<!-- run -->\n```sh\ntrue\n", "p.md:2: the code block never ends"),
    ("<!-- run: started=x -->\n```sh\ntrue\n```\n", "p.md:2: run: started= needs stop-after="),
])
def test_a_bad_marker_is_a_fault_of_its_page(page, fault):
    with pytest.raises(runnable.MarkerError) as error:
        runnable.blocks(page, "p.md")
    assert str(error.value).startswith(fault)


@pytest.fixture
def tree(tmp_path):
    source = tmp_path / "tree"
    (source / "scripts").mkdir(parents=True)
    (source / "sim").mkdir()
    (source / "sim" / "fact.txt").write_text("from the tree\n")
    (source / "telemetry_file.csv").write_text("the tree's\n")
    where = source / "scripts" / "where"
    where.write_text('#!/bin/sh\ncd "$(dirname "$0")/.." && pwd -P\n')
    where.chmod(0o755)
    build = tmp_path / "build"
    build.mkdir()
    (build / "program").write_text("built\n")
    work = tmp_path / "work"
    work.mkdir()
    return source, build, work


def run(page, tree):
    source, build, work = tree
    return runnable.run_page(runnable.blocks(page, "p.md"), str(source), str(build), str(work))


def test_a_page_runs_in_a_scratch_folder_like_the_top_of_the_tree(tree):
    source, build, work = tree
    page = ('<!-- run: expect="from the tree" expect="built" -->\n```sh\ncat sim/fact.txt build/program\n'
            'echo made > out.txt\necho run > telemetry_file.csv\n```\n'
            f'<!-- run: expect="{source}" -->\n```sh\nscripts/where\ntest "$HOME" != "{os.environ["HOME"]}"\n```\n')
    outcomes = run(page, tree)
    assert [o.ok for o in outcomes] == [True, True], [o.message for o in outcomes]
    assert not (source / "out.txt").exists()
    assert (source / "telemetry_file.csv").read_text() == "the tree's\n"  # not written through a link
    assert os.listdir(work) == []  # the scratch folder is gone


@pytest.mark.parametrize("block, message", [
    ("<!-- run -->\n```sh\nexit 2\n```\n", "exit code 2, not 0"),
    ('<!-- run: expect="laps: 3" -->\n```sh\necho laps: 2\n```\n', "the output does not hold 'laps: 3'"),
    ("<!-- run: timeout=1 -->\n```sh\nsleep 30\n```\n", "still running after its deadline of 1 s"),
    ("<!-- run: stop-after=5 timeout=10 -->\n```sh\ntrue\n```\n", "ended by itself (exit 0) before it was stopped"),
])
def test_a_failing_block_says_why_and_ends_its_page(tree, block, message):
    outcomes = run(block + "<!-- run -->\n```sh\ntrue\n```\n", tree)
    assert len(outcomes) == 1 and not outcomes[0].ok
    assert outcomes[0].message.startswith(message)


def test_a_program_that_runs_until_stopped_is_stopped_as_ctrl_c_stops_it(tree):
    # It says it has started, line by line as on a terminal, then waits for Ctrl+C.
    program = ("import signal, sys, time\n"
               "signal.signal(signal.SIGINT, lambda *a: sys.exit(0))\n"
               "print('window open')\n"
               "time.sleep(30)\n"
               "sys.exit(5)\n")
    page = f'<!-- run: started="window open" stop-after=0.2 timeout=20 -->\n```python\n{program}```\n'
    outcomes = run(page, tree)
    assert outcomes[0].ok, outcomes[0].message
    assert outcomes[0].seconds < 10


def test_the_scratch_folder_links_the_tree_and_wraps_the_scripts(tree):
    source, build, work = tree
    folder = scratch.make(str(source), str(build), parent=str(work))
    try:
        assert os.readlink(os.path.join(folder, "sim")) == str(source / "sim")
        assert os.readlink(os.path.join(folder, "build")) == str(build)
        assert not os.path.islink(os.path.join(folder, "scripts"))
        env = scratch.environment(folder, str(build))
        assert env["HOME"] == os.path.join(folder, "home") and env["REDEZE_BUILD_DIR"] == str(build)
    finally:
        scratch.remove(folder)


def test_blocks_compare_as_values_in_order():
    readme = runnable.blocks("<!-- run -->\n```sh\na\n```\n<!-- run -->\n```sh\nc\n```\n", "r.md")
    page = runnable.blocks("<!-- run -->\n```sh\na\n```\n<!-- run -->\n```sh\nb\n```\n"
                           "<!-- run -->\n```sh\nc\n```\n", "p.md")
    assert runnable.is_subsequence(runnable.same_blocks(readme), runnable.same_blocks(page))
    assert not runnable.is_subsequence(runnable.same_blocks(page), runnable.same_blocks(readme))
    assert not runnable.is_subsequence(list(reversed(runnable.same_blocks(readme))), runnable.same_blocks(page))
