#!/usr/bin/env python3
"""The layer table check on small documents: it passes a table that matches the declared rows and names what
differs in one that does not.

usage: layer_table_test.py LAYER_TABLE_PY
"""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv[1]

LAYERS = "".join(line + "\n" for line in [
    "row\tlow", "row\thigh",
    "library\tyarv_a\tlow\ta\tSTATIC_LIBRARY",
    "library\tyarv_a_face\tlow\ta\tINTERFACE_LIBRARY",
    "library\tyarv_b_one\thigh\tb/one\tSTATIC_LIBRARY",
    "library\tyarv_b_two\thigh\tb/two\tSTATIC_LIBRARY",
])


def table(low, high, rows=("low", "high")):
    cells = [low, high]
    lines = ["# Doc", "", "## The layers", "", "| layer | libraries | why |", "| --- | --- | --- |"]
    lines += [f"| {row} | {cell} | - |" for row, cell in zip(rows, cells)]
    return "\n".join(lines + ["", "after"]) + "\n"


class LayerTable(unittest.TestCase):
    def run_check(self, doc):
        with tempfile.TemporaryDirectory() as work:
            doc_path, layers_path = os.path.join(work, "doc.md"), os.path.join(work, "layers.tsv")
            with open(doc_path, "w", encoding="utf-8") as out:
                out.write(doc)
            with open(layers_path, "w", encoding="utf-8") as out:
                out.write(LAYERS)
            done = subprocess.run([sys.executable, CHECK, doc_path, layers_path], capture_output=True, text=True)
            return done.returncode, done.stdout

    def test_matching_tables_pass(self):
        for low, high in [("`a`, `yarv_a_face`", "`b/*`"), ("`a`, `yarv_a_face`", "`b/one`, `yarv_b_two`")]:
            with self.subTest(low=low, high=high):
                self.assertEqual(self.run_check(table(low, high)), (0, ""))

    def test_differences_are_named(self):
        cases = [
            # document, what the report must say
            (table("`a`, `yarv_a_face`, `b/one`", "`b/two`"), 'yarv_b_one is listed in "low" but declared in "high"'),
            (table("`a`", "`b/*`"), "yarv_a_face (a) is in no row"),
            (table("`a`, `yarv_a_face`", "`b/*`, `c`"), '"high" lists c, which holds no library'),
            (table("`a`, `yarv_a_face`", "`b/*`, `yarv_gone`"), '"high" lists yarv_gone, which is no library'),
            (table("`a`, `yarv_a_face`", "`b/*`", rows=("high", "low")), "are not the declared rows"),
            ("# Doc without the table\n", 'no "## The layers" section'),
        ]
        for doc, expected in cases:
            with self.subTest(expected=expected):
                code, out = self.run_check(doc)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
