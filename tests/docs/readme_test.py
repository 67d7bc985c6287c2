#!/usr/bin/env python3
"""The README names only what ships: every menu path it gives in bold
(**Window ▸ Layers**, **File ▸ Scripting ▸ Record Script**) leads through
the shipped menus' texts (resources/menus.grf.txt) to an item of that name,
no menu path stands outside bold where this check would miss it, and every
row of its shortcut table (under "## Keys") is a key and command of the
shipped shortcut file (resources/shortcuts/defaultshortcuts.sck.txt), as
the file has them. Each check also reports a fault planted in a copy."""
import os
import re
import shlex
import sys
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1
                       else os.path.join(os.path.dirname(__file__), "..", ".."))
ARROW = "▸"


def read(*parts):
    with open(os.path.join(ROOT, *parts), encoding="utf-8") as f:
        return f.read()


def menu_lists(text):
    """{list name: [(item text, submenu list name or None)]} from the
    menus' resource text; the menu bar is the list "Menu Bar"."""
    lists = {}
    for line in text.splitlines():
        if not line.startswith("txlt "):
            continue
        words = shlex.split(line)
        # txlt <id> <list name> 0 then pairs of text and id.
        entries = words[4:]
        items = []
        for k in range(0, len(entries) - 1, 2):
            title, _, submenu = entries[k].partition(">")
            items.append((title, submenu or None))
        lists.setdefault(words[2], items)
    return lists


def menu_faults(readme, lists):
    """What is wrong with the README's menu paths: each fault a line."""
    faults = []
    bold = re.compile(r"\*\*([^*]+)\*\*")
    for number, line in enumerate(readme.splitlines(), 1):
        for match in bold.finditer(line):
            if ARROW not in match.group(1):
                continue
            steps = [s.strip() for s in match.group(1).split(ARROW)]
            current = "Menu Bar"
            for k, step in enumerate(steps):
                found = [sub for title, sub in lists.get(current, []) if title == step]
                if not found:
                    faults.append("line %d: %s has no %r" % (number, current, step))
                    break
                if k + 1 < len(steps):
                    if not found[0]:
                        faults.append("line %d: %r opens no submenu" % (number, step))
                        break
                    current = found[0]
        # A path outside bold would escape the check.
        if ARROW in bold.sub("", line):
            faults.append("line %d: a menu path outside bold: %s" % (number, line.strip()))
    return faults


SHORTCUT = re.compile(r"^(.+?):\tKey: (.+?), Ctrl: (Yes|No), Shift: (Yes|No), Alt: (Yes|No),")


def shortcut_pairs(text):
    """Every (key as written, command) of the shortcut file; the key written
    with its modifiers first, as Ctrl+Shift+Alt+KEY."""
    pairs = set()
    for line in text.splitlines():
        match = SHORTCUT.match(line)
        if match:
            command, key, ctrl, shift, alt = match.groups()
            held = [name for name, on in (("Ctrl", ctrl), ("Shift", shift), ("Alt", alt)) if on == "Yes"]
            pairs.add(("+".join(held + [key]), command))
    return pairs


def key_rows(readme):
    """The (key, command) rows of the table under "## Keys", keys in
    backquotes; each cell of a row may hold several, split by " / "."""
    rows = []
    section = re.search(r"^## Keys\n(.*?)(?=^## )", readme, re.S | re.M)
    if not section:
        return rows
    for line in section.group(1).splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 2 or not cells[0].startswith("`"):
            continue
        for pair in range(0, len(cells) - 1, 2):
            keys = re.findall(r"`([^`]+)`", cells[pair])
            for key in keys:
                rows.append((key, cells[pair + 1]))
    return rows


def key_faults(readme, pairs):
    rows = key_rows(readme)
    faults = ["%s is not %s in the shortcut file" % row for row in rows if row not in pairs]
    if len(rows) < 10:
        faults.append("the key table has %d rows" % len(rows))
    return faults


class Readme(unittest.TestCase):
    def setUp(self):
        self.readme = read("README.md")
        self.lists = menu_lists(read("resources", "menus.grf.txt"))
        self.pairs = shortcut_pairs(read("resources", "shortcuts", "defaultshortcuts.sck.txt"))

    def test_the_readme_names_shipped_menu_items_and_shortcuts(self):
        self.assertGreater(self.readme.count(ARROW), 10, "the README gives its menu paths")
        self.assertEqual(menu_faults(self.readme, self.lists), [])
        self.assertEqual(key_faults(self.readme, self.pairs), [])
        self.assertLess(len(self.readme.splitlines()), 400, "the README stays short")

    def test_the_menu_check_reports_each_kind_of_fault(self):
        cases = [
            ("an item no menu has", "Open it from **Window ▸ Layer Styles**.", "Window Menu has no 'Layer Styles'"),
            ("a menu the bar lacks", "See **View ▸ Zoom In**.", "Menu Bar has no 'View'"),
            ("an item of another menu", "**Edit ▸ Save**", "Edit Menu has no 'Save'"),
            ("a submenu's item under its parent", "**File ▸ Record Script**", "File Menu has no 'Record Script'"),
            ("a path through a plain item", "**File ▸ Save ▸ Copy**", "'Save' opens no submenu"),
            ("the ellipsis left out", "**File ▸ Open**", "File Menu has no 'Open'"),
            ("a path outside bold", "Choose Window ▸ Layers.", "a menu path outside bold"),
        ]
        for name, line, fault in cases:
            with self.subTest(name):
                faults = menu_faults(self.readme + "\n" + line + "\n", self.lists)
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(fault, faults[0])
        self.assertEqual(menu_faults("**File ▸ Scripting ▸ Record Script** and **Canvas ▸ Symmetry ▸ Mirror**",
                                     self.lists), [])

    def test_the_key_check_reports_a_row_the_file_lacks(self):
        table = self.readme.index("## Keys")
        cases = [
            ("a wrong key", "| `Ctrl+Q` | Undo |"),
            ("a modifier the file lacks", "| `Ctrl+Alt+Z` | Undo |"),
            ("a command the file lacks", "| `Ctrl+Z` | Undo Twice |"),
            ("modifiers in another order", "| `Shift+Ctrl+Z` | Redo |"),
        ]
        end = self.readme.index("\n\n", self.readme.index("|", table))
        for name, row in cases:
            with self.subTest(name):
                planted = self.readme[:end] + "\n" + row + self.readme[end:]
                faults = key_faults(planted, self.pairs)
                self.assertEqual(len(faults), 1, faults)


if __name__ == "__main__":
    unittest.main()
