#!/usr/bin/env python3
"""The include check passes on the tree and catches an include that goes up a layer."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "scripts" / "check_includes.py"


def run(*args):
    return subprocess.run([sys.executable, str(CHECK), *args], capture_output=True, text=True)


class IncludeCheck(unittest.TestCase):
    def test_tree_has_no_upward_include(self):
        result = run(str(ROOT))
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_planted_upward_include_fails_and_names_the_line(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            for folder in ("foundation/core", "rules/units", "account", "services/net"):
                (root / folder).mkdir(parents=True)
            (root / "rules/units/unit.h").write_text(
                '#pragma once\n#include "foundation/core/log.h"\n#include "account/account.h"\n')
            (root / "rules/units/other.h").write_text('#include "services/net/peer.h"\n')
            (root / "account/account.h").write_text('#pragma once\n#include <vector>\n')
            (root / "foundation/core/log.h").write_text(
                '#pragma once\n#include <string>\n#include "rules/units/unit.h"\n')
            result = run(str(root), "--layers", str(ROOT / "scripts" / "layers.txt"))
            self.assertEqual(result.returncode, 1)
            self.assertIn("foundation/core/log.h:3: includes rules/units/unit.h", result.stdout)
            self.assertIn("rules/units/other.h:1: includes services/net/peer.h", result.stdout)
            self.assertNotIn("rules/units/unit.h:", result.stdout)
            self.assertNotIn("account/account.h:", result.stdout)

    def test_every_row_names_one_top_level_folder(self):
        rows = [line.split("#", 1)[0].split() for line in (ROOT / "scripts" / "layers.txt").read_text().splitlines()]
        folders = [fields[1] for fields in rows if fields]
        self.assertEqual(len(folders), len(set(folders)))
        for folder in folders:
            self.assertRegex(folder, r"^[a-z_]+/$")

    def test_a_source_folder_without_a_row_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            (root / "rules").mkdir()
            (root / "stray").mkdir()
            (root / "rules/unit.h").write_text("#pragma once\n")
            (root / "stray/thing.cpp").write_text("int x;\n")
            result = run(str(root), "--layers", str(ROOT / "scripts" / "layers.txt"))
            self.assertEqual(result.returncode, 1)
            self.assertIn("stray/: holds sources but has no row", result.stdout)

    def test_a_nested_row_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            layers = pathlib.Path(tmp) / "layers.txt"
            layers.write_text("0 platform/\n3 rules/level/\n")
            result = run(tmp, "--layers", str(layers))
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("top-level folder", result.stderr)


if __name__ == "__main__":
    unittest.main()
