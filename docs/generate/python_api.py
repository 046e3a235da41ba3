"""The Python API's reference, written from the module itself: each class's
and function's signature and docstring, and its public methods and
properties, read with inspect (the module's docstrings are its reference;
no documentation package is needed)."""

import importlib
import inspect
import re
import textwrap

# Characters that Markdown would read as markup in plain docstring text.
_MARKUP = re.compile(r"([\\*_\[\]#|])")


def _plain(text):
    """Docstring text as Markdown that shows it as written: `code` spans kept,
    everything else escaped."""
    out = []
    for i, part in enumerate(re.split(r"(`[^`\n]+`)", text)):
        if i % 2:
            out.append(part)
        else:
            part = part.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            out.append(_MARKUP.sub(r"\\\1", part))
    return "".join(out)


def docstring_markdown(doc):
    """A docstring as Markdown: its paragraphs (blank-line separated, lines
    joined), and its indented blocks as code blocks."""
    if not doc:
        return ""
    lines = inspect.cleandoc(doc).splitlines()
    blocks = []
    paragraph = []
    code = []

    def flush_paragraph():
        if paragraph:
            blocks.append(_plain(" ".join(line.strip() for line in paragraph)))
            paragraph.clear()

    def flush_code():
        if code:
            blocks.append("```text\n" + textwrap.dedent("\n".join(code)).rstrip() + "\n```")
            code.clear()

    for line in lines:
        if not line.strip():
            if code:
                code.append("")
            else:
                flush_paragraph()
            continue
        if line.startswith("    ") and not paragraph:
            code.append(line)
            continue
        flush_code()
        paragraph.append(line)
    flush_paragraph()
    flush_code()
    return "\n\n".join(blocks)


def find(dotted):
    """The object a dotted name ("redeze.Env", "redeze._redeze.Session")
    names: attributes first, so that redeze.basic_law is the function the
    package exports, not its module of the same name."""
    parts = dotted.split(".")
    value = importlib.import_module(parts[0])
    for i, attribute in enumerate(parts[1:], start=1):
        if hasattr(value, attribute):
            value = getattr(value, attribute)
        else:
            value = importlib.import_module(".".join(parts[: i + 1]))
    return value


def _native_signature(name, doc):
    """A pybind11 function's signature from its docstring's first line, without self."""
    first = (doc or "").splitlines()[0] if doc else ""
    match = re.match(re.escape(name) + r"\((.*)\)(?: -> (.*))?$", first)
    if not match:
        return "(...)", doc or ""
    parameters = [p for p in re.split(r",\s*(?![^\[]*\])", match.group(1)) if p and not p.startswith("self")]
    rest = "\n".join((doc or "").splitlines()[1:]).strip()
    returns = f" -> {match.group(2)}" if match.group(2) else ""
    return "(" + ", ".join(parameters) + ")" + returns, rest


def _signature(name, value):
    """(signature text, docstring) of a function or method."""
    try:
        signature = inspect.signature(value)
    except (TypeError, ValueError):
        return _native_signature(name, inspect.getdoc(value))
    parameters = [p for p in signature.parameters.values() if p.name != "self"]
    return str(signature.replace(parameters=parameters)), inspect.getdoc(value) or ""


def _call(dotted, value):
    """A call of a class or function as a code block: one parameter a line
    when they do not fit on one."""
    signature, _ = _signature(dotted.split(".")[-1], value)
    if len(dotted) + len(signature) <= 88:
        return f"```python\n{dotted}{signature}\n```"
    try:
        parameters = [str(p) for p in inspect.signature(value).parameters.values() if p.name != "self"]
    except (TypeError, ValueError):
        return f"```python\n{dotted}{signature}\n```"
    lines = "".join(f"    {p},\n" for p in parameters)
    return f"```python\n{dotted}(\n{lines})\n```"


def _owner(cls, name):
    """The class of cls's method resolution order that defines name."""
    for base in cls.__mro__:
        if name in base.__dict__:
            return base
    return None


def _ours(owner):
    module = getattr(owner, "__module__", "") or ""
    return module == "redeze" or module.startswith("redeze.")


def members_markdown(cls, heading="###"):
    """The public methods, properties and attributes that redeze's own
    classes give cls, in alphabetical order."""
    out = []
    for name in sorted(dir(cls)):
        if name.startswith("_"):
            continue
        owner = _owner(cls, name)
        if owner is None or not _ours(owner):
            continue
        raw = owner.__dict__[name]
        if isinstance(raw, property) or type(raw).__name__ == "property":
            out.append(f"{heading} `{name}` *property*")
            text = docstring_markdown(inspect.getdoc(raw) if raw.__doc__ else "")
        elif isinstance(raw, (staticmethod, classmethod)) or callable(raw):
            signature, doc = _signature(name, getattr(cls, name))
            out.append(f"{heading} `{name}{signature}`")
            text = docstring_markdown(doc)
        else:
            shown = repr(raw)
            if len(shown) > 100:
                shown = shown[:97] + "..."
            out.append(f"{heading} `{name}` *attribute*")
            text = f"Class attribute, `{shown}`." if "`" not in shown else ""
        out.append(text or "*(no docstring)*")
    return "\n\n".join(out)


def object_markdown(dotted, heading="##"):
    """A class's or function's reference: its call, its docstring and, for a
    class, its members."""
    value = find(dotted)
    short = dotted.split(".")[-1]
    if inspect.isclass(value):
        doc = inspect.getdoc(value) if value.__doc__ else ""
        parts = [f"{heading} `{dotted}`", _call(dotted, value), docstring_markdown(doc)]
        members = members_markdown(value, heading + "##")
        if members:
            parts += [f"{heading}# Members", members]
        return "\n\n".join(p for p in parts if p)
    if callable(value):
        _, doc = _signature(short, value)
        return "\n\n".join(p for p in [f"{heading} `{dotted}`", _call(dotted, value), docstring_markdown(doc)] if p)
    if inspect.ismodule(value):
        return docstring_markdown(value.__doc__)
    raise TypeError(f"{dotted} is neither a module, a class nor a function")
