#!/usr/bin/env python3
# Bibliant - personal reference manager.
# Builds data/journals.tsv, the readable source of the shipped journal list, from the NLM
# journal list and three JabRef abbreviation lists. Run once when the sources change:
#   scripts/make_journal_source.py SOURCE_FOLDER data/journals.tsv
# SOURCE_FOLDER holds J_Sequence.txt and journal_abbreviations_{entrez,ubc,general}.csv.
"""Merge the NLM and JabRef journal lists into one tab-separated list.

Columns: extra text (the NLM catalogue id), title, abbreviation, ISSN, other name; an empty
column is an empty field. Every NLM record is kept; its other name is NLM's ISO abbreviation
when that differs from the MEDLINE abbreviation. A JabRef row is added only when no entry has
the same title or the same abbreviation (compared as the program compares names: full stops
as spaces, runs of spaces as one, without regard to case). A row that matches by title lends
its abbreviation, one that matches by abbreviation lends its title, as the other name of the
entry it matches when that entry has none.

Titles are put into title case the way the program's title casing treats a lower-case word
(NLM writes titles in catalogue case, "Acta cardiologica"), because the program shows and
stores every journal name in title case and replaces a typed journal name by the list's title.
"""

import csv
import re
import sys
from pathlib import Path

# The small words that title casing keeps in lower case (except as the first word).
SMALL_WORDS = {"of", "the", "for", "on", "in", "out", "a", "an", "and", "or", "with",
               "without", "via", "de", "da", "di", "un", "fur", "der"}

WORD = re.compile(r"[^\W_]+(?:-[^\W_]+)*|_+")


def capitalise(word):
    low = word.lower()
    if not low or low[0].isdigit():
        return word
    out = low[0].upper() + low[1:]
    if len(low) > 2 and low[0] == "m" and low[1] == "c":
        out = out[:2] + out[2].upper() + out[3:]
    return out


def title_case(text):
    """Capitalises lower-case words; acronyms and mixed-case words stay as written."""
    out = []
    last = 0
    index = 0
    for match in WORD.finditer(text):
        out.append(text[last:match.start()])
        word = match.group(0)
        if word.isdigit() or word.startswith("_"):
            pass
        elif len(word) == 1:
            word = word.upper() if index == 0 else word
        elif word.lower() in SMALL_WORDS:
            word = capitalise(word) if index == 0 and word.islower() else (
                word.lower() if index > 0 else word)
        elif word.islower():
            word = capitalise(word)
        out.append(word)
        last = match.end()
        index += 1
    out.append(text[last:])
    return "".join(out)


def clean(text):
    return " ".join(text.split())


def key(title):
    """The program's normal form of a name, folded: the key names are compared by."""
    return " ".join(title.replace(".", " ").split()).casefold()


def read_nlm(path):
    records = []
    record = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("-----"):
            if record:
                records.append(record)
            record = {}
            continue
        name, sep, value = line.partition(":")
        if sep:
            record[name.strip()] = clean(value)
    if record:
        records.append(record)
    entries = []
    for r in records:
        title = r.get("JournalTitle", "")
        if not title:
            continue
        med = r.get("MedAbbr", "")
        iso = r.get("IsoAbbr", "")
        abbreviation = med or iso
        other = iso if med and iso and key(iso) != key(med) else ""
        issn = r.get("ISSN (Print)", "") or r.get("ISSN (Online)", "")
        entries.append([r.get("NlmId", ""), title_case(title), abbreviation, issn, other])
    return entries


def read_jabref(path):
    rows = []
    with path.open(encoding="utf-8", newline="") as handle:
        for row in csv.reader(handle):
            if len(row) < 2 or not row[0].strip():
                continue
            title, abbreviation = row[0], row[1]
            # A few UBC titles hold a tab followed by the abbreviation or a stray full stop.
            if "\t" in title:
                head, _, tail = title.partition("\t")
                if clean(tail) == clean(abbreviation) or not any(c.isalnum() for c in tail):
                    title = head
            other = row[2] if len(row) > 2 else ""
            rows.append((clean(title), clean(abbreviation), clean(other)))
    return rows


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        print("usage: make_journal_source.py SOURCE_FOLDER OUT.tsv", file=sys.stderr)
        return 2
    source = Path(argv[1])
    entries = read_nlm(source / "J_Sequence.txt")
    by_title = {}
    by_abbreviation = {}
    for entry in entries:
        by_title.setdefault(key(entry[1]), entry)
        by_abbreviation.setdefault(key(entry[2]), entry)
    for name in ("entrez", "ubc", "general"):
        for title, abbreviation, other in read_jabref(source / f"journal_abbreviations_{name}.csv"):
            present = by_title.get(key(title))
            if present is not None:
                if not present[4] and abbreviation and key(abbreviation) != key(present[2]):
                    present[4] = abbreviation
                continue
            # The same journal under a variant title ("Veterinary Record", "The Veterinary
            # Record"): a second entry would hide the first one's ISSN from lookups by the
            # abbreviation, so the variant title becomes the first entry's other name.
            present = by_abbreviation.get(key(abbreviation)) if abbreviation else None
            if present is not None:
                if not present[4]:
                    present[4] = title_case(title)
                continue
            entry = ["", title_case(title), abbreviation, "",
                     other if other and key(other) != key(abbreviation) else ""]
            entries.append(entry)
            by_title[key(title)] = entry
            if abbreviation:
                by_abbreviation[key(abbreviation)] = entry
    for entry in entries:
        for i, field in enumerate(entry):
            if "\t" in field or "\n" in field or field.strip() == "?":
                raise SystemExit(f"unusable field {field!r} in {entry!r}")
            entry[i] = field.strip()
    entries.sort(key=lambda e: key(e[1]))
    with open(argv[2], "w", encoding="utf-8", newline="\n") as out:
        out.write("# Bibliant journal list: extra text (NLM catalogue id), title, abbreviation,\n")
        out.write("# ISSN, other name; tab-separated, an empty column is an empty field.\n")
        out.write("# Made by scripts/make_journal_source.py; sources and credits in journals.CREDITS.md.\n")
        for entry in entries:
            out.write("\t".join(entry) + "\n")
    print(f"{len(entries)} journals written to {argv[2]}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
