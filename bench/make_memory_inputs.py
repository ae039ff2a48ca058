#!/usr/bin/env python3
"""Writes the inputs of the memory benchmark (run_memory_bench.sh) into one folder:

  cards.vcf   the files of a corpus folder concatenated, in name order, again and again until
              the file holds --mib MiB: real cards in every encoding the corpus has
  unclosed.vcf  --mib MiB of small vCard 2.1 cards, as phones export them, after one card
              that is never closed, as some exports leave one: every card after it waits
              as nested in it
  line.vcf    a single card of --card-mib MiB, most of it a NOTE on one line, unfolded
  one.vcf     a single card of --card-mib MiB, most of it a base64 PHOTO folded as phones fold
  nested.vcf  --nested-mib MiB of vCard 2.1 cards, each holding the next as its AGENT, in
              chains of --depth cards
  deep.vcf    the same, but one chain through the whole file

The same arguments always give the same bytes.

Usage: make_memory_inputs.py --out FOLDER --corpus FOLDER [--mib N] [--card-mib N]
                             [--nested-mib N] [--depth N]
"""

import argparse
import base64
import os
import random


def concatenated(out, corpus, size):
    files = sorted(
        os.path.join(folder, name)
        for folder, _, names in os.walk(corpus)
        for name in names
    )
    written = 0
    with open(out, "wb") as target:
        while written < size:
            for path in files:
                with open(path, "rb") as source:
                    data = source.read()
                target.write(data)
                written += len(data)
                if written >= size:
                    break


def one_card(out, size):
    rng = random.Random(11)
    with open(out, "wb") as target:
        target.write(b"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:One Card\r\nN:Card;One;;;\r\n")
        target.write(b"PHOTO;ENCODING=b;TYPE=JPEG:")
        written = 0
        first = True
        while written < size:
            # 57 bytes make one 76-character line of base64.
            line = base64.b64encode(rng.randbytes(57))
            target.write(line if first else b"\r\n " + line)
            first = False
            written += len(line) + 3
        target.write(b"\r\nEND:VCARD\r\n")


def small_cards(out, size, start):
    written = 0
    number = 0
    with open(out, "wb") as target:
        target.write(start)
        while written < size:
            cards = []
            for _ in range(1000):
                cards.append(
                    f"BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person{number};Ann;;;\r\n"
                    f"FN:Ann Person{number}\r\nTEL;CELL:+1 555 {number % 10000000:07d}\r\n"
                    f"EMAIL;INTERNET:ann{number}@example.com\r\nEND:VCARD\r\n"
                )
                number += 1
            data = "".join(cards).encode("ascii")
            target.write(data)
            written += len(data)


def one_line(out, size):
    rng = random.Random(12)
    with open(out, "wb") as target:
        target.write(b"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:One Line\r\nN:Line;One;;;\r\nNOTE:")
        written = 0
        while written < size:
            piece = base64.b64encode(rng.randbytes(3 << 20))
            target.write(piece)
            written += len(piece)
        target.write(b"\r\nEND:VCARD\r\n")


def nested(out, size, depth):
    written = 0
    number = 0
    with open(out, "wb") as target:
        while written < size:
            chain = []
            for level in range(depth):
                chain.append(
                    f"BEGIN:VCARD\r\nVERSION:2.1\r\nN:Agent{number};Level{level}\r\n"
                    f"FN:Agent {number} level {level}\r\nTEL;WORK:+1 555 {number:07d}\r\n"
                    "AGENT:\r\n"
                )
                number += 1
            chain.append("END:VCARD\r\n" * depth)
            data = "".join(chain).encode("ascii")
            target.write(data)
            written += len(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--mib", type=int, default=1024)
    parser.add_argument("--card-mib", type=int, default=256)
    parser.add_argument("--nested-mib", type=int, default=11)
    parser.add_argument("--depth", type=int, default=1000)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    mib = 1 << 20
    concatenated(os.path.join(args.out, "cards.vcf"), args.corpus, args.mib * mib)
    small_cards(
        os.path.join(args.out, "unclosed.vcf"),
        args.mib * mib,
        b"BEGIN:VCARD\r\nVERSION:2.1\r\nN:Closed;Never\r\nFN:Never Closed\r\n",
    )
    one_card(os.path.join(args.out, "one.vcf"), args.card_mib * mib)
    one_line(os.path.join(args.out, "line.vcf"), args.card_mib * mib)
    nested(os.path.join(args.out, "nested.vcf"), args.nested_mib * mib, args.depth)
    # About 110 bytes a card: one chain as long as the file.
    nested(os.path.join(args.out, "deep.vcf"), args.nested_mib * mib, args.nested_mib * mib // 110)


if __name__ == "__main__":
    main()
