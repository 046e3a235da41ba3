"""docs/generate/python_api.py: docstrings as Markdown that shows them as
written, and a class's members, on a made-up class."""

from generate import python_api


def test_paragraphs_are_joined_and_indented_blocks_stay_code():
    doc = """First line
    of a paragraph with a_name, [x] and a `code_span`.

    Second paragraph, 2 < 3 * 4.

        env = Env()
        env.reset()
    """
    assert python_api.docstring_markdown(doc) == (
        "First line of a paragraph with a\\_name, \\[x\\] and a `code_span`.\n\n"
        "Second paragraph, 2 &lt; 3 \\* 4.\n\n"
        "```text\nenv = Env()\nenv.reset()\n```")


class Thing:
    """A thing."""

    level = 3

    def __init__(self, size=1):
        self.size = size

    def grow(self, by=2):
        """Grows by `by`."""

    @property
    def doubled(self):
        """Twice the size."""
        return 2 * self.size

    def _hidden(self):
        pass


Thing.__module__ = "redeze.things"  # the members of redeze's own classes are shown


class Plain:
    def shown_not(self):
        pass


def test_a_class_s_own_public_members_in_order():
    text = python_api.members_markdown(Thing, "###")
    assert text == ("### `doubled` *property*\n\nTwice the size.\n\n"
                    "### `grow(by=2)`\n\nGrows by `by`.\n\n"
                    "### `level` *attribute*\n\nClass attribute, `3`.")
    assert python_api.members_markdown(Plain) == ""


def test_a_native_method_s_signature_comes_from_its_docstring():
    signature, rest = python_api._native_signature(
        "run", "run(self: m.Session, laps: int = 0, seconds: float = 0.0) -> str\n\nRuns it.")
    assert signature == "(laps: int = 0, seconds: float = 0.0) -> str"
    assert rest == "Runs it."
