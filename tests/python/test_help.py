"""help() on the public API: every name of redeze.__all__ and every public
method and property of the classes among them renders (pydoc, as help()
does) and says what it is: a docstring of its own, which the manual's
Python pages show (docs/generate/python_api.py)."""

import inspect
import pydoc
import re

import pytest

import redeze


def public_members(cls):
    for name, member in inspect.getmembers(cls):
        if not name.startswith("_") and (callable(member) or isinstance(member, property)):
            yield name, member


def own_text(name, member):
    """A member's docstring without the signature line that pybind11 puts
    first ("name(self: ..., x: int) -> None"): the words written for it, ""
    for none."""
    doc = inspect.getdoc(member) or ""
    lines = doc.splitlines()
    if lines and re.match(re.escape(name) + r"\(.*\)( -> .*)?$", lines[0]):
        lines = lines[1:]
    return "\n".join(lines).strip()


def own_members(cls):
    """The public methods and properties that redeze's own classes (Python
    or bound from C++) give cls, as the manual lists them; what it inherits
    from elsewhere (Gymnasium's Box, object) is documented there."""
    for name in sorted(dir(cls)):
        if name.startswith("_"):
            continue
        owner = next((base for base in cls.__mro__ if name in base.__dict__), None)
        module = getattr(owner, "__module__", "") or ""
        if module != "redeze" and not module.startswith("redeze."):
            continue
        raw = owner.__dict__[name]
        if isinstance(raw, (property, staticmethod, classmethod)) or type(raw).__name__ == "property":
            yield name, raw
        elif callable(raw):
            yield name, getattr(cls, name)


CASES = [(name, None) for name in redeze.__all__] + [
    (name, method) for name in redeze.__all__ if inspect.isclass(getattr(redeze, name))
    for method, _ in public_members(getattr(redeze, name))]


@pytest.mark.parametrize("name, method", CASES, ids=[f"{n}.{m}" if m else n for n, m in CASES])
def test_help_renders(name, method):
    target = getattr(redeze, name)
    if method is not None:
        target = getattr(target, method)
    text = pydoc.render_doc(target, renderer=pydoc.plaintext)
    assert text.strip()
    if method is None:
        assert own_text(name, target), f"redeze.{name} has no docstring"


MEMBERS = [(name, member) for name in redeze.__all__ if inspect.isclass(getattr(redeze, name))
           for member, _ in own_members(getattr(redeze, name))]


@pytest.mark.parametrize("name, member", MEMBERS, ids=[f"{n}.{m}" for n, m in MEMBERS])
def test_every_public_method_and_property_has_a_docstring(name, member):
    raw = dict(own_members(getattr(redeze, name)))[member]
    if isinstance(raw, (staticmethod, classmethod)):
        raw = raw.__func__
    assert own_text(member, raw), f"redeze.{name}.{member} has no docstring"


def test_a_bound_method_s_signature_line_is_not_its_docstring():
    class Bound:
        pass

    Bound.__doc__ = "run(self: redeze._redeze.Session, laps: int = 0) -> str"
    assert own_text("run", Bound) == ""
    Bound.__doc__ += "\n\nSteps until a limit."
    assert own_text("run", Bound) == "Steps until a limit."


@pytest.mark.parametrize("name", ["Env", "VectorEnv", "RaceEnv", "Session"])
def test_the_classes_are_classes_with_their_methods_documented(name):
    cls = getattr(redeze, name)
    assert inspect.isclass(cls)
    for method in ("reset", "step"):
        assert inspect.getdoc(getattr(cls, method)), f"redeze.{name}.{method} has no docstring"


def test_a_session_is_an_instance_of_its_class():
    session = redeze.Session()
    assert isinstance(session, redeze.Session)
    assert session.run(laps=1) == "laps"
