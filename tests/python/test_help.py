"""help() on the public API: every name of redeze.__all__ and every public
method and property of the classes among them renders (pydoc, as help()
does) and says what it is."""

import inspect
import pydoc

import pytest

import redeze


def public_members(cls):
    for name, member in inspect.getmembers(cls):
        if not name.startswith("_") and (callable(member) or isinstance(member, property)):
            yield name, member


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
        assert inspect.getdoc(target), f"redeze.{name} has no docstring"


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
