"""Checks of the manual that mkdocs 1.4 does not make itself, even with
--strict: that every page is in the navigation (mkdocs only says so at its
INFO level), that every link of the built site reaches a page and an anchor
there (mkdocs checks the files of relative links, not their #anchors), and
that every path of the source tree the pages name exists.

Each returns a list of one-line faults; empty when all is well."""

import glob
import html.parser
import os
import posixpath
import re
import urllib.parse

import yaml


def nav_files(config_path):
    """The pages the navigation of an mkdocs.yml lists, as docs-relative paths."""
    with open(config_path, encoding="utf-8") as f:
        config = yaml.safe_load(f)
    found = []

    def walk(item):
        if isinstance(item, str):
            if not re.match(r"[a-z]+://", item):
                found.append(item)
        elif isinstance(item, list):
            for child in item:
                walk(child)
        elif isinstance(item, dict):
            for child in item.values():
                walk(child)

    walk(config.get("nav", []))
    return found


def pages_outside_nav(docs_dir, listed):
    """Pages of docs_dir that the navigation leaves out, and listed pages
    that do not exist."""
    pages = set()
    for root, _, files in os.walk(docs_dir):
        for name in files:
            if name.endswith(".md"):
                pages.add(os.path.relpath(os.path.join(root, name), docs_dir).replace(os.sep, "/"))
    faults = [f"{page}: the page is not in the navigation (mkdocs.yml, nav)" for page in sorted(pages - set(listed))]
    faults += [f"mkdocs.yml: nav names {page}, which is no page" for page in listed if page not in pages]
    seen = set()
    for page in listed:
        if page in seen:
            faults.append(f"mkdocs.yml: nav names {page} twice")
        seen.add(page)
    return faults


# A word that may be a path of the tree: letters, digits and . _ - * / only.
_PATH = re.compile(r"^(?:\./|\.\./)*([A-Za-z0-9_.*-]+(?:/[A-Za-z0-9_.*-]*)+)$")
# An upper-case placeholder of a path (NAME, FILE, LIB): any name there.
_PLACEHOLDER = re.compile(r"(?<![a-z])[A-Z]{2,}(?![a-z])")


def tree_path_fault(word, source, top_entries):
    """Why word, a path that starts with a top-level folder of the tree,
    names nothing there; None when it exists (or is no such path)."""
    word = word.strip("\"'(),;")
    word = re.sub(r"[:@].*$", "", word)  # FILE.py:Class, FILE.py:Class@a=1
    if word.endswith("/..."):  # tests/sim/...: what is in the folder
        word = word[:-3]
    word = word.rstrip(".")  # the end of a sentence
    match = _PATH.match(word)
    if not match:
        return None
    path = match.group(1)
    top = path.split("/", 1)[0]
    if top not in top_entries:
        return None
    pattern = _PLACEHOLDER.sub("*", path.rstrip("/"))
    matches = glob.glob(os.path.join(source, pattern))
    if path.endswith("/"):
        matches = [m for m in matches if os.path.isdir(m)]
    if not matches:
        return f"`{word}` names nothing in the source tree"
    return None


_FENCE = re.compile(r"^\s*(```|~~~)")
_CODE_SPAN = re.compile(r"(`+)(.+?)\1")


def named_paths(text):
    """(line number, word) for each word of the page's code: its inline code
    spans, and every word of its code blocks."""
    found = []
    in_block = False
    for number, line in enumerate(text.splitlines(), start=1):
        if _FENCE.match(line):
            in_block = not in_block
            continue
        if in_block:
            for word in re.split(r"[\s=\"'<>(),;]+", line):
                if "/" in word:
                    found.append((number, word))
            continue
        for _, span in _CODE_SPAN.findall(line):
            for word in span.split():
                if "/" in word:
                    found.append((number, word))
    return found


def missing_tree_paths(text, page, source, top_entries):
    faults = []
    for number, word in named_paths(text):
        fault = tree_path_fault(word, source, top_entries)
        if fault:
            faults.append(f"{page}:{number}: {fault}")
    return faults


def tree_top_entries(source):
    """The top-level entries of the tree that a path may start with (not the
    build folders, which the build makes)."""
    return {name for name in os.listdir(source)
            if not name.startswith(".") and name != "build" and not name.startswith("build-")}


class _Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = set()
        self.links = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "a" and "name" in attrs:
            self.ids.add(attrs["name"])
        for key in ("href", "src"):
            if key in attrs and attrs[key] is not None and tag in ("a", "img"):
                self.links.append(attrs[key])


def broken_site_links(site_dir):
    """Links of the built pages to a file of the site that is missing, or to
    an anchor that its page does not have."""
    pages = {}
    for root, _, files in os.walk(site_dir):
        for name in files:
            if name.endswith(".html"):
                path = os.path.join(root, name)
                parser = _Links()
                with open(path, encoding="utf-8") as f:
                    parser.feed(f.read())
                pages[os.path.relpath(path, site_dir).replace(os.sep, "/")] = parser
    faults = []
    for page, parser in sorted(pages.items()):
        if page == "404.html" or page.startswith("search/"):
            continue
        for link in parser.links:
            parts = urllib.parse.urlsplit(link)
            if parts.scheme or parts.netloc or link.startswith("mailto:"):
                continue
            target = page
            if parts.path:
                target = posixpath.normpath(posixpath.join(posixpath.dirname(page), urllib.parse.unquote(parts.path)))
                if parts.path.endswith("/") or os.path.isdir(os.path.join(site_dir, target)):
                    target = posixpath.join(target, "index.html")
            if target.startswith("../") or not os.path.exists(os.path.join(site_dir, target)):
                faults.append(f"{page}: a link to {link}, which is no file of the site")
                continue
            if parts.fragment and target in pages and parts.fragment not in pages[target].ids:
                faults.append(f"{page}: a link to {link}, whose page has no anchor #{parts.fragment}")
    return faults


_LINK = re.compile(r"\]\(([^)\s]+)\)")


def broken_readme_links(readme, source):
    """Relative links of the README (read in the tree, not on the site) to
    files of the tree that do not exist."""
    faults = []
    with open(readme, encoding="utf-8") as f:
        for number, line in enumerate(f, start=1):
            for link in _LINK.findall(line):
                parts = urllib.parse.urlsplit(link)
                if parts.scheme or parts.netloc or not parts.path:
                    continue
                if not os.path.exists(os.path.join(source, urllib.parse.unquote(parts.path))):
                    faults.append(f"README.md:{number}: a link to {link}, which is no file of the tree")
    return faults
