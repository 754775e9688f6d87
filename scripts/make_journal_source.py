#!/usr/bin/env python3
# Bibliant - personal reference manager.
# Builds data/journals.tsv, the readable source of the shipped journal list, from the NLM
# journal list and three JabRef abbreviation lists. Run once when the sources change:
#   scripts/make_journal_source.py SOURCE_FOLDER data/journals.tsv
# SOURCE_FOLDER holds J_Sequence.txt and journal_abbreviations_{entrez,ubc,general}.csv.
"""Merge the NLM and JabRef journal lists into one tab-separated list.

Columns: extra text (the NLM catalogue id), title, abbreviation, ISSN, other name; an empty
column is an empty field. Every NLM record is kept. A JabRef row is added only when no entry
has the same title or the same abbreviation (compared as the program compares names: full
stops as spaces, runs of spaces as one, without regard to case).

The other name is the plain name of the journal, the one people cite, when it differs from
the title: the program fills it into an article's Journal field in place of the title, and
finds the entry by title, abbreviation and other name alike. NLM's catalogue titles carry
place qualifiers, subtitles, statements of responsibility and parallel titles ("Lancet
(London, England)", "BMJ (Clinical Research Ed.)", "The Canadian Journal of Neurological
Sciences. Le Journal Canadien Des Sciences Neurologiques"). The plain name is taken from a
JabRef row with the same abbreviation (the UBC and general lists write plain titles:
"Canadian Journal of Neurological Sciences"), else from the title itself without a trailing
qualifier in parentheses, a subtitle after " : " or a statement after " / ". The other name
is never an abbreviation. A further name of a journal that no other column holds (NLM's ISO
abbreviation, a JabRef abbreviation or title) gets an entry of its own whose title it is and
whose other columns are those of its journal, so that it still finds the journal.

Titles are put into title case the way the program's title casing treats a lower-case word
(NLM writes titles in catalogue case, "Acta cardiologica"), because the program shows and
stores every journal name in title case and replaces a typed journal name by the list's name.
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


def without_trailing_group(title):
    """The title before a trailing group in parentheses, which may hold others; else empty."""
    if not title.endswith(")"):
        return ""
    depth = 0
    for i in range(len(title) - 1, -1, -1):
        depth += {")": 1, "(": -1}.get(title[i], 0)
        if depth == 0:
            head = title[:i].rstrip(" .,;:")
            words = WORD.findall(head.casefold())
            if not words or (len(words) == 1 and words[0] in GENERIC_WORDS):
                return ""
            return head
    return ""


# Single words that are no journal's name without the rest of their title ("Journal /
# Contra Costa Dental Society", "Bulletin : ...").
GENERIC_WORDS = {"journal", "bulletin", "proceedings", "transactions", "newsletter", "report",
                 "reports", "annals", "review", "revue", "revista", "archives", "acta",
                 "memoirs", "abstracts", "news", "yearbook", "bollettino", "boletin",
                 "zeitschrift", "mitteilungen", "communications", "papers", "studies",
                 "quarterly", "monographs", "series", "supplement", "supplementum", "annual",
                 "annales", "anales", "anzeiger", "berichte", "cahiers", "jahrbuch", "rivista",
                 "boletim", "izvestiia", "trudy", "sbornik", "zbornik", "contributions"}


def head_before(title, separator):
    """The title before the first `separator` outside parentheses; else empty."""
    depth = 0
    for i, c in enumerate(title):
        depth += {"(": 1, ")": -1}.get(c, 0)
        if depth == 0 and title.startswith(separator, i):
            head = title[:i].strip()
            words = WORD.findall(head.casefold())
            if not words or (len(words) == 1 and words[0] in GENERIC_WORDS):
                return ""
            return head
    return ""


def without_qualifiers(title):
    """The title without a trailing "(...)", a subtitle after " : " or a statement after " / "."""
    previous = None
    while previous != title:
        previous = title
        head = without_trailing_group(title)
        if head:
            title = head
        for separator in (" / ", " : "):
            head = head_before(title, separator)
            if head:
                title = head
    return title


def first_word(title):
    words = [w for w in WORD.findall(title.casefold()) if w != "the"]
    return words[0] if words else ""


def plain_name(title, variants):
    """The name people cite, when it differs from the title; else empty."""
    for variant in variants:
        plain = without_qualifiers(variant)
        # Only a title of the same journal: two journals may share an abbreviation.
        if key(plain) != key(title) and first_word(plain) == first_word(title):
            return plain
    plain = without_qualifiers(title)
    return plain if key(plain) != key(title) else ""


# Further names an entry is found by (NLM's ISO abbreviation, the abbreviations and titles of
# the JabRef rows of the same journal), by the entry's identity.
LOOKUP_NAMES = {}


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
        issn = r.get("ISSN (Print)", "") or r.get("ISSN (Online)", "")
        entry = [r.get("NlmId", ""), title_case(title), abbreviation, issn, ""]
        if med and iso and key(iso) != key(med):
            LOOKUP_NAMES.setdefault(id(entry), []).append(iso)
        entries.append(entry)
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
    # Titles other lists give an entry, by the entry's identity: plain-name candidates.
    variants = {}
    for name in ("entrez", "ubc", "general"):
        for title, abbreviation, other in read_jabref(
                source / f"journal_abbreviations_{name}.csv"):
            present = by_title.get(key(title))
            if present is None and abbreviation:
                present = by_abbreviation.get(key(abbreviation))
            if present is not None:
                # The same journal under a variant title ("Veterinary Record", "The
                # Veterinary Record"): a second entry would hide the first one's ISSN from
                # lookups by the abbreviation, so the variant title may become the first
                # entry's other name.
                # The plain titles of UBC and general come first: entrez repeats NLM's
                # catalogue titles.
                rank = 1 if name == "entrez" else 0
                variants.setdefault(id(present), []).append((rank, title_case(title)))
                LOOKUP_NAMES.setdefault(id(present), []).extend(
                    [abbreviation, title_case(title)])
                continue
            entry = ["", title_case(title), abbreviation, "", ""]
            if other:
                LOOKUP_NAMES.setdefault(id(entry), []).append(other)
            entries.append(entry)
            by_title[key(title)] = entry
            if abbreviation:
                by_abbreviation[key(abbreviation)] = entry
    for entry in entries:
        ranked = sorted(variants.get(id(entry), []), key=lambda v: v[0])
        entry[4] = plain_name(entry[1], [title for _, title in ranked])
    # The other name is no longer free to hold a further lookup name (it is filled into the
    # article), so a name that finds no entry otherwise gets an entry of its own: that name as
    # the title, and the abbreviation, ISSN and name (other name, else title) of its journal.
    # Lookups by it complete the article as lookups by the journal's own names do.
    known = set()
    for entry in entries:
        known.update(key(field) for field in (entry[1], entry[2], entry[4]) if field)
    for entry in list(entries):
        for name in LOOKUP_NAMES.get(id(entry), []):
            if name and key(name) not in known:
                known.add(key(name))
                entries.append(["", name, entry[2], entry[3], entry[4] or entry[1]])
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
