"""docs/generate/help_text.py: a program's --help read into option and exit
code entries, on help texts of the programs' shape."""

from generate import help_text

HELP = """Usage: prog [options]

Runs things.

Options ("--name value" or "--name=value"):
  --laps N          stop after N laps
                    (1 to 1000).
  --autopilot LIB   drive with LIB, which exports
                      extern "C" Cautopilot* make();
                    (see the header).
  --autopilot-parameters TEXT
                    text for the factory.
  --help            this text.

A paragraph: not a section.
  --not-an-option   an indented line after a paragraph

Exit codes:
  0   done
  64  bad arguments (one line
      on standard error)
  130, 143  stopped by a signal
With --replay: 1 also for a bad file.
"""


def entries(section):
    return [(e.name, e.pieces) for e in section.entries]


def test_options_are_read_with_their_continued_text_and_code():
    options = help_text.section(HELP, "Options")
    assert entries(options) == [
        ("--laps N", [("text", "stop after N laps (1 to 1000).")]),
        ("--autopilot LIB", [("text", "drive with LIB, which exports"), ("code", 'extern "C" Cautopilot* make();'),
                             ("text", "(see the header).")]),
        ("--autopilot-parameters TEXT", [("text", "text for the factory.")]),
        ("--help", [("text", "this text.")]),
    ]


def test_a_blank_line_ends_a_section_and_a_paragraph_is_no_section():
    headings = [s.heading for s in help_text.sections(HELP)]
    assert headings == ['Options ("--name value" or "--name=value")', "Exit codes"]
    assert "--not-an-option" not in [e.name for s in help_text.sections(HELP) for e in s.entries]


def test_exit_codes_keep_their_note():
    codes = help_text.section(HELP, "Exit codes")
    assert [e.name for e in codes.entries] == ["0", "64", "130, 143"]
    assert codes.entries[1].pieces == [("text", "bad arguments (one line on standard error)")]
    assert codes.note == ["With --replay: 1 also for a bad file."]


def test_exit_codes_in_one_paragraph():
    text = "Usage: x\n\nExit codes: 0 done; 1 a description refused, or a file\nthat cannot be read; 64 bad arguments.\n"
    assert help_text.section(text, "Exit codes") is None
    assert [(e.name, e.pieces) for e in help_text.inline_exit_codes(text)] == [
        ("0", [("text", "done")]),
        ("1", [("text", "a description refused, or a file that cannot be read")]),
        ("64", [("text", "bad arguments")]),
    ]
    assert help_text.inline_exit_codes(HELP) == []
