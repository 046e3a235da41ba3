"""docs/generate/checks.py: what mkdocs 1.4 does not check, on a made-up
tree, navigation and site."""

import os

import pytest

from generate import checks


@pytest.fixture
def tree(tmp_path):
    for path in ["sim/Cautopilot.h", "assets/tracks/default.json", "scripts/plot", "examples/python/w.py",
                 "tests/sim/x_test.cpp", "build/redeze"]:
        (tmp_path / path).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / path).write_text("")
    return tmp_path


@pytest.mark.parametrize("word, fault", [
    ("sim/Cautopilot.h", False),
    ("sim/Cautopilot.h.", False),  # a sentence's end
    ('"sim/Cautopilot.h"', False),  # an include
    ("sim/", False),
    ("tests/sim/...", False),
    ("assets/tracks/NAME.json", False),  # a placeholder: any name
    ("examples/python/w.py:WallFollower@kp=0.002", False),
    ("../scripts/plot", False),
    ("sim/Cplugin.h", True),
    ("session/Csession.h", True),  # a top folder that has moved away
    ("assets/tracks/NAME.xml", True),
    ("sim/Cautopilot.h/", True),  # not a folder
    ("build/nothing", False),  # the build's: left out
    ("mm/s", False),
    ("~/.local/share/redeze/tracks", False),
])
def test_a_path_of_the_tree_must_exist(tree, word, fault):
    top = checks.tree_top_entries(str(tree)) | {"session"}
    found = checks.tree_path_fault(word, str(tree), top)
    assert (found is not None) == fault, found


def test_the_top_entries_leave_the_build_out(tree):
    assert checks.tree_top_entries(str(tree)) == {"sim", "assets", "scripts", "examples", "tests"}


def test_paths_are_read_from_code_spans_and_code_blocks_only(tree):
    page = ("Prose names sim/Nothing.h freely.\n"
            "Code `sim/Missing.h` and `sim/Cautopilot.h`.\n"
            "```sh\nscripts/plot trace.csv -o sim/out.png\n```\n")
    faults = checks.missing_tree_paths(page, "p.md", str(tree), checks.tree_top_entries(str(tree)))
    assert faults == ["p.md:2: `sim/Missing.h` names nothing in the source tree",
                      "p.md:4: `sim/out.png` names nothing in the source tree"]


def test_every_page_in_the_navigation_once(tmp_path):
    docs = tmp_path / "docs"
    (docs / "guides").mkdir(parents=True)
    for page in ["index.md", "guides/a.md", "guides/b.md"]:
        (docs / page).write_text("# x\n")
    config = tmp_path / "mkdocs.yml"
    config.write_text("nav:\n  - Home: index.md\n  - Guides:\n      - A: guides/a.md\n      - Again: guides/a.md\n"
                      "      - Gone: guides/gone.md\n  - Out: https://example.org/\n")
    listed = checks.nav_files(str(config))
    assert listed == ["index.md", "guides/a.md", "guides/a.md", "guides/gone.md"]
    assert checks.pages_outside_nav(str(docs), listed) == [
        "guides/b.md: the page is not in the navigation (mkdocs.yml, nav)",
        "mkdocs.yml: nav names guides/gone.md, which is no page",
        "mkdocs.yml: nav names guides/a.md twice",
    ]


def test_site_links_must_reach_a_file_and_its_anchor(tmp_path):
    site = tmp_path / "site"
    (site / "guides").mkdir(parents=True)
    (site / "index.html").write_text('<h1 id="top">x</h1><a href="guides/a.html#part">a</a>'
                                     '<a href="#top">t</a><a href="https://example.org/">o</a><img src="pic.png">')
    (site / "pic.png").write_text("")
    (site / "guides" / "a.html").write_text('<h2 id="part">p</h2><a href="../index.html#nowhere">b</a>'
                                            '<a href="missing.html">m</a><a href="../../outside.html">o</a>')
    assert checks.broken_site_links(str(site)) == [
        "guides/a.html: a link to ../index.html#nowhere, whose page has no anchor #nowhere",
        "guides/a.html: a link to missing.html, which is no file of the site",
        "guides/a.html: a link to ../../outside.html, which is no file of the site",
    ]


def test_readme_links_must_reach_files_of_the_tree(tree):
    readme = tree / "README.md"
    readme.write_text("[ok](sim/Cautopilot.h) [web](https://example.org)\n[bad](docs/nothing.md#x)\n")
    assert checks.broken_readme_links(str(readme), str(tree)) == [
        "README.md:2: a link to docs/nothing.md#x, which is no file of the tree"]
