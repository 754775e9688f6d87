#!/usr/bin/env python3
"""Seeds in a fuzz target's own input format, for scripts/fuzz.sh.

    fuzz_seeds.py --target TARGET --out DIR --root REPO --shared SHARED --max-len BYTES

Writes the seeds of TARGET into DIR, each at most BYTES long, and exits 0; exits 3 when TARGET
is not one of the targets below (fuzz.sh then seeds it from sample files as they are).

  fuzz_adopt_citation  the field codes of the corpus Word documents (other reference managers'
                       citations, Zotero's in its own and in Mendeley's form, and the fields
                       Word itself writes) and the corpus CSL JSON items as such codes (UTF-8)
  fuzz_payload         citation field payloads: fuzz/seeds/fuzz_payload (made by adopting the
                       corpus Zotero document) and the field data of the documents (UTF-16LE)
  fuzz_record_text     the record texts of those payloads (UTF-16LE)

and the other targets that read their input as UTF-16 code units get UTF-16LE text of their
own kind: titles and author lists (fuzz_title_case, fuzz_author_list), rich text
(fuzz_rtf), journal and style list files (fuzz_journal_list, fuzz_style_list), a query line
with a text (fuzz_local_search), and title files of every kind after the kind byte
(fuzz_title_load).
"""

import argparse
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import zipfile

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"

# The line-item order of each kind's title file after its header (store/title_file.cpp), by
# the kinds' order in TitleKinds(): title, book, thesis, article, confpro, traport, data.
NAMES = "<names>"
COLOUR = "<colour>"
EXTRA = "<extra>"
LAYOUTS = [
    ("title", ["Uuid", "Title", NAMES, "Year", "Affiliations", "Notes", "Pdf", COLOUR]),
    ("book", ["Uuid", "Title", NAMES, "Year", "Publisher", "Edition", "Volume", "Page Count",
              "City", "ISBN", "Affiliations", "Notes", "Pdf", COLOUR]),
    ("thesis", ["Uuid", "Title", NAMES, "Year", "Institution", "Department", "Degree", "City",
                "Page Count", "Affiliations", "Notes", "Pdf", COLOUR]),
    ("article", ["Uuid", "Title", NAMES, "Journal", "Journal Abbreviation", "ISSN", "Year",
                 "Volume", "Issue", "Pages", "Affiliations", "Notes", "Pdf", "Abstract", COLOUR]),
    ("confpro", ["Uuid", "Title", NAMES, "Year", "Conference", "Conference Location",
                 "Series Title", "Pages", "City", "Publisher", "Affiliations", "Notes", "Pdf",
                 "Abstract", COLOUR]),
    ("traport", ["Uuid", "Title", NAMES, "Year", "Subject Area", "Training Centre",
                 "Page Count", "Affiliations", "Notes", "Pdf", COLOUR]),
    ("data", ["Uuid", "Title", NAMES, "Year", EXTRA, "Affiliations", "Notes", "Pdf", COLOUR]),
]
SAMPLE_VALUES = {
    "Uuid": "{0F8FAD5B-D9CB-469F-A165-70867728950E}",
    "Title": "Effects of ACE inhibitors on mortality in heart failure: a randomised trial",
    "Year": "1995",
    "Journal": "Br J Surg",
    "Journal Abbreviation": "Br J Surg",
    "ISSN": "0007-1323",
    "Volume": "82",
    "Issue": "3",
    "Pages": "345-351",
    "Notes": "Read for the review.@000AImportant.",
    "Abstract": "Background. Heart failure is common.@000AMethods. A trial.",
    "Publisher": "Springer",
    "City": "New York",
    "Institution": "University of Leeds",
}

QUERIES = [
    "heart failure",
    "zebrafish[ti] and heart or lamprey",
    "smith[au] and not 1995[year]",
    '"heart failure"[ti] or (stroke and risk)',
    "not deleted[all] or brown[ed]",
]


def write(out, name, data, limit):
    if 0 < len(data) <= limit:
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass")


def chunks(lines, limit):
    """Consecutive lines joined by line feeds, each chunk at most `limit` characters."""
    chunk = []
    size = 0
    for line in lines:
        if len(line) > limit:
            line = line[:limit]
        if chunk and size + 1 + len(line) > limit:
            yield "\n".join(chunk)
            chunk, size = [], 0
        size += len(line) + (1 if chunk else 0)
        chunk.append(line)
    if chunk:
        yield "\n".join(chunk)


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace")


def docx_fields(path):
    """The field codes of a .docx body (complex fields in document order, nested ones too,
    and simple fields) and the decoded field data of its complex fields."""
    codes, data = [], []
    try:
        with zipfile.ZipFile(path) as package:
            xml = package.read("word/document.xml")
    except (OSError, KeyError, zipfile.BadZipFile):
        return codes, data
    import xml.etree.ElementTree as ET

    stack = []  # codes of the fields whose code is being read
    for element in ET.fromstring(xml).iter():
        if element.tag == W + "fldChar":
            kind = element.get(W + "fldCharType")
            if kind == "begin":
                stack.append([])
                for field_data in element.iter(W + "fldData"):
                    try:
                        data.append(base64.b64decode("".join(field_data.itertext())))
                    except ValueError:
                        pass
            elif kind in ("separate", "end") and stack and stack[-1] is not None:
                codes.append("".join(stack[-1]))
                stack[-1] = None
            if kind == "end" and stack:
                stack.pop()
        elif element.tag == W + "instrText" and stack and stack[-1] is not None:
            stack[-1].append(element.text or "")
        elif element.tag == W + "fldSimple":
            codes.append(element.get(W + "instr", ""))
    return codes, data


def corpus_docx(shared):
    folder = os.path.join(shared, "corpus", "docx")
    if not os.path.isdir(folder):
        return []
    return [os.path.join(folder, name) for name in sorted(os.listdir(folder))
            if name.endswith(".docx")]


def adopt_citation(args):
    n = 0
    for path in corpus_docx(args.shared):
        codes, _ = docx_fields(path)
        for code in codes:
            base = os.path.splitext(os.path.basename(path))[0]
            variants = [code]
            if "ZOTERO_ITEM CSL_CITATION" in code:
                # Mendeley writes the same JSON after "ADDIN CSL_CITATION".
                variants.append(re.sub(r"ADDIN\s+ZOTERO_ITEM\s+CSL_CITATION", "ADDIN CSL_CITATION",
                                       code, count=1))
            for variant in variants:
                n += 1
                write(args.out, "%s.%d.code" % (base, n), variant.encode("utf-8"), args.max_len)
    # The corpus CSL JSON items as the items of citations, in both managers' forms.
    folder = os.path.join(args.shared, "corpus", "csljson")
    if os.path.isdir(folder):
        for name in sorted(os.listdir(folder)):
            try:
                items = json.loads(read_text(os.path.join(folder, name)))
            except ValueError:
                continue
            if isinstance(items, dict):
                items = items.get("items", [items])
            for k, item in enumerate(items if isinstance(items, list) else []):
                prefix = "ADDIN ZOTERO_ITEM CSL_CITATION " if k % 2 == 0 else "ADDIN CSL_CITATION "
                citation = {"citationID": "seed%d" % k,
                            "citationItems": [{"id": k + 1, "itemData": item}]}
                code = prefix + json.dumps(citation, ensure_ascii=False, separators=(",", ":"))
                write(args.out, "%s.%d.code" % (name, k), code.encode("utf-8"), args.max_len)


def payloads(args):
    """The payloads: the committed seeds and the citation field data of the documents."""
    found = []
    folder = os.path.join(args.root, "fuzz", "seeds", "fuzz_payload")
    if os.path.isdir(folder):
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                found.append((name, f.read()))
    documents = corpus_docx(args.shared)
    for path in documents:
        for k, data in enumerate(docx_fields(path)[1]):
            found.append(("%s.%d" % (os.path.basename(path), k), data))
    fields = os.path.join(args.root, "tests", "addin", "data", "docx_fields.xml")
    if os.path.isfile(fields):
        for k, text in enumerate(re.findall(r"<w:fldData[^>]*>([^<]*)</w:fldData>",
                                            read_text(fields))):
            found.append(("docx_fields.%d" % k, base64.b64decode(text)))
    return found


def payload(args):
    for name, data in payloads(args):
        write(args.out, name, data, args.max_len)


def record_text(args):
    n = 0
    for name, data in payloads(args):
        text = data.decode("utf-16-le", "replace")
        for block in re.findall(r"<TitleREC>\n(.*?)\n</TitleREC>", text, re.S | re.I):
            n += 1
            write(args.out, "%s.record%d" % (name, n), utf16(block), args.max_len)


def text_lines(args):
    """Titles and author lists: the corpus reference strings and MEDLINE TI and AU lines."""
    lines = []
    folder = os.path.join(args.shared, "corpus", "reflists")
    if os.path.isdir(folder):
        for name in sorted(os.listdir(folder)):
            lines += [line for line in read_text(os.path.join(folder, name)).splitlines()
                      if line.strip()][:200]
    folder = os.path.join(args.shared, "corpus", "medline")
    if os.path.isdir(folder):
        for name in sorted(os.listdir(folder)):
            for line in read_text(os.path.join(folder, name)).splitlines():
                if line[:4] in ("TI  ", "AU  ", "FAU ", "TA  ", "JT  "):
                    lines.append(line[6:])
    return lines


def title_case(args):
    # One title or author list per seed: the fuzz targets read the whole input as one text.
    for k, line in enumerate(text_lines(args)[:400]):
        write(args.out, "line%d" % k, utf16(line[: args.max_len // 2]), args.max_len)


def rtf(args):
    texts = []
    if shutil.which("pandoc"):
        for path in corpus_docx(args.shared):
            try:
                texts.append(subprocess.run(["pandoc", "-s", "-t", "rtf", path], check=True,
                                            capture_output=True, timeout=60).stdout.decode(
                                                "utf-8", "replace"))
            except (subprocess.SubprocessError, OSError):
                pass
    # The program's own: a reference with italics, bold and a \u escape, as the formatter
    # writes it, and notes kept as rich text.
    texts.append("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 "
                 "Smith, J. (1995). Heart failure. {\\i Br J Surg}, {\\b 82}(3), 345\\u8211?351.\\par }")
    texts.append("{\\rtf1\\ansi{\\colortbl;\\red128\\green64\\blue128;}\\cf1 Read\\line again\\par }")
    for k, text in enumerate(texts):
        for j, piece in enumerate(chunks(text.splitlines(), args.max_len // 2)):
            write(args.out, "rtf%d.%d" % (k, j), utf16(piece), args.max_len)


def journal_list(args):
    path = os.path.join(args.root, "data", "journals.tsv")
    if not os.path.isfile(path):
        return
    records = []
    for line in read_text(path).splitlines():
        if line.startswith("#") or not line.strip():
            continue
        cells = (line.split("\t") + [""] * 5)[:5]
        records.append("<JE>\n" + "\n".join(cell or "?" for cell in cells))
        if len(records) >= 300:
            break
    for k, piece in enumerate(chunks(records, args.max_len // 2)):
        write(args.out, "journals%d" % k, utf16(piece), args.max_len)


def style_list(args):
    path = os.path.join(args.root, "data", "styles", "styles.list")
    if not os.path.isfile(path):
        return
    text = read_text(path)
    records = ["<SE>\n" + record.strip("\n") for record in text.split("<SE>\n")[1:]]
    for k, record in enumerate(records):
        write(args.out, "style%d" % k, utf16(record[: args.max_len // 2]), args.max_len)


def local_search(args):
    lines = text_lines(args)
    for k, query in enumerate(QUERIES):
        for j in range(3):
            body = "\n".join(lines[(k * 3 + j) * 2:(k * 3 + j) * 2 + 2])
            text = (query + "\n" + body)[: args.max_len // 2]
            write(args.out, "query%d.%d" % (k, j), utf16(text), args.max_len)


def title_load(args):
    for index, (keyword, items) in enumerate(LAYOUTS):
        lines = []
        for item in items:
            if item == NAMES:
                lines += ["2", "Smith, J. A.", "van Dyke, P.", "1", "Jones, A. B."]
            elif item == COLOUR:
                lines.append("192,192,192")
            elif item == EXTRA:
                lines.append("Rows 1 to 20")
            else:
                lines.append(SAMPLE_VALUES.get(item, item + " of the " + keyword))
        lines.append("117")
        body = utf16("\n".join(lines))
        write(args.out, keyword, bytes([index]) + body[: args.max_len - 1], args.max_len)


TARGETS = {
    "fuzz_adopt_citation": adopt_citation,
    "fuzz_payload": payload,
    "fuzz_record_text": record_text,
    "fuzz_title_case": title_case,
    "fuzz_author_list": title_case,
    "fuzz_rtf": rtf,
    "fuzz_journal_list": journal_list,
    "fuzz_style_list": style_list,
    "fuzz_local_search": local_search,
    "fuzz_title_load": title_load,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--shared", required=True)
    parser.add_argument("--max-len", type=int, default=2048)
    args = parser.parse_args()
    make = TARGETS.get(args.target)
    if make is None:
        return 3
    os.makedirs(args.out, exist_ok=True)
    make(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
