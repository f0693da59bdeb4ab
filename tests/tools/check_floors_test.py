#!/usr/bin/env python3
"""The floors' check over small trees: what it must refuse and what it must let through."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check-floors.py')


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckFloors(unittest.TestCase):
    CASES = [
        # (what, tree, refused, words of the fault)
        ('down a floor', {'app/books/B.h': '', 'app/listwindow/L.cpp': '#include "app/books/B.h"\n'}, False, ''),
        ('own folder', {'app/books/A.h': '', 'app/books/B.cpp': '#include "app/books/A.h"\n'}, False, ''),
        ('same floor, another library', {'platform/text/T.h': '', 'platform/table/X.cpp': '#include "platform/text/T.h"\n'},
         False, ''),
        ('up a floor', {'app/books/B.h': '', 'app/shared/S.cpp': '#include "app/books/B.h"\n'}, True, 'runs up a floor'),
        ('up within a floor', {'app/listwindow/L.h': '', 'app/books/B.cpp': '#include "app/listwindow/L.h"\n'},
         True, 'runs up a floor'),
        ('subfolder above its own folder', {'editors/E.h': '', 'editors/document/D.h': '#include "editors/E.h"\n'},
         True, 'runs up a floor'),
        ('bare name of a file of the tree', {'app/books/A.h': '', 'app/books/B.cpp': '#include "A.h"\n'}, True,
         'not named from the root'),
        ('a file the build writes', {'platform/text/Cp932.cpp': '#include "Cp932Table.inc"\n'}, False, ''),
        ('a folder without a floor', {'newfolder/N.cpp': ''}, True, 'has no floor'),
        ('a tool on a test helper', {'tests/support/S.h': '', 'tools/manual/M.cpp': '#include "tests/support/S.h"\n'},
         True, 'runs up a floor'),
        ('a benchmark on a test helper', {'tests/support/S.h': '', 'bench/B.cpp': '#include "tests/support/S.h"\n'},
         False, ''),
        ('up a floor in angle brackets', {'dataexchange/FExport.h': '', 'app/books/B.cpp': '#include <dataexchange/FExport.h>\n'},
         True, 'runs up a floor'),
        ('down a floor in angle brackets', {'app/books/B.h': '', 'editors/E.cpp': '#include <app/books/B.h>\n'}, False, ''),
        ('a system header', {'app/books/B.cpp': '#include <vector>\n#include <QtCore/QString>\n'}, False, ''),
    ]

    def test_cases(self):
        for what, tree, refused, words in self.CASES:
            with self.subTest(what):
                code, out = run(tree)
                self.assertEqual(code != 0, refused, out)
                self.assertIn(words, out)


if __name__ == '__main__':
    unittest.main()
