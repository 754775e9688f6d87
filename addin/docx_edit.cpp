// Bibliant - personal reference manager.
// The edit primitives of DocxDocument: splitting runs at positions, deleting spans (field
// marks only with their whole field, paragraphs merged), inserting runs, paragraph marks and
// field marks, and keeping the live ranges in step.
#include "addin/docx_model.h"
#include "platform/text_convert.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <unordered_set>

namespace vellox {

using docx::Atom;
using docx::AtomKind;
using docx::IsName;
using docx::Piece;

namespace docx {

// Serialises the node without indentation or line breaks, so the string can be parsed again as one
// fragment (AddRun does this with run properties); a null node gives an empty string.
std::string NodeXml(pugi::xml_node node) {
    if (!node) {
        return {};
    }
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// Returns the named child of a w:rPr, creating it if absent at the place the fixed order below
// gives it, so the properties stay in that sequence. For example, with w:b and w:sz present,
// asking for w:color (rank 18) skips w:b (rank 2) and inserts before w:sz (rank 23).
pugi::xml_node RunProperty(pugi::xml_node properties, const char* name) {
    static const char* const kOrder[] = {"w:rStyle",
                                         "w:rFonts",
                                         "w:b",
                                         "w:bCs",
                                         "w:i",
                                         "w:iCs",
                                         "w:caps",
                                         "w:smallCaps",
                                         "w:strike",
                                         "w:dstrike",
                                         "w:outline",
                                         "w:shadow",
                                         "w:emboss",
                                         "w:imprint",
                                         "w:noProof",
                                         "w:snapToGrid",
                                         "w:vanish",
                                         "w:webHidden",
                                         "w:color",
                                         "w:spacing",
                                         "w:w",
                                         "w:kern",
                                         "w:position",
                                         "w:sz",
                                         "w:szCs",
                                         "w:highlight",
                                         "w:u",
                                         "w:effect",
                                         "w:bdr",
                                         "w:shd",
                                         "w:fitText",
                                         "w:vertAlign",
                                         "w:rtl",
                                         "w:cs",
                                         "w:em",
                                         "w:lang",
                                         "w:eastAsianLayout",
                                         "w:specVanish",
                                         "w:oMath"};
    // An existing child is returned as is, even if it sits out of order.
    if (pugi::xml_node existing = properties.child(name)) {
        return existing;
    }
    // Names not in the table rank one past its end. An unknown requested name is therefore
    // appended, and known names go in front of unknown children.
    auto rank = [&](const char* n) {
        for (size_t i = 0; i < std::size(kOrder); ++i) {
            if (!std::strcmp(kOrder[i], n)) {
                return static_cast<int>(i);
            }
        }
        return static_cast<int>(std::size(kOrder)); // unknown (w:rPrChange...): last
    };
    const int mine = rank(name);
    // Only element children are ranked; whitespace or other node types never decide the insertion
    // place.
    for (pugi::xml_node child = properties.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && rank(child.name()) > mine) {
            return properties.insert_child_before(name, child);
        }
    }
    return properties.append_child(name);
}

} // namespace docx

namespace {

// Field instructions are written as several w:instrText runs of at most this many characters. A
// 450-character code becomes runs of 200, 200 and 50.
constexpr size_t kInstrChunk = 200; // characters of instruction text per run

// Skips text, comment and other non-element siblings; a null node means the parent has no later
// element.
pugi::xml_node NextElement(pugi::xml_node node) {
    node = node.next_sibling();
    while (node && node.type() != pugi::node_element) {
        node = node.next_sibling();
    }
    return node;
}

// True when the run holds anything besides its properties. DeleteSpan uses it to drop runs left
// empty after their content is removed.
bool HasContent(pugi::xml_node run) {
    for (pugi::xml_node child = run.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && !IsName(child, "w:rPr")) {
            return true;
        }
    }
    return false;
}

// Moves `first` and every later sibling, in order, to the end of `target`.
void MoveFrom(pugi::xml_node first, pugi::xml_node target) {
    for (pugi::xml_node node = first; node;) {
        // The next sibling is taken before the move, because the move relinks `node` into
        // `target`.
        pugi::xml_node next = node.next_sibling();
        target.append_move(node);
        node = next;
    }
}

// Splits a run so that `element` starts a run; returns that run.
pugi::xml_node SplitRunBefore(pugi::xml_node run, pugi::xml_node element) {
    // Only elements other than w:rPr count as content. If nothing stands before `element`, the run
    // already starts with it and is returned unsplit.
    bool contentBefore = false;
    for (pugi::xml_node child = run.first_child(); child != element; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && !IsName(child, "w:rPr")) {
            contentBefore = true;
        }
    }
    if (!contentBefore) {
        return run;
    }
    // The new run follows the old one with the same attributes and a copy of its properties, then
    // receives `element` and everything after it.
    pugi::xml_node second = run.parent().insert_child_after("w:r", run);
    for (pugi::xml_attribute attribute : run.attributes()) {
        second.append_attribute(attribute.name()) = attribute.value();
    }
    if (pugi::xml_node properties = run.child("w:rPr")) {
        second.append_copy(properties);
    }
    MoveFrom(element, second);
    return second;
}

// Marks text elements so leading and trailing spaces of split or inserted text are kept when the
// XML is read again; an existing xml:space is left alone.
void SetPreserve(pugi::xml_node element) {
    if (!element.attribute("xml:space")) {
        element.append_attribute("xml:space") = "preserve";
    }
}

// Creates an empty run before `before`, or at the end of `parent` when `before` is null, and gives
// it the properties serialised in `rPr`.
pugi::xml_node AddRun(pugi::xml_node parent, pugi::xml_node before, const std::string& rPr) {
    pugi::xml_node run =
        before ? parent.insert_child_before("w:r", before) : parent.append_child("w:r");
    if (!rPr.empty()) {
        pugi::xml_document fragment;
        // Whitespace text is kept while parsing the fragment. If the fragment fails to parse, the
        // run simply has no properties.
        if (fragment.load_buffer(rPr.data(), rPr.size(),
                                 pugi::parse_default | pugi::parse_ws_pcdata)) {
            run.append_copy(fragment.first_child());
        }
    }
    return run;
}

// Splits the containers between an insertion point and its paragraph, so that the point lies
// directly in the w:p. False when the point is not inside a paragraph.
bool LiftToParagraph(pugi::xml_node& parent, pugi::xml_node& before) {
    // Each loop step lifts the point out of one container. Reaching w:body or w:tc before any w:p
    // means the point is not in a paragraph.
    while (parent && !IsName(parent, "w:p")) {
        if (IsName(parent, "w:body") || IsName(parent, "w:tc")) {
            return false;
        }
        pugi::xml_node container = parent;
        // A point at the end of the container moves to just after it, with nothing to split.
        if (!before) {
            before = container.next_sibling();
        } else {
            // Otherwise the container is split. An empty copy with the same name and attributes
            // takes `before` and all later siblings, and the point becomes the place in front of
            // that copy.
            pugi::xml_node copy =
                container.parent().insert_child_after(container.name(), container);
            for (pugi::xml_attribute attribute : container.attributes()) {
                copy.append_attribute(attribute.name()) = attribute.value();
            }
            MoveFrom(before, copy);
            before = copy;
        }
        parent = container.parent();
    }
    // False also when the parent chain ran out without finding a paragraph.
    return static_cast<bool>(parent);
}

} // namespace

// The index is rebuilt from the body only when something marked it dirty, so repeated reads
// between edits reuse it.
const docx::Index& DocxDocument::Impl::Idx() {
    if (m_index.Dirty()) {
        m_index.Update(body);
    }
    return m_index;
}

// Both ends are clamped to the document, and an end before the start collapses to the start.
std::u16string DocxDocument::Impl::TextOf(long start, long end) {
    const docx::Index& index = Idx();
    start = std::clamp(start, 0L, index.length);
    end = std::clamp(end, start, index.length);
    std::u16string out;
    if (start == end) {
        return out;
    }
    // The cursor starts at the atom holding `start`, which may begin before it, so only the
    // overlapping part of each text atom is taken. For an atom at 10 of length 5 and a range
    // 12..20, characters 2 to 5 of the atom are appended.
    for (auto cursor = index.Find(start); cursor.Valid() && cursor.Start() < end; cursor.Next()) {
        const Atom atom = cursor.Get();
        if (atom.kind == AtomKind::Char) {
            const std::u16string text = docx::AtomText(atom);
            const long from = std::max(start, atom.start) - atom.start;
            const long to = std::min(end, atom.start + atom.length) - atom.start;
            out.append(text, static_cast<size_t>(from), static_cast<size_t>(to - from));
        } else if (atom.kind != AtomKind::Begin && atom.kind != AtomKind::Separate &&
                   atom.kind != AtomKind::End) {
            // Field begin, separate and end marks add nothing to the text. Every other atom kind
            // adds its single character.
            out += atom.ch;
        }
    }
    return out;
}

// Ranges are tracked through weak pointers, so a range the caller drops needs no unregistering.
std::shared_ptr<DocxRangeState> DocxDocument::Impl::NewRangeState(long start, long end) {
    const long length = Length();
    auto state = std::make_shared<DocxRangeState>();
    state->start = std::clamp(start, 0L, length);
    state->end = std::clamp(end, state->start, length);
    // Expired entries are purged only when the list size is a multiple of 64 above 64 (128, 192,
    // ...). This bounds growth when many ranges are made between edits; AdjustRanges also purges.
    if (m_ranges.size() > 64 && m_ranges.size() % 64 == 0) {
        std::erase_if(m_ranges, [](const auto& weak) { return weak.expired(); });
    }
    m_ranges.push_back(state);
    return state;
}

void DocxDocument::Impl::AdjustRanges(long start, long end, long count) {
    // `count` is the new length of the replaced stretch, so `delta` is the shift for positions
    // after it.
    const long delta = count - (end - start);
    auto move = [&](long x, bool isStart) {
        if (start == end) { // an insertion: text put at a range's start goes before it
            if (isStart) {
                return x < start ? x : x + count;
            }
            return x <= start ? x : x + count;
        }
        // A replacement moves nothing at or before its start. Positions at or after its end shift
        // by `delta`, and positions inside collapse: starts to `start`, ends to `start + count`.
        // Replacing 10..20 with count 4 turns [15, 30] into [10, 24].
        if (x <= start) {
            return x;
        }
        if (x >= end) {
            return x + delta;
        }
        return isStart ? start : start + count;
    };
    std::erase_if(m_ranges, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : m_ranges) {
        if (auto state = weak.lock()) {
            state->start = move(state->start, true);
            // An end that would fall before its start is raised to it. For an insertion of 3 at 5,
            // a range [5, 5] gets start 8 and end 5, so it becomes [8, 8].
            state->end = std::max(move(state->end, false), state->start);
        }
    }
}

// Splits the XML so that `position` starts its own run, without changing the text or its
// positions.
void DocxDocument::Impl::SplitAt(long position) {
    const docx::Index& index = Idx();
    if (position < 0 || position >= index.length) {
        return;
    }
    const Atom atom = index.Find(position).Get();
    // Atoms inside a simple field are left alone, as are paragraph marks and row ends, which are
    // not inside runs.
    if (atom.simple || atom.kind == AtomKind::Paragraph || atom.kind == AtomKind::RowEnd) {
        return;
    }
    pugi::xml_node element = atom.node;
    pugi::xml_node run = element.parent();
    if (!IsName(run, "w:r")) {
        return;
    }
    const long offset = position - atom.start;
    // Touch is called before the run changes: when text is split, or when `element` is not the
    // run's first child and the run may be split in two.
    if ((atom.kind == AtomKind::Char && offset > 0) || run.first_child() != element) {
        Touch(run);
    }
    // Splitting a text element at offset 2 of "abcdef" leaves "ab" in `element` and puts "cdef" in
    // a new sibling right after it. That sibling then starts the new run.
    if (atom.kind == AtomKind::Char && offset > 0) {
        const std::u16string text = docx::AtomText(atom);
        pugi::xml_node rest = run.insert_child_after(element.name(), element);
        SetPreserve(element);
        SetPreserve(rest);
        element.text().set(ToUtf8(std::u16string_view(text).substr(0, offset)).c_str());
        rest.text().set(ToUtf8(std::u16string_view(text).substr(offset)).c_str());
        element = rest;
    }
    SplitRunBefore(run, element);
}

// Finds where new content for `position` goes, as a parent and the node to insert before (null
// means append). False when no such place exists in a paragraph.
bool DocxDocument::Impl::InsertionPoint(long position, pugi::xml_node& parent,
                                        pugi::xml_node& before) {
    const docx::Index& index = Idx();
    // A document with no atoms gets a new paragraph. It goes before the body's w:sectPr, which
    // must stay the body's last element.
    if (index.Empty()) {
        pugi::xml_node sectPr = body.child("w:sectPr");
        parent = sectPr ? body.insert_child_before("w:p", sectPr) : body.append_child("w:p");
        before = pugi::xml_node();
        Invalidate();
        return true;
    }
    // The last position is the highest valid atom, so inserting at the document's end lands in
    // front of its final mark.
    position = std::clamp(position, 0L, index.length - 1);
    // A point on a row end steps back to the atom before it, which is inside the row's last cell.
    if (index.Find(position).Raw().kind == AtomKind::RowEnd && position > 0) {
        --position;
    }
    const Atom atom = index.Find(position).Get();
    // At a paragraph mark the content is appended to that paragraph, in front of its mark.
    if (atom.kind == AtomKind::Paragraph) {
        parent = atom.node;
        before = pugi::xml_node();
        return true;
    }
    // Inside a simple field, only its begin is a valid place, and the content goes before the
    // whole field element.
    if (atom.simple) {
        if (atom.kind != AtomKind::Begin) {
            return false;
        }
        parent = atom.node.parent();
        before = atom.node;
        return true;
    }
    if (atom.kind == AtomKind::RowEnd) {
        return false;
    }
    // After the split, the index is fetched again because the split changed the runs it points
    // into. The atom at `position` then starts its run, and the content goes before that run.
    SplitAt(position);
    const docx::Index& split = Idx();
    pugi::xml_node run = split.Find(position).Raw().node.parent();
    if (!IsName(run, "w:r")) {
        return false;
    }
    parent = run.parent();
    before = run;
    return true;
}

void DocxDocument::Impl::InsertPieces(pugi::xml_node parent, pugi::xml_node before,
                                      const std::vector<Piece>& pieces, bool codeZone,
                                      pugi::xml_node* firstBegin) {
    Touch(parent); // new paragraphs go after it, in the stretch indexed again
    std::vector<bool> zones;
    // `code` says whether text becomes field instructions (w:instrText) or visible text (w:t). It
    // starts from whether the place is inside a field code.
    bool code = codeZone;
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
        case Piece::Paragraph: {
            // A paragraph piece that cannot be lifted to a paragraph is skipped.
            if (!LiftToParagraph(parent, before)) {
                break;
            }
            pugi::xml_node paragraph = parent;
            pugi::xml_node next = paragraph.parent().insert_child_after("w:p", paragraph);
            // The old mark, with its properties and any section break, now ends the second
            // paragraph; the first gets a copy without the section break.
            if (pugi::xml_node properties = paragraph.child("w:pPr")) {
                pugi::xml_node copy = paragraph.insert_copy_after(properties, properties);
                next.prepend_move(properties);
                copy.remove_child("w:sectPr");
            }
            // The following pieces go at the start of the new paragraph, in front of the nodes
            // just moved into it, or are appended when nothing was moved.
            pugi::xml_node firstMoved = before;
            if (before) {
                MoveFrom(before, next);
            }
            parent = next;
            before = firstMoved;
            break;
        }
        case Piece::Text:
            if (code) {
                // Instruction text is cut into runs of kInstrChunk characters. Empty text makes no
                // run here, just as it makes no w:t run below.
                for (size_t at = 0; at < piece.text.size(); at += kInstrChunk) {
                    pugi::xml_node run = AddRun(parent, before, piece.runProperties);
                    pugi::xml_node instr = run.append_child("w:instrText");
                    SetPreserve(instr);
                    instr.text().set(
                        ToUtf8(std::u16string_view(piece.text).substr(at, kInstrChunk)).c_str());
                }
            } else if (!piece.text.empty()) {
                pugi::xml_node run = AddRun(parent, before, piece.runProperties);
                pugi::xml_node text = run.append_child("w:t");
                SetPreserve(text);
                text.text().set(ToUtf8(piece.text).c_str());
            }
            break;
        case Piece::Tab:
            AddRun(parent, before, piece.runProperties).append_child("w:tab");
            break;
        case Piece::Break:
            AddRun(parent, before, piece.runProperties).append_child("w:br");
            break;
        case Piece::Begin:
        case Piece::Separate:
        case Piece::End: {
            pugi::xml_node mark =
                AddRun(parent, before, piece.runProperties).append_child("w:fldChar");
            static const char* const kTypes[] = {"begin", "separate", "end"};
            // Indexing by `kind - Begin` needs Begin, Separate and End to be consecutive in that
            // order.
            mark.append_attribute("w:fldCharType") = kTypes[piece.kind - Piece::Begin];
            if (piece.kind == Piece::Begin) {
                if (!piece.fieldData.empty()) {
                    pugi::xml_node data = mark.append_child("w:fldData");
                    SetPreserve(data);
                    data.text().set(piece.fieldData.c_str());
                }
                if (firstBegin && !*firstBegin) {
                    *firstBegin = mark;
                }
                // A begin saves the current state on a stack and starts its field's code. A
                // separate switches to the result. An end restores the state of the enclosing
                // field.
                zones.push_back(code);
                code = true;
            } else if (piece.kind == Piece::Separate) {
                code = false;
            } else {
                // An end whose begin was not among these pieces falls back to the state the
                // insertion started with.
                code = zones.empty() ? codeZone : zones.back();
                if (!zones.empty()) {
                    zones.pop_back();
                }
            }
            break;
        }
        }
    }
}

// Removes the content between two positions. Field marks go only with their whole field, and
// deleted paragraph marks merge each paragraph with the next. `removed` is increased by the
// positions actually removed, and `anchor` is redirected when the paragraph it names is merged
// away.
void DocxDocument::Impl::DeleteSpan(long start, long end, long& removed, pugi::xml_node* anchor) {
    // Both edges are split first, so each atom in the span owns whole elements in runs of its own.
    SplitAt(end);
    SplitAt(start);
    const docx::Index& index = Idx();
    std::vector<pugi::xml_node> doomed;
    std::vector<pugi::xml_node> paragraphs;
    // A mark is removable only if its field's begin and end both fall in the span. For a field
    // from 3 to 9, deleting 2..10 takes its marks, but deleting 2..9 keeps them, since the end
    // mark at 9 is not before 9.
    auto inside = [&](const void* field) {
        const auto span = field ? index.FieldByKey(field) : std::nullopt;
        if (!span) {
            return true; // a begin mark that never closed
        }
        return span->begin >= start && span->end < end;
    };
    for (auto cursor = index.Find(start); cursor.Valid() && cursor.Start() < end; cursor.Next()) {
        const Atom atom = cursor.Get();
        switch (atom.kind) {
        case AtomKind::Char:
            removed += atom.length;
            // Consecutive text atoms can share one element, so it is recorded once. Atoms inside a
            // simple field are counted but not recorded; Replace has turned any simple field the
            // span cuts into a complex one, so these fall to their field element.
            if (!atom.simple && (doomed.empty() || doomed.back() != atom.node)) {
                doomed.push_back(atom.node);
            }
            break;
        case AtomKind::Tab:
        case AtomKind::Break:
        case AtomKind::Object:
            ++removed;
            doomed.push_back(atom.node);
            break;
        case AtomKind::Begin:
        case AtomKind::Separate:
        case AtomKind::End:
            if (inside(atom.fieldKey)) {
                ++removed;
                // A simple field's marks all stand for its one element, which is recorded through
                // its begin only.
                if (!atom.simple || atom.kind == AtomKind::Begin) {
                    doomed.push_back(atom.node);
                }
            }
            break;
        case AtomKind::Paragraph:
            // Paragraph marks are not counted yet; one counts only when its paragraph really
            // merges below.
            paragraphs.push_back(atom.node);
            break;
        case AtomKind::RowEnd:
            break;
        }
    }
    std::unordered_set<const void*> doomedSet;
    for (pugi::xml_node node : doomed) {
        doomedSet.insert(node.internal_object());
    }
    // A node with a doomed ancestor leaves the tree with that ancestor and must not be removed
    // again on its own.
    auto survives = [&](pugi::xml_node node) {
        for (; node; node = node.parent()) {
            if (doomedSet.count(node.internal_object())) {
                return false;
            }
        }
        return true;
    };
    std::vector<pugi::xml_node> removable;
    std::vector<pugi::xml_node> runs;
    for (pugi::xml_node node : doomed) {
        // Runs that lose an element are kept aside, to be dropped below if nothing but properties
        // remains.
        if (survives(node.parent())) {
            removable.push_back(node);
            if (IsName(node.parent(), "w:r")) {
                runs.push_back(node.parent());
            }
        }
    }
    // All nodes are touched while still attached, before any removal changes the tree.
    for (pugi::xml_node node : removable) {
        Touch(node);
    }
    // A merge changes both the paragraph and the one after it, so both are touched.
    for (pugi::xml_node paragraph : paragraphs) {
        Touch(paragraph);
        if (pugi::xml_node next = NextElement(paragraph); next && IsName(next, "w:p")) {
            Touch(next);
        }
    }
    for (pugi::xml_node node : removable) {
        node.parent().remove_child(node);
    }
    // The same run can be listed once per removed element. Sorting by node identity and keeping
    // unique entries removes each empty run only once.
    std::sort(runs.begin(), runs.end());
    runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
    for (pugi::xml_node run : runs) {
        if (!HasContent(run)) {
            run.parent().remove_child(run);
        }
    }
    // Merging runs from the last mark backwards, so the next paragraph is still attached each
    // time. With the marks of p1 and p2 deleted, p2 first absorbs p3, then p1 absorbs p2.
    for (auto it = paragraphs.rbegin(); it != paragraphs.rend(); ++it) {
        pugi::xml_node paragraph = *it;
        pugi::xml_node next = NextElement(paragraph);
        if (!next || !IsName(next, "w:p")) {
            continue; // the mark before a table or at the end of a cell stays
        }
        ++removed;
        for (pugi::xml_node child = next.first_child(); child;) {
            pugi::xml_node following = child.next_sibling();
            // The surviving paragraph keeps its own properties. Of the removed paragraph's
            // properties only a section break is kept, moved into the survivor's w:pPr, which is
            // created when missing.
            if (!IsName(child, "w:pPr")) {
                paragraph.append_move(child);
            } else if (pugi::xml_node section = child.child("w:sectPr")) {
                pugi::xml_node properties = paragraph.child("w:pPr");
                if (!properties) {
                    properties = paragraph.prepend_child("w:pPr");
                }
                properties.append_move(section);
            }
            child = following;
        }
        // A caller inserting at the end of the removed paragraph now inserts into the paragraph
        // that took its content.
        if (anchor && *anchor == next) {
            *anchor = paragraph;
        }
        next.parent().remove_child(next);
    }
}

// Replaces the span with the pieces and returns the number of positions the pieces take.
// Registered ranges are kept in step with the edit.
long DocxDocument::Impl::Replace(long start, long end, const std::vector<Piece>& pieces,
                                 pugi::xml_node* firstBegin) {
    long length = Length();
    start = std::clamp(start, 0L, length);
    end = std::clamp(end, start, length);
    // Text typed right after a position inside a field code becomes instruction text.
    const bool codeZone = start > 0 && Idx().Find(start - 1).Raw().codeAfter;
    // A simple field the edit reaches into becomes a complex one first. Such a field lies in
    // one paragraph, which holds the position before the start or the end of the edit.
    for (bool again = true; again;) {
        again = false;
        pugi::xml_node cut;
        // Each conversion changes the index, so the scan starts again until no simple field is
        // cut. A span from 4 to 8 is cut by a start of 6, even for a pure insertion, but not by a
        // start of 4.
        for (const long position : {start - 1, start, end - 1, end}) {
            Idx().FieldsOfBlockAt(position, [&](const docx::FieldSpan& span) {
                const bool cutsStart = span.begin < start && start <= span.end;
                const bool cutsEnd = end > start && span.begin < end && end <= span.end;
                if (!cut && span.simple && (cutsStart || cutsEnd)) {
                    cut = span.key;
                }
            });
            if (cut) {
                break;
            }
        }
        if (cut) {
            ConvertSimpleField(cut);
            again = true;
        }
    }
    // Where the new content goes is taken before the deletion (which saves indexing the
    // document again): the place of the first position after the span, which the deletion
    // keeps (its paragraph may merge into the one before). When the deletion keeps marks of
    // its own (of fields only partly inside, before tables), the place is taken afterwards,
    // at the start, in front of them.
    pugi::xml_node parent;
    pugi::xml_node before;
    // A null `before` means appending to `parent`, a paragraph that the deletion may merge away;
    // DeleteSpan then redirects it through `anchor`.
    bool placed = !pieces.empty() && InsertionPoint(end, parent, before);
    long removed = 0;
    if (end > start) {
        DeleteSpan(start, end, removed, before ? nullptr : &parent);
        // When some marks stayed, the place taken at `end` could sit behind them, so it is taken
        // again at `start`.
        if (!pieces.empty() && removed != end - start) {
            placed = InsertionPoint(start, parent, before);
        }
    }
    long inserted = 0;
    // Text counts one position per UTF-16 unit; every other piece counts one.
    for (const Piece& piece : pieces) {
        inserted += piece.kind == Piece::Text ? static_cast<long>(piece.text.size()) : 1;
    }
    if (placed) {
        if (before) {
            parent = before.parent(); // a merge may have moved it into another paragraph
        }
        InsertPieces(parent, before, pieces, codeZone, firstBegin);
    }
    modified = true;
    // The stretch's new length is what the deletion kept plus what was inserted. Replacing 10..20
    // where two marks stay and 5 positions are inserted gives 2 + 5 = 7.
    AdjustRanges(start, end, (end - start - removed) + inserted);
    return inserted;
}

// Rewrites a w:fldSimple as complex-field runs in its place: begin, instruction runs, separate,
// the field's own result content, and end. Every new run gets the properties of the field's first
// result run.
void DocxDocument::Impl::ConvertSimpleField(pugi::xml_node simple) {
    Touch(simple);
    pugi::xml_node parent = simple.parent();
    std::string properties;
    if (pugi::xml_node run = simple.child("w:r")) {
        properties = docx::NodeXml(run.child("w:rPr"));
    }
    // Each new run is inserted before the simple element, so the runs come out in the order they
    // are made.
    pugi::xml_node beginRun = AddRun(parent, simple, properties);
    pugi::xml_node begin = beginRun.append_child("w:fldChar");
    begin.append_attribute("w:fldCharType") = "begin";
    if (pugi::xml_attribute lock = simple.attribute("w:fldLock")) {
        begin.append_attribute("w:fldLock") = lock.value();
    }
    const std::u16string code = FromUtf8(simple.attribute("w:instr").value());
    // The instruction from w:instr is cut into runs of kInstrChunk characters, as InsertPieces
    // does for code text.
    for (size_t at = 0; at < code.size(); at += kInstrChunk) {
        pugi::xml_node instr = AddRun(parent, simple, properties).append_child("w:instrText");
        SetPreserve(instr);
        instr.text().set(ToUtf8(std::u16string_view(code).substr(at, kInstrChunk)).c_str());
    }
    AddRun(parent, simple, properties).append_child("w:fldChar").append_attribute("w:fldCharType") =
        "separate";
    // The result content moves out in order, ahead of the end mark that follows it.
    for (pugi::xml_node child = simple.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        parent.insert_move_before(child, simple);
        child = next;
    }
    AddRun(parent, simple, properties).append_child("w:fldChar").append_attribute("w:fldCharType") =
        "end";
    // Rekey receives the simple element while it is still in the tree, before it is removed.
    Rekey(simple, begin);
    parent.remove_child(simple);
    modified = true;
}

} // namespace vellox
