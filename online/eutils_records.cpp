// Bibliant - personal reference manager.
// The PubMed, PMC and OMIM record readers.
#include "online/eutils_readers.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <array>

namespace vellox {
namespace {

// The element name of a tag: up to the first white space (today's answers put attributes on
// elements that older ones wrote bare, such as PublicationType UI="...").
std::u16string_view ElementName(std::u16string_view tag) {
    // The first space, tab, carriage return or line feed ends the name, so "pub-date
    // pub-type=\"ppub\"" gives "pub-date" and a bare "Year" is returned whole.
    const std::size_t end = tag.find_first_of(u" \t\r\n");
    return end == std::u16string_view::npos ? tag : tag.substr(0, end);
}

// A case-insensitive membership test; an empty list gives false.
bool IsOneOf(std::u16string_view name, std::initializer_list<std::u16string_view> names) {
    return std::any_of(names.begin(), names.end(), [name](std::u16string_view candidate) {
        return EqualsNoCase(name, candidate);
    });
}

} // namespace

// ---- PubMed -------------------------------------------------------------------------------

PubmedRecordReader::PubmedRecordReader(RecordSink sink, std::u16string articleAddress)
    : EutilsRecordReader(std::move(sink)), m_articleAddress(std::move(articleAddress)) {}

// End tags lose their slash and go to OnEndTag. An opening tag either starts a record, marks the
// publication date, or clears the text for a field whose end tag will read it.
void PubmedRecordReader::OnTag(const std::u16string& tag) {
    if (StartsWithChar(tag, u'/')) {
        OnEndTag(std::u16string_view(tag).substr(1));
        return;
    }
    const std::u16string_view name = ElementName(tag);
    // A book chapter is a record of its own too: its fields must not land in the article
    // before it.
    if (EqualsNoCase(name, u"PubmedArticle") || EqualsNoCase(name, u"PubmedBookArticle")) {
        // StartRecord delivers the previous record first, so this state is reset only after that
        // delivery. Without the reset, a pending surname, the PMID flag or the affiliation list of
        // one article would carry into the next.
        StartRecord();
        m_surname.clear();
        m_hasPmid = false;
        m_inPubDate = false;
        m_hasPubDateYear = false;
        m_affiliations.clear();
        return;
    }
    if (EqualsNoCase(name, u"PubDate")) {
        m_inPubDate = true;
    }
    // ISSN and PMID are matched by prefix on the whole tag, so forms with attributes clear the
    // text too; the rest are matched by element name. Clearing at the opening tag leaves the end
    // tag only the element's own text, plus that of any unlisted elements nested inside it.
    if (StartsWithNoCase(tag, u"ISSN") || StartsWithNoCase(tag, u"PMID") ||
        IsOneOf(name, {u"Volume", u"Issue", u"Year", u"Title", u"MedlineTA", u"ISOAbbreviation",
                       u"ArticleTitle", u"Pagination", u"MedlinePgn", u"Abstract", u"Affiliation",
                       u"LastName", u"Initials", u"FirstName", u"ForeName", u"PublicationType"})) {
        m_text.clear();
    }
}

void PubmedRecordReader::OnEndTag(std::u16string_view name) {
    if (EqualsNoCase(name, u"PubDate")) {
        m_inPubDate = false;
        return;
    }
    // Unknown elements leave the text growing; it is decoded only when a field takes it.
    if (!IsOneOf(name,
                 {u"PMID", u"ISSN", u"Volume", u"Issue", u"Year", u"Title", u"MedlineTA",
                  u"ISOAbbreviation", u"ArticleTitle", u"MedlinePgn", u"Abstract", u"Affiliation",
                  u"LastName", u"ForeName", u"FirstName", u"Initials", u"PublicationType"})) {
        return;
    }
    // Decoded once, only when one of the listed fields takes the text.
    const std::u16string text = DecodeXmlReferences(m_text);
    if (EqualsNoCase(name, u"PMID")) {
        // The first PMID is the article's own; later ones name commented articles.
        if (!m_hasPmid && HasRecord()) {
            // Notes receives the configured address with the identifier appended to it.
            Store(u"Notes", m_articleAddress + text);
            m_hasPmid = true;
        }
    } else if (EqualsNoCase(name, u"ISSN")) {
        Store(u"ISSN", text);
    } else if (EqualsNoCase(name, u"Volume")) {
        Store(u"Volume", text);
    } else if (EqualsNoCase(name, u"Issue")) {
        Store(u"Issue", text);
    } else if (EqualsNoCase(name, u"Year")) {
        // The publication date decides; the other dates of the record (completed, revised,
        // received, released in PMC) count only while it has given none.
        if (m_inPubDate) {
            Store(u"Year", text);
            m_hasPubDateYear = true;
        } else if (!m_hasPubDateYear) {
            Store(u"Year", text);
        }
    } else if (EqualsNoCase(name, u"Title")) {
        Store(u"Journal", text);
    } else if (EqualsNoCase(name, u"MedlineTA")) {
        // MedlineTA becomes the journal only when no Title has set one; otherwise it fills an
        // empty abbreviation. ISOAbbreviation writes unconditionally, so it wins whenever it comes
        // after MedlineTA.
        if (Stored(u"Journal").empty()) {
            Store(u"Journal", text);
        } else if (Stored(u"Journal Abbreviation").empty()) {
            Store(u"Journal Abbreviation", text);
        }
    } else if (EqualsNoCase(name, u"ISOAbbreviation")) {
        Store(u"Journal Abbreviation", text);
    } else if (EqualsNoCase(name, u"ArticleTitle")) {
        Store(u"Title", text);
    } else if (EqualsNoCase(name, u"MedlinePgn")) {
        Store(u"Pages", text);
    } else if (EqualsNoCase(name, u"Abstract")) {
        std::u16string abstract = Trim(text);
        // Each run of sixteen spaces in the trimmed abstract becomes two CR LF pairs, a paragraph
        // break.
        ReplaceAll(abstract, std::u16string(16, u' '), u"\r\n\r\n");
        Store(u"Abstract", abstract);
    } else if (EqualsNoCase(name, u"Affiliation")) {
        // Each author carries its own affiliations now: every distinct one is kept.
        const std::u16string affiliation = Trim(text);
        if (HasRecord() && !affiliation.empty() &&
            std::find(m_affiliations.begin(), m_affiliations.end(), affiliation) ==
                m_affiliations.end()) {
            // The first affiliation is stored plain and later distinct ones are appended, because
            // the append flag is true once the list is non-empty. A duplicate, compared after
            // trimming, is skipped.
            Store(u"Correspondence Address/Affiliations", affiliation, !m_affiliations.empty());
            m_affiliations.push_back(affiliation);
        }
    } else if (EqualsNoCase(name, u"LastName")) {
        // The surname waits for a given-name element; a LastName with none is overwritten by the
        // next one and never added.
        m_surname = text;
    } else if (IsOneOf(name, {u"ForeName", u"FirstName", u"Initials"})) {
        // Clearing the surname after the first given-name element adds an author with both
        // ForeName and Initials only once, as "Surname, ForeName".
        if (!Trim(m_surname).empty() && HasRecord()) {
            Record().AddAuthors(m_surname + u", " + text, false);
        }
        m_surname.clear();
    } else if (EqualsNoCase(name, u"PublicationType")) {
        // Any other publication type leaves the "Generic Title" type set by StartRecord.
        if (HasRecord() && EqualsNoCase(text, u"Journal Article")) {
            Record().SetType(u"Journal Article");
        }
    }
}

// ---- PMC ------------------------------------------------------------------------------------

PmcRecordReader::PmcRecordReader(RecordSink sink) : EutilsRecordReader(std::move(sink)) {}

// Text while the current tag starts with "xref " is dropped, so citation markers stay out of
// titles and abstracts.
void PmcRecordReader::OnText(const std::u16string& text) {
    if (!StartsWithNoCase(m_current, u"xref ")) {
        m_text += text;
    }
}

void PmcRecordReader::OnTag(const std::u16string& tag) {
    // Inside a bare "abstract", italic tags become RTF codes in the text and leave m_current
    // untouched, so the abstract's own end tag still finds its text.
    if (EqualsNoCase(m_current, u"abstract") && (tag == u"italic" || tag == u"/italic")) {
        m_text += tag == u"italic" ? kRtfItalic : kRtfItalicOff;
        return;
    }
    // previous lets OnEndTag read the attributes of the matching opening tag when nothing came
    // between them. For example, "issn pub-type=\"ppub\"" followed by "/issn" adds " (p)".
    const std::u16string previous = m_current;
    m_current = tag;
    if (StartsWithChar(tag, u'/')) {
        if (EqualsNoCase(tag, u"/xref")) {
            // Putting back the tag that was open before the xref lets the xref filter, the italic
            // check and the next end tag see the enclosing element again.
            m_current = m_opening;
            m_opening.clear();
            return;
        }
        OnEndTag(std::u16string_view(tag).substr(1), previous);
        return;
    }
    const std::u16string_view name = ElementName(tag);
    // StartRecord delivers the previous article before the new one is typed and the per-record
    // state is reset.
    if (StartsWithNoCase(tag, u"article xml") || EqualsNoCase(name, u"article")) {
        StartRecord();
        if (HasRecord()) { // none when the sink has stopped the reading
            Record().SetType(u"Journal Article");
        }
        m_surname.clear();
        m_pubDate.clear();
        m_inFront = false;
        m_hasYear = false;
        m_hasPrintYear = false;
        return;
    }
    if (EqualsNoCase(name, u"front")) {
        m_inFront = true;
    } else if (EqualsNoCase(name, u"pub-date")) {
        m_pubDate = tag;
    }
    // Remembering the opening tag in m_opening lets "/xref" restore it.
    if (EqualsNoCase(tag, u"journal-id journal-id-type=\"nlm-ta\"") ||
        StartsWithNoCase(tag, u"issn ") || StartsWithNoCase(tag, u"aff") ||
        IsOneOf(tag, {u"journal-title", u"article-title", u"surname", u"given-names", u"year",
                      u"volume", u"issue", u"fpage", u"lpage", u"author-notes", u"abstract"})) {
        m_text.clear();
        m_opening = tag;
    }
}

// Trace: an epub date with 2020 stores 2020 and sets m_hasYear. A later ppub date with 2021
// overrides it and sets m_hasPrintYear, after which every other year is ignored. Years outside any
// pub-date are never stored.
void PmcRecordReader::StoreYear(const std::u16string& text) {
    // The year of the first publication date, or of the print one: the other dates of the
    // front matter (received, accepted, released) are not when the article appeared.
    if (m_pubDate.empty()) {
        return;
    }
    const bool print = m_pubDate.find(u"ppub") != std::u16string::npos ||
                       m_pubDate.find(u"\"print\"") != std::u16string::npos;
    if (!m_hasYear || (print && !m_hasPrintYear)) {
        Store(u"Year", text);
        m_hasYear = true;
        m_hasPrintYear = print;
    }
}

// The end tags of front and pub-date only reset state; they take no text.
void PmcRecordReader::OnEndTag(std::u16string_view name, const std::u16string& previous) {
    if (EqualsNoCase(name, u"front")) {
        m_inFront = false;
        return;
    }
    if (EqualsNoCase(name, u"pub-date")) {
        m_pubDate.clear();
        return;
    }
    // Only the front matter describes the article: the body and the reference list hold
    // titles, names and years of other works.
    if (!m_inFront ||
        !IsOneOf(name, {u"issn", u"volume", u"issue", u"year", u"journal-title", u"journal-id",
                        u"article-title", u"abstract", u"aff", u"author-notes", u"surname",
                        u"given-names", u"fpage", u"lpage"})) {
        return;
    }
    const std::u16string text = DecodeXmlReferences(m_text);
    if (EqualsNoCase(name, u"issn")) {
        std::u16string issn = text;
        if (EqualsNoCase(previous, u"issn pub-type=\"ppub\"") ||
            EqualsNoCase(previous, u"issn publication-format=\"print\"")) {
            issn += u" (p)";
        } else if (EqualsNoCase(previous, u"issn pub-type=\"epub\"") ||
                   EqualsNoCase(previous, u"issn publication-format=\"electronic\"")) {
            issn += u" (e)";
        }
        // ISSNs are appended, so the print and electronic numbers are both kept with their
        // suffixes.
        Store(u"ISSN", issn, true);
    } else if (EqualsNoCase(name, u"volume")) {
        Store(u"Volume", text);
    } else if (EqualsNoCase(name, u"issue")) {
        Store(u"Issue", text);
    } else if (EqualsNoCase(name, u"year")) {
        StoreYear(text);
    } else if (EqualsNoCase(name, u"journal-title")) {
        Store(u"Journal", text);
    } else if (EqualsNoCase(name, u"journal-id")) {
        if (EqualsNoCase(previous, u"journal-id journal-id-type=\"nlm-ta\"")) {
            Store(u"Journal Abbreviation", text);
        }
    } else if (EqualsNoCase(name, u"article-title")) {
        Store(u"Title", text);
    } else if (EqualsNoCase(name, u"abstract")) {
        Store(u"Abstract", Trim(FlattenRtf(text)));
    } else if (EqualsNoCase(name, u"aff") || EqualsNoCase(name, u"author-notes")) {
        Store(u"Correspondence Address/Affiliations", FlattenRtf(text), true);
    } else if (EqualsNoCase(name, u"surname")) {
        m_surname = text;
    } else if (EqualsNoCase(name, u"given-names")) {
        if (HasRecord()) {
            // Unlike the PubMed reader, an empty surname still adds an author beginning with ", ".
            Record().AddAuthors(m_surname + u", " + text, false);
        }
        m_surname.clear();
    } else if (EqualsNoCase(name, u"fpage")) {
        Store(u"Pages", text);
    } else if (EqualsNoCase(name, u"lpage")) {
        // The last page is joined to the stored first page: fpage "10" and lpage "15" give
        // "10-15", and "-15" results when no first page was stored.
        Store(u"Pages", Stored(u"Pages") + u"-" + text);
    }
}

// ---- OMIM -----------------------------------------------------------------------------------

OmimRecordReader::OmimRecordReader(RecordSink sink) : EutilsRecordReader(std::move(sink)) {}

namespace {

// "&lt;" and "&gt;" (and the forms without the semicolon) as the characters.
std::u16string ReplaceAngleEntities(std::u16string text) {
    // The forms with semicolons go first, so that a bare-form pass cannot leave a stray ";". For
    // example, "&lt;b&gt" becomes "<b>".
    ReplaceAll(text, u"&lt;", u"<");
    ReplaceAll(text, u"&gt;", u">");
    ReplaceAll(text, u"&lt", u"<");
    ReplaceAll(text, u"&gt", u">");
    return text;
}

} // namespace

// OMIM tags are compared whole and case-insensitively. A record starts at "Mim-entry" with a fixed
// author string, which Store drops when no record exists.
void OmimRecordReader::OnTag(const std::u16string& tag) {
    if (EqualsNoCase(tag, u"Mim-entry")) {
        StartRecord();
        Store(u"Authors", u"Johns Hopkins University, C");
        return;
    }
    // The text is cleared at each field's opening tag, so its end tag reads only that element's
    // text.
    if (IsOneOf(tag, {u"Mim-entry_title", u"Mim-entry_copyright", u"Mim-text_text",
                      u"Mim-text_label", u"Mim-date_year"})) {
        m_text.clear();
        return;
    }
    if (EqualsNoCase(tag, u"/Mim-date_year")) {
        // The OMIM fields take the raw text without DecodeXmlReferences; labels and texts get only
        // their angle entities replaced.
        Store(u"Year", m_text);
    } else if (EqualsNoCase(tag, u"/Mim-entry_title")) {
        Store(u"Title", m_text);
    } else if (EqualsNoCase(tag, u"/Mim-text_label")) {
        Store(u"Notes", ReplaceAngleEntities(m_text), true);
    } else if (EqualsNoCase(tag, u"/Mim-text_text")) {
        // Braces are removed from the entry text before it is appended to Notes.
        std::u16string text = m_text;
        std::erase(text, u'{');
        std::erase(text, u'}');
        Store(u"Notes", ReplaceAngleEntities(std::move(text)), true);
    } else if (EqualsNoCase(tag, u"/Mim-entry_copyright")) {
        Store(u"Notes", m_text, true);
    }
}

} // namespace vellox
