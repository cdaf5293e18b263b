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
            for folder in ("foundation/core", "rules/units", "services/account"):
                (root / folder).mkdir(parents=True)
            (root / "rules/units/unit.h").write_text('#pragma once\n#include "foundation/core/log.h"\n')
            (root / "services/account/account.h").write_text('#pragma once\n#include <vector>\n')
            (root / "foundation/core/log.h").write_text(
                '#pragma once\n#include <string>\n#include "rules/units/unit.h"\n')
            result = run(str(root), "--layers", str(ROOT / "scripts" / "layers.txt"))
            self.assertEqual(result.returncode, 1)
            self.assertIn("foundation/core/log.h:3: includes rules/units/unit.h", result.stdout)
            self.assertNotIn("account", result.stdout)

    def test_a_more_specific_row_wins(self):
        # The account record sits below the rules although the rest of services sits above them.
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            (root / "rules/units").mkdir(parents=True)
            (root / "services/account").mkdir(parents=True)
            (root / "services/net").mkdir(parents=True)
            (root / "rules/units/unit.h").write_text('#include "services/account/account.h"\n')
            (root / "rules/units/other.h").write_text('#include "services/net/peer.h"\n')
            result = run(str(root), "--layers", str(ROOT / "scripts" / "layers.txt"))
            self.assertEqual(result.returncode, 1)
            self.assertIn("rules/units/other.h:1", result.stdout)
            self.assertNotIn("rules/units/unit.h", result.stdout)


if __name__ == "__main__":
    unittest.main()
