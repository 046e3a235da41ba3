"""A program's --help text read as the reference pages show it: the entries
of its option list and of its exit codes. The texts are the programs' own,
so a page changes when a program's help does.

The help texts of redeze, redeze-headless and redeze-track share one shape:
a section starts with a line at the left margin that ends in ':' ("Options
(...):", "Exit codes:"); each entry starts two spaces in, its name and its
text apart by two spaces or more (or the text on the next lines), and goes
on over the lines indented further. Lines indented deeper than the entry's
text are code (a declaration, a JSON example) and stay code on the page.
"""

import re
from dataclasses import dataclass, field

_ENTRY = re.compile(r"^  (\S.*?)(?:\s{2,}(\S.*))?$")


@dataclass
class Entry:
    """One option or exit code: its name ("--laps N", "130, 143") and its
    text as (kind, words) pieces, kind "text" or "code"."""

    name: str
    pieces: list = field(default_factory=list)

    def add(self, kind, words):
        if self.pieces and self.pieces[-1][0] == kind:
            self.pieces[-1] = (kind, self.pieces[-1][1] + " " + words)
        else:
            self.pieces.append((kind, words))


@dataclass
class Section:
    """A section of a help text: its heading line, its entries, and the lines
    at the left margin that follow them (a note)."""

    heading: str
    entries: list = field(default_factory=list)
    note: list = field(default_factory=list)


def sections(text):
    """The sections of a help text, in order."""
    found = []
    current = None
    text_column = None
    for line in text.splitlines():
        if not line.strip():
            current = None  # a section ends at a blank line
            continue
        if not line.startswith(" ") and line.rstrip().endswith(":"):
            current = Section(line.rstrip()[:-1])
            found.append(current)
            text_column = None
            continue
        if current is None:
            continue
        if not line.startswith(" "):
            current.note.append(line.strip())
            continue
        if current.note:
            continue
        indent = len(line) - len(line.lstrip())
        match = _ENTRY.match(line)
        if indent == 2 and match:
            entry = Entry(match.group(1).strip())
            current.entries.append(entry)
            if match.group(2):
                text_column = line.index(match.group(2), len(match.group(1)) + 2)
                entry.add("text", match.group(2).strip())
            else:
                text_column = None
            continue
        if not current.entries:
            continue
        entry = current.entries[-1]
        if text_column is None:
            text_column = indent
        entry.add("code" if indent > text_column else "text", line.strip())
    return found


def section(text, prefix):
    """The first section whose heading starts with prefix; None without one."""
    for s in sections(text):
        if s.heading.startswith(prefix):
            return s
    return None


def inline_exit_codes(text):
    """Exit codes given in one paragraph ("Exit codes: 0 done; 1 ...; 64 bad
    arguments."), as entries; [] when the text has no such paragraph."""
    paragraph = []
    for line in text.splitlines():
        if paragraph:
            if not line.strip():
                break
            paragraph.append(line.strip())
        elif line.startswith("Exit codes: "):
            paragraph.append(line[len("Exit codes: "):].strip())
    entries = []
    for part in " ".join(paragraph).rstrip(".").split(";"):
        match = re.match(r"\s*(\d+(?:, \d+)*) (.*)", part)
        if match:
            entry = Entry(match.group(1))
            entry.add("text", match.group(2).strip())
            entries.append(entry)
    return entries
