#!/usr/bin/env python3
"""The layer check passes on the tree and finds each kind of upward reach
planted in a temporary copy of it, naming the file and line."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1
                       else os.path.join(os.path.dirname(__file__), "..", ".."))
CHECKER = os.path.join(ROOT, "tools", "check-layers")


def run(root):
    done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
    return done.returncode, done.stderr


def append(path, text):
    """Appends the text; answers the number of its first line."""
    with open(path, encoding="utf-8") as f:
        count = len(f.read().splitlines())
    with open(path, "a", encoding="utf-8") as f:
        f.write(text)
    return count + 1


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp()
        self.copy = os.path.join(self.scratch, "tree")
        skip = shutil.ignore_patterns("data", "build*", ".git")
        for part in ("src", "tests"):
            shutil.copytree(os.path.join(ROOT, part), os.path.join(self.copy, part), ignore=skip)

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def path(self, relative):
        return os.path.join(self.copy, relative)

    def test_the_tree_passes(self):
        code, errors = run(ROOT)
        self.assertEqual(code, 0, errors)
        code, errors = run(self.copy)
        self.assertEqual(code, 0, errors)

    def test_each_planted_reach_is_an_error_at_its_line(self):
        cases = [
            # name, file, text appended, what the report says
            ("kernel source includes an image header", "src/kernel/gCMaths.cpp",
             '#include "CImage.h"\n', "includes src/image/CImage.h from higher library image"),
            ("fileio header includes a formats header by path", "src/fileio/gCFile.h",
             '#include "../formats/gCImageIO.h"\n',
             "includes src/formats/gCImageIO.h from higher library formats"),
            ("image test includes a platform header", "tests/image/CLineTest.cpp",
             '#include "CQtWindow.h"\n', "includes src/platform/CQtWindow.h from higher library platform"),
            ("a folder that is no library yet", "src/generators/CNoise.cpp",
             '#include "CLaterWidget.h"\n',
             "includes src/widgets/CLaterWidget.h from higher library widgets"),
            ("shared test header included by a kernel test", "tests/support/CBackdropStub.h",
             '#include "CImage.h"\n', "includes src/image/CImage.h from higher library image"),
            ("tests linking a higher library", "tests/CMakeLists.txt",
             "pigmora_tests(image LIBS formats)\n", "tests of image link formats, a higher library"),
            ("tests linking an outside library their folder does not use", "tests/CMakeLists.txt",
             "pigmora_tests(generators LIBS Qt6::Gui)\n", "tests of generators link Qt6::Gui"),
            ("another library's folder on an include path", "src/CMakeLists.txt",
             "target_include_directories(image PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/platform)\n",
             "puts src/platform on the include path of image"),
        ]
        for name, relative, text, expected in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                os.makedirs(self.path("src/widgets"), exist_ok=True)
                with open(self.path("src/widgets/CLaterWidget.h"), "w", encoding="utf-8") as f:
                    f.write("#pragma once\n")
                line = append(self.path(relative), text)
                code, errors = run(self.copy)
                self.assertEqual(code, 1, f"{name}: {errors}")
                self.assertIn(f"{relative}:{line}: {expected}", errors, name)

    def test_an_include_that_a_lower_library_also_holds_is_no_error(self):
        # The own or a lower library's copy is the one the include path finds.
        os.makedirs(self.path("src/widgets"), exist_ok=True)
        shutil.copy(self.path("src/kernel/gCMaths.h"), self.path("src/widgets/gCMaths.h"))
        code, errors = run(self.copy)
        self.assertEqual(code, 0, errors)


if __name__ == "__main__":
    unittest.main(verbosity=2)
