// Bibliant - personal reference manager.
// Character and paragraph formatting of DocxDocument ranges: the run properties at a place,
// fonts, paragraph property snapshots, and rich text turned into runs.
#include "addin/docx_format.h"

#include "platform/text_convert.h"
#include "styles/rtf.h"

#include <cmath>
#include <cstdio>

namespace vellox {

using docx::Atom;
using docx::AtomKind;
using docx::IsName;
using docx::Piece;

namespace {

// Paragraph marks and row ends are left out because their node is the w:p or w:tr element itself
// rather than a child of a run; atoms from a w:fldSimple are left out too, so only real run
// content counts.
bool InRun(const Atom& atom) {
    return !atom.simple && atom.kind != AtomKind::Paragraph && atom.kind != AtomKind::RowEnd &&
           IsName(atom.node.parent(), "w:r");
}

// For an atom from a w:fldSimple, the run taken is the field element's first w:r child. Otherwise
// it is the run that directly holds the atom's node, or a null node when the atom is not in a run.
pugi::xml_node RunOf(const Atom& atom) {
    if (atom.simple) {
        return atom.node.child("w:r");
    }
    return InRun(atom) ? atom.node.parent() : pugi::xml_node();
}

// Empty or unparsable XML leaves the document holding one empty element named root. Callers can
// then take first_child() as the properties element in every case. The result is true either way.
bool LoadFragment(pugi::xml_document& document, const std::string& xml, const char* root) {
    if (xml.empty() || !document.load_buffer(xml.data(), xml.size(),
                                             pugi::parse_default | pugi::parse_ws_pcdata)) {
        document.reset();
        document.append_child(root);
    }
    return true;
}

std::string NumberText(long value) {
    return std::to_string(value);
}

} // namespace

// Returns the w:rPr XML of the first atom in [start, end) that sits in a run. When the range is
// empty or has no run, it tries the position just before start and then start itself, so an
// insertion point takes the formatting of the text it follows. With nothing found, the result is
// an empty string.
std::string DocxDocument::Impl::RunPropertiesAt(long start, long end) {
    const docx::Index& index = Idx();
    start = std::clamp(start, 0L, index.length);
    // end is clamped to no less than start, so a reversed range such as (8, 3) becomes the empty
    // range at 8.
    end = std::clamp(end, start, index.length);
    if (start < end) {
        for (auto cursor = index.Find(start); cursor.Valid() && cursor.Start() < end;
             cursor.Next()) {
            if (pugi::xml_node run = RunOf(cursor.Raw())) {
                return docx::NodeXml(run.child("w:rPr"));
            }
        }
    }
    for (long position : {start - 1, start}) {
        if (position >= 0 && position < index.length) {
            if (pugi::xml_node run = RunOf(index.Find(position).Raw())) {
                return docx::NodeXml(run.child("w:rPr"));
            }
        }
    }
    return {};
}

// The name comes from w:ascii, falling back to w:hAnsi; a run that names only theme fonts gives an
// empty name. w:sz is in half-points, so w:val 24 gives 12.0; without w:sz the size keeps the
// WordFont default.
WordFont DocxDocument::Impl::FontOf(long start, long end) {
    pugi::xml_document properties;
    LoadFragment(properties, RunPropertiesAt(start, end), "w:rPr");
    pugi::xml_node rPr = properties.first_child();
    WordFont font;
    pugi::xml_node fonts = rPr.child("w:rFonts");
    const char* name = fonts.attribute("w:ascii").value();
    if (!*name) {
        name = fonts.attribute("w:hAnsi").value();
    }
    font.name = FromUtf8(name);
    if (pugi::xml_node size = rPr.child("w:sz")) {
        font.size = size.attribute("w:val").as_double() / 2;
    }
    return font;
}

// With nothing to set, it returns before any split. Otherwise runs are split at both ends so that
// only runs wholly inside the range get the font. The range is clamped only after the splits,
// against the index Idx() then returns.
bool DocxDocument::Impl::SetFont(long start, long end, const WordFont& font) {
    if (font.name.empty() && font.size <= 0) {
        return true;
    }
    SplitAt(end);
    SplitAt(start);
    const docx::Index& index = Idx();
    start = std::clamp(start, 0L, index.length);
    end = std::clamp(end, start, index.length);
    pugi::xml_node last;
    for (auto cursor = index.Find(start); start < end && cursor.Valid() && cursor.Start() < end;
         cursor.Next()) {
        const Atom& atom = cursor.Raw();
        pugi::xml_node run = InRun(atom) ? atom.node.parent() : pugi::xml_node();
        // A run holding several atoms, such as text and a tab, is met once per atom; `last` makes
        // each run get the font only once. Atoms outside runs are skipped.
        if (!run || run == last) {
            continue;
        }
        last = run;
        pugi::xml_node rPr = run.child("w:rPr");
        if (!rPr) {
            // A missing w:rPr is prepended, because a run's properties must be its first child.
            rPr = run.prepend_child("w:rPr");
        }
        docx::ApplyFont(rPr, font);
    }
    modified = true; // run and paragraph properties do not move positions
    return true;
}

// The first paragraph mark at or after the clamped position ends the paragraph holding that
// position, so its w:pPr is the one returned. It is copied into a standalone document so the
// w:sectPr can be dropped without touching the body; section settings thus never travel with the
// snapshot.
std::string DocxDocument::Impl::ParagraphPropertiesAt(long position) {
    const docx::Index& index = Idx();
    if (index.Empty()) {
        return {};
    }
    const long clamped = std::clamp(position, 0L, index.length - 1);
    for (auto cursor = index.Find(clamped); cursor.Valid(); cursor.Next()) {
        if (cursor.Raw().kind == AtomKind::Paragraph) {
            pugi::xml_document copy;
            copy.append_copy(cursor.Raw().node.child("w:pPr"));
            copy.first_child().remove_child("w:sectPr");
            return docx::NodeXml(copy.first_child());
        }
    }
    return {};
}

// An unparsable fragment returns false before anything changes, while an empty one strips each
// paragraph's properties down to any section properties. Paragraphs are collected from the one
// holding start up to and including the first whose mark is at or after end. Example: with marks
// at 4 and 9, the range (2, 4) stops at the mark at 4 and changes one paragraph.
bool DocxDocument::Impl::SetParagraphProperties(long start, long end,
                                                const std::string& properties) {
    pugi::xml_document fragment;
    if (!properties.empty() && !fragment.load_buffer(properties.data(), properties.size(),
                                                     pugi::parse_default | pugi::parse_ws_pcdata)) {
        return false;
    }
    const docx::Index& index = Idx();
    std::vector<pugi::xml_node> paragraphs;
    const long clamped = std::clamp(start, 0L, std::max(index.length - 1, 0L));
    for (auto cursor = index.Find(clamped); cursor.Valid(); cursor.Next()) {
        if (cursor.Raw().kind == AtomKind::Paragraph) {
            paragraphs.push_back(cursor.Raw().node);
            if (cursor.Start() >= end) {
                break;
            }
        }
    }
    for (pugi::xml_node paragraph : paragraphs) {
        pugi::xml_node old = paragraph.child("w:pPr");
        pugi::xml_node section = old.child("w:sectPr");
        pugi::xml_node fresh;
        if (fragment.first_child()) {
            // The copy goes before the old w:pPr, or first in the paragraph, so the new properties
            // keep the first-child place.
            fresh = old ? paragraph.insert_copy_before(fragment.first_child(), old)
                        : paragraph.prepend_copy(fragment.first_child());
        }
        // The paragraph's w:sectPr moves into the new properties so the section break survives. An
        // empty w:pPr is made to hold it when the fragment gave none.
        if (section) {
            if (!fresh) {
                fresh = paragraph.prepend_child("w:pPr");
            }
            fresh.append_move(section);
        }
        if (old) {
            paragraph.remove_child(old);
        }
    }
    modified = true; // run and paragraph properties do not move positions
    return true;
}

namespace docx {

void ApplyFont(pugi::xml_node rPr, const WordFont& font) {
    if (!font.name.empty()) {
        pugi::xml_node fonts = RunProperty(rPr, "w:rFonts");
        const std::string name = ToUtf8(font.name);
        // The same name goes to the ASCII, high-ANSI and complex-script slots. The theme
        // attributes are removed because they take precedence over explicit names.
        for (const char* attribute : {"w:ascii", "w:hAnsi", "w:cs"}) {
            if (!fonts.attribute(attribute)) {
                fonts.append_attribute(attribute);
            }
            fonts.attribute(attribute) = name.c_str();
        }
        fonts.remove_attribute("w:asciiTheme");
        fonts.remove_attribute("w:hAnsiTheme");
        fonts.remove_attribute("w:cstheme");
    }
    if (font.size > 0) {
        // The point size is doubled and rounded half away from zero: 10.5 gives 21 and 11.25 gives
        // 23. Both w:sz and w:szCs are set.
        const std::string halfPoints = NumberText(std::lround(font.size * 2));
        for (const char* name : {"w:sz", "w:szCs"}) {
            pugi::xml_node size = RunProperty(rPr, name);
            if (!size.attribute("w:val")) {
                size.append_attribute("w:val");
            }
            size.attribute("w:val") = halfPoints.c_str();
        }
    }
}

namespace {

// Any existing element is removed first, so an explicit w:val="0" left in the base does not
// survive. When on, a bare element is added, and a bare toggle reads as on.
void SetToggle(pugi::xml_node rPr, const char* name, bool on) {
    rPr.remove_child(name);
    if (on) {
        RunProperty(rPr, name);
    }
}

// The base properties are parsed once per run and then overridden by the run's format. Bold and
// italic set both the plain and complex-script toggles. Every underline other than wave becomes
// single.
std::string RunPropertiesFor(const std::string& base, const RtfFormat& format) {
    pugi::xml_document document;
    LoadFragment(document, base, "w:rPr");
    pugi::xml_node rPr = document.first_child();
    SetToggle(rPr, "w:b", format.bold);
    SetToggle(rPr, "w:bCs", format.bold);
    SetToggle(rPr, "w:i", format.italic);
    SetToggle(rPr, "w:iCs", format.italic);
    rPr.remove_child("w:u");
    if (format.underline != RtfUnderline::None) {
        RunProperty(rPr, "w:u").append_attribute("w:val") =
            format.underline == RtfUnderline::Wave ? "wave" : "single";
    }
    rPr.remove_child("w:vertAlign");
    if (format.superscript) {
        RunProperty(rPr, "w:vertAlign").append_attribute("w:val") = "superscript";
    }
    if (format.colour) {
        char hex[8];
        // Six hex digits plus the terminator fill the 8-byte buffer; red 255, green 128, blue 0
        // gives "FF8000". The theme colour attributes are removed so the explicit colour shows.
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", format.colour->red, format.colour->green,
                      format.colour->blue);
        pugi::xml_node colour = RunProperty(rPr, "w:color");
        colour.remove_attribute("w:themeColor");
        colour.remove_attribute("w:themeShade");
        colour.remove_attribute("w:themeTint");
        if (!colour.attribute("w:val")) {
            colour.append_attribute("w:val");
        }
        colour.attribute("w:val") = hex;
    }
    WordFont font;
    font.name = format.fontName;
    // fontSize is halved here and ApplyFont doubles it again, so 24 becomes 12.0 and is written as
    // w:sz 24. A size of 0 or an empty name leaves the base values.
    font.size = format.fontSize / 2.0;
    ApplyFont(rPr, font);
    // Formatting that leaves the properties empty yields an empty string, so the run carries no
    // w:rPr.
    if (!rPr.first_child()) {
        return {};
    }
    return NodeXml(rPr);
}

} // namespace

// Consecutive ordinary characters build one text piece. Each control character flushes that piece
// and adds its own mark piece with the same properties. Example: "a\r\nb" gives text "a", one
// paragraph mark and text "b", while "\r\r" gives two paragraph marks.
std::vector<Piece> PlainPieces(std::u16string_view text, const std::string& runProperties) {
    std::vector<Piece> pieces;
    Piece current;
    current.runProperties = runProperties;
    auto flush = [&] {
        if (!current.text.empty()) {
            pieces.push_back(current);
            current.text.clear();
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        Piece::Kind kind = Piece::Text;
        if (c == u'\r' || c == u'\n') {
            kind = Piece::Paragraph;
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
        } else if (c == u'\t') {
            kind = Piece::Tab;
        } else if (c == u'\v') {
            kind = Piece::Break;
        }
        if (kind == Piece::Text) {
            current.text += c;
            continue;
        }
        flush();
        Piece mark;
        mark.kind = kind;
        mark.runProperties = runProperties;
        pieces.push_back(mark);
    }
    flush();
    return pieces;
}

// The paragraph marks placed between parsed paragraphs carry no run properties. A line-break run
// becomes one break piece, and its text is not used. Other run text goes through PlainPieces, so
// tabs and newlines inside it also become marks.
std::vector<Piece> RichPieces(std::u16string_view rtf, const std::string& baseProperties) {
    const RtfDocument document = ParseRtf(rtf);
    std::vector<Piece> pieces;
    for (size_t p = 0; p < document.paragraphs.size(); ++p) {
        if (p > 0) {
            Piece mark;
            mark.kind = Piece::Paragraph;
            pieces.push_back(mark);
        }
        for (const RtfRun& run : document.paragraphs[p].runs) {
            const std::string properties = RunPropertiesFor(baseProperties, run.format);
            if (run.lineBreak) {
                Piece piece;
                piece.kind = Piece::Break;
                piece.runProperties = properties;
                pieces.push_back(piece);
                continue;
            }
            for (Piece piece : PlainPieces(run.text, properties)) {
                pieces.push_back(std::move(piece));
            }
        }
    }
    return pieces;
}

} // namespace docx

} // namespace vellox
