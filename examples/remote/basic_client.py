#!/usr/bin/env python3
"""Drives a remote car of the REDeze simulator by the basic autopilot's law, bit for bit.

    redeze-headless --serve unix:/tmp/s.sock --autopilot remote &
    python3 examples/remote/basic_client.py unix:/tmp/s.sock

writes the bytes of redeze-headless without an autopilot option. Standard
library only: redeze/remote.py (python/redeze in the tree, build/python/redeze
in a build) is all it needs.

Exit: 0 when the simulator ended the run, 1 when the link failed, 64 for a bad argument.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python"))
from redeze.remote import RemoteClient, RemoteError, basic_law  # noqa: E402


def main(argv):
    if len(argv) != 2 or argv[1].startswith("-"):
        print("usage: basic_client.py ADDRESS   (unix:PATH or tcp:HOST:PORT)", file=sys.stderr)
        return 64
    try:
        with RemoteClient(argv[1], client="basic_client.py") as link:
            for kind, message in link.messages():
                if kind == "observation":
                    link.command(message, *basic_law(message.left, message.right, message.speed))
    except (RemoteError, ValueError, OSError) as fault:
        print("basic_client.py: %s" % fault, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
