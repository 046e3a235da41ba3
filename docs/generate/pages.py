"""The manual's pages as the site is built from them: docs/*.md with each
directive line replaced by what it generates from the code, and each
checked table compared with what the code writes.

    <!-- generated: KIND ARGUMENTS -->   replaced by the generated Markdown
    <!-- checked: FACT -->               the table that follows names, in its
                                         first column, exactly FACT's names

The kinds are GENERATORS' keys; ARGUMENTS are split as the shell splits
words. The facts are facts.CHECKABLE.
"""

import ast
import os
import re
import shlex
import subprocess

from generate import help_text, python_api, scratch
from generate.facts import CHECKABLE

DIRECTIVE = re.compile(r"^<!-- generated: (.*?) -->\s*$")
CHECKED = re.compile(r"^<!-- checked: (.*?) -->\s*$")

# The scripts whose --help is shown, and those that have none (their head
# says how to use them). A script in neither is a docs build error, so that
# a new script is documented when it is added.
SCRIPTS_WITH_HELP = {"docs", "evaluate", "plot", "screenshot", "sweep", "track-sheet", "version", "video"}
SCRIPTS_WITHOUT_HELP = {"build", "check-build-bits", "fuzz", "run", "setup-deps", "test"}

_FENCE_LANGUAGES = {".cpp": "cpp", ".h": "cpp", ".py": "python", ".json": "json", ".sh": "sh", ".xml": "xml"}


class DocsError(Exception):
    """A fault of the manual: one line naming the page and its line."""


class Context:
    """What the generators read: the tree, the build, its facts, and the
    help texts of its programs (each run once)."""

    def __init__(self, source, build, facts):
        self.source = source
        self.build = build
        self.facts = facts
        self._help = {}
        self.documented_python = set()

    def help(self, program):
        if program not in self._help:
            path = os.path.join(self.build, program)
            if not os.access(path, os.X_OK):
                raise DocsError(f"no program {program} in {self.build}")
            env = dict(os.environ, PATH=self.build + os.pathsep + os.environ.get("PATH", ""))
            done = subprocess.run([program, "--help"], capture_output=True, text=True, env=env, timeout=60)
            if done.returncode != 0:
                raise DocsError(f"{program} --help exited with {done.returncode}")
            self._help[program] = done.stdout
        return self._help[program]


def _cell(entry):
    """An entry's text as one table cell: its words escaped, its code as code."""
    out = []
    for kind, words in entry.pieces:
        if kind == "code":
            # A code span: raw <code> would still have its * read as emphasis.
            out.append("`` " + words + " ``" if "`" in words else "`" + words + "`")
        else:
            out.append(_html(words).replace("|", "&#124;").replace("*", "\\*").replace("_", "\\_"))
    return " ".join(out)


def _html(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("|", "&#124;")


def _name_cell(name):
    return "`" + name + "`"


def generate_help(context, program):
    """`help PROGRAM`: the program's --help, whole."""
    return "```text\n" + context.help(program).rstrip() + "\n```"


def generate_options(context, program):
    """`options PROGRAM`: the table of the options its --help lists."""
    found = help_text.section(context.help(program), "Options")
    if found is None or not found.entries:
        raise DocsError(f"{program} --help has no Options section")
    rows = ["| Option | Meaning |", "|---|---|"]
    rows += [f"| {_name_cell(e.name)} | {_cell(e)} |" for e in found.entries]
    return "\n".join(rows)


def generate_exit_codes(context, program):
    """`exit-codes PROGRAM`: the table of the exit codes its --help gives."""
    text = context.help(program)
    found = help_text.section(text, "Exit codes")
    entries = found.entries if found else help_text.inline_exit_codes(text)
    if not entries:
        raise DocsError(f"{program} --help says no exit codes")
    rows = ["| Code | Meaning |", "|---|---|"]
    rows += [f"| {e.name} | {_cell(e)} |" for e in entries]
    note = ""
    if found and found.note:
        note = "\n\n" + _html(" ".join(found.note)).replace("*", "\\*").replace("_", "\\_")
    return "\n".join(rows) + note


def _script_head(path):
    """A script's own description: a Python script's docstring, else the
    comment lines after its first line."""
    with open(path, encoding="utf-8") as f:
        source = f.read()
    if source.startswith("#!") and "python" in source.splitlines()[0]:
        doc = ast.get_docstring(ast.parse(source))
        if doc:
            return doc
    head = []
    for line in source.splitlines()[1:]:
        if not line.startswith("#"):
            break
        head.append(line[2:] if line.startswith("# ") else line[1:])
    return "\n".join(head).strip()


def generate_scripts(context):
    """`scripts`: every script of scripts/, its head and its --help."""
    folder = os.path.join(context.source, "scripts")
    parts = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        if name not in SCRIPTS_WITH_HELP | SCRIPTS_WITHOUT_HELP:
            raise DocsError(f"scripts/{name} is new: say in docs/generate/pages.py whether it has a --help")
        parts.append(f"## `scripts/{name}`")
        head = _script_head(path)
        if head:
            parts.append("```text\n" + head + "\n```")
        if name in SCRIPTS_WITH_HELP:
            done = subprocess.run([path, "--help"], capture_output=True, text=True, timeout=60,
                                  env=dict(os.environ, REDEZE_BUILD_DIR=context.build, COLUMNS="80"))
            if done.returncode != 0:
                raise DocsError(f"scripts/{name} --help exited with {done.returncode}: {done.stderr.strip()}")
            parts.append(f"`scripts/{name} --help`:\n\n```text\n" + done.stdout.rstrip() + "\n```")
    return "\n\n".join(parts)


def _cpp_head(path):
    """The // comment lines a C++ file starts with."""
    head = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("//"):
                break
            head.append(line[3:].rstrip() if line.startswith("// ") else line[2:].rstrip())
    return "\n".join(head).strip()


def generate_benchmarks(context):
    """`benchmarks`: every benchmark of bench/, as its own head describes it
    (the Google Benchmark programs and the scripts)."""
    folder = os.path.join(context.source, "bench")
    parts = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.endswith(".cpp"):
            heading, head = f"`build/bench/{name[:-4]}` (`bench/{name}`)", _cpp_head(path)
        elif os.access(path, os.X_OK) or name.endswith(".py"):
            run = f"bench/{name}" if os.access(path, os.X_OK) else f"/usr/bin/python3 bench/{name}"
            heading, head = f"`{run}`", _script_head(path)
        else:
            continue
        if not head:
            raise DocsError(f"bench/{name} says nothing about itself at its head")
        parts += [f"### {heading}", "```text\n" + head + "\n```"]
    return "\n\n".join(parts)


def generate_python(context, dotted):
    """`python NAME`: a class's or function's call, docstring and members
    (redeze.Env); a module's docstring (redeze)."""
    context.facts.python()
    context.documented_python.add(dotted)
    return python_api.object_markdown(dotted)


def generate_file(context, path, as_word=None, name=None):
    """`file PATH [as NAME]`: a file of the tree as a code block; with "as
    NAME" the runnable blocks of the page find it as NAME."""
    full = os.path.join(context.source, path)
    if not os.path.isfile(full):
        raise DocsError(f"no file {path}")
    with open(full, encoding="utf-8") as f:
        text = f.read()
    language = _FENCE_LANGUAGES.get(os.path.splitext(path)[1], "text")
    block = f"```{language}\n{text.rstrip()}\n```"
    if as_word is not None:
        if as_word != "as" or not name:
            raise DocsError("file PATH [as NAME]")
        block = f"<!-- file: {name} -->\n" + block
    return block


def generate_comment(context, path, phrase):
    """`comment PATH PHRASE`: the block of comment lines of a source file (//
    in C and C++, # elsewhere) that holds PHRASE."""
    full = os.path.join(context.source, path)
    if not os.path.isfile(full):
        raise DocsError(f"no file {path}")
    mark = "//" if os.path.splitext(path)[1] in (".h", ".cpp", ".c") else "#"
    blocks, current = [], []
    with open(full, encoding="utf-8") as f:
        for line in f:
            stripped = line.strip()
            if stripped.startswith(mark):
                rest = stripped[len(mark):]
                current.append(rest[1:] if rest.startswith(" ") else rest)
            elif current:
                blocks.append(current)
                current = []
    if current:
        blocks.append(current)
    for block in blocks:
        if phrase in "\n".join(block):
            return f"From `{path}`:\n\n```text\n" + "\n".join(block).rstrip() + "\n```"
    raise DocsError(f"{path} has no comment with {phrase!r}")


def _number(value):
    """A value as the tables print it: short, with a true minus sign."""
    return f"{value:g}".replace("-", "−")


def generate_vary_parameters(context):
    """`vary-parameters`: the car variation's parameters, units, model values and bounds."""
    parameters = context.facts.python()._redeze.vary_parameters()
    rows = ["| Parameter | Unit | Model | Bounds |", "|---|---|---|---|"]
    for p in parameters:
        unit = p["unit"].replace("^2", "²")
        bounds = f"{_number(p['lowest'])} – {_number(p['highest'])}"
        if p["whole"]:
            bounds += " (whole)"
        rows.append(f"| `{p['name']}` | {unit} | {_number(p['model'])} | {bounds} |")
    return "\n".join(rows)


def generate_vary_presets(context):
    """`vary-presets`: every preset's range of every parameter."""
    redeze = context.facts.python()
    presets = list(redeze._redeze.vary_presets())
    ranges = {p: redeze._redeze.vary_request("preset", p).ranges for p in presets}
    names = [p["name"] for p in redeze._redeze.vary_parameters()]
    rows = ["| | " + " | ".join(f"`{p}`" for p in presets) + " |", "|---" * (len(presets) + 1) + "|"]
    for name in names:
        cells = []
        for p in presets:
            low, high = ranges[p][name]
            if low == high:
                cells.append(_number(high + 0.0))
            elif low == -high:
                cells.append(f"±{_number(high)}")
            else:
                cells.append(f"{_number(low)} – {_number(high)}")
        rows.append(f"| `{name}` | " + " | ".join(cells) + " |")
    return "\n".join(rows)


def _printed(context, command):
    """What a command prints, run in a scratch folder as a reader runs it at
    the top of the tree."""
    folder = scratch.make(context.source, context.build, parent=context.facts.work, prefix="output-")
    try:
        done = subprocess.run(["bash", "-c", " ".join(shlex.quote(c) for c in command)], cwd=folder,
                              env=scratch.environment(folder, context.build), capture_output=True, text=True,
                              timeout=60)
    finally:
        scratch.remove(folder)
    if done.returncode != 0:
        raise DocsError(f"{' '.join(command)} exited with {done.returncode}: {done.stderr.strip()[-300:]}")
    return (done.stdout + done.stderr).rstrip()


def generate_output(context, *command):
    """`output COMMAND...`: what the command prints, run in a scratch folder
    as a reader runs it at the top of the tree."""
    return "```text\n" + _printed(context, command) + "\n```"


def generate_markdown(context, *command):
    """`markdown COMMAND...`: what the command prints, as `output` runs it,
    taken as Markdown: the tables a program writes of its own formats."""
    return _printed(context, command)


def generate_directives(context):
    """`directives`: this table of the generators, and the facts a table can be checked against."""
    rows = ["| Directive | Generates |", "|---|---|"]
    for kind in sorted(GENERATORS):
        doc = (GENERATORS[kind].__doc__ or "").strip()
        usage, _, text = doc.partition(": ")
        rows.append(f"| `<!-- generated: {usage.strip('`')} -->` | {' '.join(text.split())} |")
    rows += ["", "| Fact | A checked table's first column names |", "|---|---|"]
    rows += [f"| `{name}` | {text} |" for name, text in sorted(CHECKABLE.items())]
    return "\n".join(rows)


GENERATORS = {
    "help": generate_help,
    "options": generate_options,
    "exit-codes": generate_exit_codes,
    "scripts": generate_scripts,
    "benchmarks": generate_benchmarks,
    "python": generate_python,
    "file": generate_file,
    "comment": generate_comment,
    "vary-parameters": generate_vary_parameters,
    "vary-presets": generate_vary_presets,
    "output": generate_output,
    "markdown": generate_markdown,
    "directives": generate_directives,
}


def outside_code(lines):
    """(index, line) of the lines that are not inside a fenced code block: a
    directive shown as an example inside one is left alone."""
    fence = None
    for i, line in enumerate(lines):
        stripped = line.lstrip()
        mark = stripped[:3]
        if fence is None and mark in ("```", "~~~"):
            fence = mark
        elif fence is not None and stripped.startswith(fence):
            fence = None
        elif fence is None:
            yield i, line


def expand(text, page, context):
    """The page's text with its directives replaced."""
    out = text.splitlines(keepends=True)
    for i, line in list(outside_code(out)):
        number = i + 1
        match = DIRECTIVE.match(line)
        if not match:
            continue
        words = shlex.split(match.group(1))
        if not words or words[0] not in GENERATORS:
            raise DocsError(f"{page}:{number}: no generator {words[0] if words else ''!r} "
                            f"(there are {', '.join(sorted(GENERATORS))})")
        try:
            generated = GENERATORS[words[0]](context, *words[1:])
        except TypeError as error:
            raise DocsError(f"{page}:{number}: {match.group(1)}: {error}") from None
        except DocsError as error:
            raise DocsError(f"{page}:{number}: {error}") from None
        out[i] = generated.rstrip("\n") + "\n"
    return "".join(out)


def _table_after(lines, start):
    """The rows of the Markdown table that starts after line start (blank
    lines skipped), without its header and rule: (line number, row) pairs."""
    i = start
    while i < len(lines) and not lines[i].strip():
        i += 1
    rows = []
    while i < len(lines) and lines[i].lstrip().startswith("|"):
        rows.append((i + 1, lines[i]))
        i += 1
    return rows[2:]


def first_column_names(row):
    """The code spans of a table row's first cell ("`x_mm`" gives x_mm); for a
    cell without one, its text."""
    cell = row.strip().strip("|").split("|")[0].strip()
    spans = re.findall(r"`([^`]+)`", cell)
    return spans or [cell]


def check_tables(text, page, context):
    """Every checked table of the page names exactly its fact's names, in order."""
    lines = text.splitlines()
    for i, line in outside_code(lines):
        number = i + 1
        match = CHECKED.match(line)
        if not match:
            continue
        fact = match.group(1).strip()
        if fact not in CHECKABLE:
            raise DocsError(f"{page}:{number}: nothing to check a table against named {fact!r} "
                            f"(there are {', '.join(sorted(CHECKABLE))})")
        rows = _table_after(lines, number)
        if not rows:
            raise DocsError(f"{page}:{number}: checked: {fact}: no table follows")
        named = [name for _, row in rows for name in first_column_names(row)]
        expected = context.facts.get(fact)
        if named != expected:
            missing = [n for n in expected if n not in named]
            extra = [n for n in named if n not in expected]
            detail = []
            if missing:
                detail.append("the code also has " + ", ".join(missing))
            if extra:
                detail.append("the code has no " + ", ".join(extra))
            if not detail:
                detail.append("the code's order is " + ", ".join(expected))
            raise DocsError(f"{page}:{number}: the table of {fact} is not the code's: " + "; ".join(detail))
