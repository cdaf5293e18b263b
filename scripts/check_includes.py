#!/usr/bin/env python3
"""Fails when a source file includes a project header of a layer above its own.

Usage: check_includes.py [ROOT] [--layers FILE]
ROOT defaults to the repository; the layer table defaults to scripts/layers.txt beside this file.
Only quoted includes of paths that start at the root are project headers; system headers pass.
Each row of the table names one top-level folder (one target), and a top-level folder holding
sources without a row fails, so the tree and the table cannot drift apart.
"""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def read_layers(path):
    rows = []
    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        fields = line.split()
        if len(fields) < 2 or not fields[0].isdigit() or not re.fullmatch(r"[A-Za-z0-9_.-]+/", fields[1]):
            sys.exit(f"{path}:{number}: expected '<layer> <top-level folder>/ [target]'")
        if any(prefix == fields[1] for prefix, _ in rows):
            sys.exit(f"{path}:{number}: {fields[1]} has a row already")
        rows.append((fields[1], int(fields[0])))
    return rows


def layer_of(rows, relative):
    for prefix, layer in rows:
        if relative.startswith(prefix):
            return prefix, layer
    return None, None


def folders_without_row(root, rows):
    named = {prefix.rstrip("/") for prefix, _ in rows}
    missing = []
    # Build trees (build/, the presets' binary folders) are outputs, not sources.
    for folder in sorted(p for p in root.iterdir() if p.is_dir() and not p.name.startswith((".", "build"))):
        if folder.name in named:
            continue
        if any(f.suffix in SOURCE_SUFFIXES for f in folder.rglob("*")):
            missing.append(f"{folder.name}/: holds sources but has no row in the layer table")
    return missing


def check(root, rows):
    failures = []
    top_folders = {prefix.split("/", 1)[0] for prefix, _ in rows}
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root).as_posix()
        if path.suffix not in SOURCE_SUFFIXES or relative.split("/", 1)[0] not in top_folders:
            continue
        own_prefix, own_layer = layer_of(rows, relative)
        if own_layer is None:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            prefix, layer = layer_of(rows, included)
            if layer is not None and layer > own_layer:
                failures.append(f"{relative}:{number}: includes {included} (layer {layer}, {prefix}) "
                                f"from layer {own_layer} ({own_prefix})")
    return failures


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser()
    parser.add_argument("root", nargs="?", default=str(here.parent))
    parser.add_argument("--layers", default=str(here / "layers.txt"))
    args = parser.parse_args()
    root = pathlib.Path(args.root)
    rows = read_layers(pathlib.Path(args.layers))
    failures = folders_without_row(root, rows) + check(root, rows)
    for failure in failures:
        print(failure)
    if failures:
        print(f"include check: {len(failures)} failure(s)")
        return 1
    print("include check: no upward includes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
