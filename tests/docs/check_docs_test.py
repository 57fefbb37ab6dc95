"""The docs check against a small repository of its own: each page below is
checked alone, and must give exactly the faults named beside it."""

import os
import shutil
import tempfile
import unittest

import check_docs

LINKED_PAGE = """# Page

## The publisher's keys

## The `velmora-url` inspector

## Notes

## Notes
"""

CASES = [
    # (README text, the faults it must give)
    ("Run `scripts/run.sh`, read `src/shell/` and `src/*/` and `build/default/anything`.", []),
    ("Run `scripts/gone.sh`.", ["scripts/gone.sh does not exist"]),
    ("Build:\n\n    sudo scripts/gone.sh && tests/e2e/harness.py\n", ["scripts/gone.sh does not exist"]),
    ("The tests in tests/gone/, the script `scripts/…`.", ["tests/gone/ does not exist"]),
    ("The folder `src/gone/`.", ["src/gone/ does not exist"]),
    ("The option `VELMORA_START_URL`, also as `-DVELMORA_START_URL=x`.", []),
    ("The option `-DVELMORA_GONE=ON`.", ["no source defines or reads VELMORA_GONE"]),
    ("The tests `wine.update`, `e2e_texts_*` and the label `unit`.", []),
    ("The test `wine.gone`.", ["no test is named wine.gone"]),
    ("The label `gone` runs nothing.\n\n### `gone`\n", ["no test carries the label gone"] * 2),
    ("[keys](docs/page.md#the-publishers-keys), [url](docs/page.md#the-velmora-url-inspector), "
     "[notes](docs/page.md#notes-1), [page](docs/page.md), [quick](#quick-start)\n\n## Quick start\n", []),
    ("A [page](docs/gone.md) and a\n[broken one](docs/page.md#gone).",
     ["the link docs/gone.md reaches no file", "the link docs/page.md#gone reaches no heading"]),
    ("![The window](docs/window.png) [out](https://example.com/#gone)", ["the link docs/window.png reaches no file"]),
    ("An [anchor](#nowhere) of this page.", ["the link #nowhere reaches no heading"]),
]


class CheckDocs(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="velmora-docs-check-")
        self.addCleanup(shutil.rmtree, self.root, True)
        files = {
            "scripts/run.sh": "#!/bin/sh\n",
            "src/shell/config.cpp": "",
            "tests/e2e/harness.py": "",
            "tests/CMakeLists.txt": "add_test(NAME wine.update COMMAND x)\n"
                                    "set_tests_properties(wine.update PROPERTIES LABELS unit)\n"
                                    "velmora_e2e_tests(test.py e2e_texts_ Accessibility)\n",
            "CMakeLists.txt": 'set(VELMORA_START_URL "https://x" CACHE STRING "")\n',
            "docs/page.md": LINKED_PAGE,
        }
        for name, text in files.items():
            path = os.path.join(self.root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text)

    def test_each_page_gives_exactly_its_faults(self):
        for text, expected in CASES:
            with self.subTest(text=text):
                with open(os.path.join(self.root, "README.md"), "w") as out:
                    out.write(text)
                faults = [fault.split(": ", 1)[1] for fault in check_docs.check(self.root)]
                self.assertEqual(sorted(faults), sorted(expected))

    def test_a_fault_names_its_page_and_line(self):
        with open(os.path.join(self.root, "README.md"), "w") as out:
            out.write("# Title\n\nFine.\n\nRun `scripts/gone.sh`.\n")
        self.assertEqual(check_docs.check(self.root), ["README.md:5: scripts/gone.sh does not exist"])


if __name__ == "__main__":
    unittest.main()
