#!/usr/bin/env python3
"""The layering checks on a small fixture tree: the configure step refuses a cycle among the libraries, a
link from engine/ upwards and, once layer rows are declared, a link to a higher row, a library without a row or
top folders listed out of their rows' order, naming the libraries or folders; the include check refuses a header of a library that is not
linked, naming the including file, and accepts one that is linked directly or through another library.

usage: layering_test.py CMAKE CMAKE_MODULE_DIR INCLUDE_CHECK WORK_DIR
"""

import os
import shutil
import subprocess
import sys
import unittest

CMAKE, MODULES, INCLUDE_CHECK, WORK = sys.argv[1:5]
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "layers")


def configure(case):
    build = os.path.join(WORK, case)
    shutil.rmtree(build, ignore_errors=True)
    done = subprocess.run(
        [CMAKE, "-S", FIXTURE, "-B", build, f"-DCASE={case}", f"-DYARV_CMAKE_DIR={MODULES}"],
        capture_output=True, text=True, timeout=120)
    return build, done.returncode, done.stdout + done.stderr


def include_check(build):
    done = subprocess.run([sys.executable, INCLUDE_CHECK, "--root", FIXTURE, "--build", build],
                          capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


class ConfigureRefuses(unittest.TestCase):
    CASES = [
        # case, what the error must name, in this order
        ("two_cycle", ["fixture_alpha -> fixture_beta -> fixture_alpha"]),
        ("three_cycle", ["fixture_alpha -> fixture_beta -> fixture_gamma -> fixture_alpha"]),
        ("engine_links_up", ["fixture_engine_base", "fixture_beta"]),
        ("rows_links_up", ["fixture_alpha (low row) links fixture_beta (high row)"]),
        ("rows_missing", ["without a layer row", "fixture_beta"]),
        ("rows_unknown", ['fixture_beta ("middle row")']),
        ("rows_folders_top_first", ['The top folder beta starts in the row "low row", below alpha']),
    ]

    def test_cases(self):
        for case, names in self.CASES:
            with self.subTest(case=case):
                _, code, out = configure(case)
                self.assertNotEqual(code, 0, out)
                # CMake wraps long messages; compare with the line breaks and indents taken out.
                flat = " ".join(out.split())
                for name in names:
                    self.assertIn(name, flat)


class IncludeCheck(unittest.TestCase):
    def test_unlinked_header_names_the_file(self):
        build, code, out = configure("unlinked_include")
        self.assertEqual(code, 0, out)
        code, out = include_check(build)
        self.assertEqual(code, 1, out)
        self.assertIn('alpha/A.cpp: includes "beta/B.h" of fixture_beta, which fixture_alpha does not link', out)

    def test_links_down_or_within_a_row_pass(self):
        for case in ("rows_in_order", "rows_same", "rows_folders_bottom_first"):
            with self.subTest(case=case):
                _, code, out = configure(case)
                self.assertEqual(code, 0, out)

    def test_linked_headers_pass(self):
        for case in ("linked", "transitive_include"):
            with self.subTest(case=case):
                build, code, out = configure(case)
                self.assertEqual(code, 0, out)
                code, out = include_check(build)
                self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
