#!/usr/bin/env python3
"""Writes a reproducible folder tree for the whole-folder scan benchmark.

The tree holds 100,000 tiny ".vcf" files (some named ".VCF") in 10,000 folders, the top
folder included, and a few files that the pattern "*.vcf" does not take (".txt", ".jpg",
".vcf.bak", no extension). The folders form a random tree, as years of exports and backups
leave one, up to five levels deep; every folder holds at least one card.

The same seed and counts always give the same tree, names and bytes.

Usage: make_scan_tree.py [--out DIR] [--folders N] [--files N] [--seed S]
"""

import argparse
import pathlib
import random
import sys

DEFAULT_SEED = 20210831
DEFAULT_FOLDERS = 10_000
DEFAULT_FILES = 100_000
# One folder in this many also holds a file that "*.vcf" does not match.
OTHER_FILE_EVERY = 50
OTHER_NAMES = ["notes.txt", "photo.jpg", "export.vcf.bak", "README"]

FOLDER_WORDS = [
    "Contacts", "Kontakte", "export", "backup", "phone", "Outlook", "iPhone", "Android",
    "archive", "Sales", "Familie", "clients", "2019", "2020", "2021", "old", "shared",
]


def folder_paths(rng, count):
    """Folder paths relative to the top folder ("" is the top), parents before children."""
    paths = [""]
    children = [0]
    for number in range(1, count):
        # A parent among the first eighth of the folders so far: about eight sub-folders
        # each, so the tree is a few levels deep and no path nears 260 characters.
        parent = rng.randrange((number + 7) // 8)
        name = f"{rng.choice(FOLDER_WORDS)} {children[parent]:03d}"
        children[parent] += 1
        children.append(0)
        paths.append(f"{paths[parent]}/{name}" if paths[parent] else name)
    return paths


def files_per_folder(rng, folders, files):
    """How many cards each folder holds: at least one each, the rest spread at random."""
    counts = [1] * folders
    for _ in range(files - folders):
        counts[rng.randrange(folders)] += 1
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent / "corpus" / "scan_tree")
    parser.add_argument("--folders", type=int, default=DEFAULT_FOLDERS)
    parser.add_argument("--files", type=int, default=DEFAULT_FILES)
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    args = parser.parse_args()
    if args.folders < 1 or args.files < args.folders:
        parser.error("need at least one folder and at least one file per folder")
    if args.out.exists():
        parser.error(f"{args.out} exists; remove it first")

    rng = random.Random(args.seed)
    paths = folder_paths(rng, args.folders)
    counts = files_per_folder(rng, args.folders, args.files)
    card = 0
    for number, (relative, count) in enumerate(zip(paths, counts)):
        folder = args.out / relative
        folder.mkdir(parents=True, exist_ok=True)
        for _ in range(count):
            extension = "VCF" if rng.random() < 0.1 else "vcf"
            (folder / f"Card {card:06d}.{extension}").write_bytes(
                f"BEGIN:VCARD\r\nFN:Card {card}\r\nEND:VCARD\r\n".encode("ascii"))
            card += 1
        if number % OTHER_FILE_EVERY == 0:
            (folder / rng.choice(OTHER_NAMES)).write_bytes(b"not a card\n")
    print(f"{args.out}: {card} cards in {len(paths)} folders", file=sys.stderr)


if __name__ == "__main__":
    main()
