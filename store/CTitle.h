// Bibliant - personal reference manager.
// Title records: one bibliographic record of a library, of one of seven kinds. Every other
// part of the program reads and writes records by field display name (store/field_table.h)
// through SetField, GetField and GetFieldNames, so importers, online searches, the editor
// forms, the search engine and the formatter share one vocabulary.
//
// Records are plain objects owned by one thread at a time (the title collection owns the
// records of the open library; workers own what they build until they hand it over).
#pragma once

#include "store/field_escape.h"
#include "store/field_table.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

// Preview background of a record: 24-bit RGB with red in the low byte. Default silver.
inline constexpr std::uint32_t kDefaultTitleColour = 0xC0C0C0;

// Type keyword (also the title file extension) and display name of a kind.
struct TitleKindInfo {
    std::u16string_view keyword;
    std::u16string_view name;
};

// The seven kinds in the order in which creation tests them: title, book, thesis, article,
// confpro, traport, data.
std::span<const TitleKindInfo> TitleKinds();

class CTitle {
public:
    CTitle() = default;
    virtual ~CTitle() = default;
    CTitle& operator=(const CTitle&) = delete;

    virtual std::u16string GetTypeKeyword() const;
    virtual std::u16string GetTypeName() const;

    // True when every field of the kind is empty; Uuid and colour do not count.
    virtual bool IsBlank() const;
    // A record needs a non-blank title or at least one author; otherwise false with
    // "At least a title or an author name is required.".
    bool Validate(std::u16string& error) const;

    // The kind's fields in display order; `shortList` leaves out the ones only the full editor
    // shows (Notes, Pdf, Abstract, affiliations, ISSN).
    virtual std::vector<std::u16string> GetFieldNames(bool shortList) const;

    // Empties every field and both name lists and resets the colour. Uuid, folder and file
    // name are kept: they say which record and which file this is, not what it holds.
    virtual void Clear();

    // Sets a field by display name (case ignored), normalising the value into its stored form:
    // entity decoding (skipped with `raw`), then the field's own rule. `append` adds to the
    // current value instead of replacing it. False when the name is not a field of this kind
    // or the value was not understood; `error` then says why where there is a text for it
    // (Authors, Editors, Year). A refused Authors or Editors value leaves the list unchanged;
    // a refused Year empties the year.
    bool SetField(std::u16string_view name, std::u16string_view value, std::u16string& error,
                  bool append = false, bool raw = false);
    // SetField with the error text discarded and normalisation on.
    bool SetFieldQuiet(std::u16string_view name, std::u16string_view value, bool append = false);

    // The value of a field by display name (case ignored); "" for names the kind does not
    // have. Title comes trimmed; Authors and Editors come as the stored names joined by "\n".
    std::u16string GetField(std::u16string_view name) const;
    // GetField without the copy, for readers of many fields of many records (the local
    // search): a view of the member that holds the text, valid while the record is unchanged.
    // Authors and Editors, which are held as lists, are joined into `joined` and the view
    // shows that string.
    std::u16string_view FieldView(std::u16string_view name, std::u16string& joined) const;
    // FieldView of every field of the full field list (GetFieldNames(false)), in that order,
    // into `views`, without a lookup by name: the places of a kind's fields are found once.
    // `joined` holds one string per field (Authors and Editors are joined into theirs); the
    // caller keeps it from record to record, so it is allocated once.
    void FieldViews(std::vector<std::u16string_view>& views,
                    std::vector<std::u16string>& joined) const;

    // Two or more lines for the preview and lists: authors ("; "), " (Year)", a line feed, the
    // title shortened to `maxTitleLength` (3 or less: not shortened), then one line per set
    // field of the kind. Empty when the record has no author.
    std::u16string GetDisplayText(int maxTitleLength) const;

    // "First author[ and Second| et al.][, Year][, Title]", or the title when there is no
    // author. Used in confirmations and error messages.
    std::u16string GetShortDescription() const;

    // The one-record text carried in word-processor fields: the display name, then one line
    // per field (Uuid and the short field list), each escaped, or "<BR>" when empty. The text
    // is also kept and can be had again from RecordText().
    std::u16string ToRecordText() const;
    const std::u16string& RecordText() const { return m_recordText; }

    // Reads a record text of this kind. False, with the record unchanged, when the first line
    // is not exactly this kind's display name or the number of lines is wrong. Otherwise the
    // record is cleared and each line is stored into its field as it stands (unescaped): a
    // record text holds stored values, and normalising them again would change some of them
    // (a corporate author would be read as a person's name, punctuation would be taken out
    // of journal names).
    bool FromRecordText(std::u16string_view text);

    // ---- Title files (store/title_file.h) -----------------------------------------------------

    // Writes a new title file below `filesRoot` (the library's files folder).
    bool Save(const std::filesystem::path& filesRoot, std::u16string& error, bool& hasError) const;
    // Reads the title file at `path`, which lies below `filesRoot`.
    bool Load(const std::filesystem::path& filesRoot, const std::filesystem::path& path,
              std::u16string& error);
    std::u16string MakeTitleFileName() const;

    // ---- Stored members, for the title file and the record text ------------------------------
    // These bypass normalisation: what is set is what is stored.

    // The stored value of a field by display name (case ignored): like GetField, but Title is
    // returned exactly as stored. "" for unknown names.
    std::u16string StoredText(std::u16string_view name) const;
    // Stores `value` into the named field as it is; Authors and Editors take names separated
    // by "\n" (empty entries dropped). False when the kind has no such field.
    bool SetStoredText(std::u16string_view name, std::u16string_view value);
    // The same, taking over `value` (the title file loader's path).
    bool TakeStoredText(std::u16string_view name, std::u16string&& value);
    // The place of a stored field among the members of this kind, for readers that store the
    // same fields into many records of one kind (the title file loader): found once by name
    // (case ignored), it stands for that field in every record of the kind. -1 for names the
    // kind does not have.
    int StoredPlace(std::u16string_view name) const;
    // TakeStoredText by the place StoredPlace gave for this kind. False for -1.
    bool TakeStoredTextAt(int place, std::u16string&& value);

    // Record identifier "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", set when the record is saved
    // into a library (see NewUuid in platform/system.h).
    const std::u16string& Uuid() const { return m_uuid; }
    void SetUuid(std::u16string uuid) { m_uuid = std::move(uuid); }

    const std::vector<std::u16string>& Authors() const { return m_authors; }
    void SetAuthors(std::vector<std::u16string> names) { m_authors = std::move(names); }
    const std::vector<std::u16string>& Editors() const { return m_editors; }
    void SetEditors(std::vector<std::u16string> names) { m_editors = std::move(names); }

    std::uint32_t Colour() const { return m_colour; }
    // Only the low 24 bits are kept.
    void SetColour(std::uint32_t rgb) { m_colour = rgb & 0xFFFFFFu; }

    // Folder of the title file relative to the library's files folder, in the library's own
    // form ("Reviews\2001\", "\" between names and at the end); empty for the files folder.
    const std::u16string& Folder() const { return m_folder; }
    void SetFolder(std::u16string folder) { m_folder = std::move(folder); }

    // Name of the title file the record was loaded from; empty for a record not yet saved.
    const std::u16string& FileName() const { return m_fileName; }
    void SetFileName(std::u16string fileName) { m_fileName = std::move(fileName); }

protected:
    // Copying is for CloneTitle and the kinds' own copies; a copy through the base would lose
    // the kind.
    CTitle(const CTitle&) = default;

    // The kind's own text members in member order: the one at `index` (its field name into
    // `name` when given), or nullptr past the last.
    virtual const std::u16string* OwnFieldAt(std::size_t index, std::u16string_view* name) const;
    std::u16string* MutableOwnFieldAt(std::size_t index, std::u16string_view* name);
    std::u16string* FindOwnField(std::u16string_view name);
    // The member of a single-text field by display name (not Authors or Editors); nullptr for
    // names the kind does not have.
    std::u16string* StoredSlot(std::u16string_view name);
    const std::u16string* FindOwnField(std::u16string_view name) const;

    // Sets one of the kind's own fields (entities already decoded). The default stores the
    // single-line form; kinds override it for the fields with a rule of their own.
    virtual bool SetOwnField(std::u16string_view name, std::u16string_view value,
                             std::u16string& error, bool append);

    // Appends the kind's further display lines ("\n" + line for each set field).
    virtual void AppendDisplayLines(std::u16string& text) const;

private:
    friend std::unique_ptr<CTitle> CloneTitle(const CTitle& title);
    virtual std::unique_ptr<CTitle> Clone() const;

    // The fields every kind has. `handled` tells whether `name` was one of them.
    bool SetCommonField(std::u16string_view name, std::u16string_view value, std::u16string& error,
                        bool append, bool& handled);
    bool SetNames(std::vector<std::u16string>& names, std::u16string_view value,
                  std::u16string& error, bool append);
    bool SetYear(std::u16string_view value, std::u16string& error);
    void SetNotes(std::u16string_view value, bool append);

    mutable std::u16string m_recordText; // last result of ToRecordText; not stored
    std::u16string m_uuid;
    std::u16string m_title;
    std::vector<std::u16string> m_authors; // canonical names ("Smith, J. A.")
    std::vector<std::u16string> m_editors;
    std::u16string m_year; // decimal year or empty
    std::u16string m_affiliations;
    std::u16string m_notes; // plain text or rich text
    std::u16string m_pdf;   // path of the attached PDF file
    std::uint32_t m_colour = kDefaultTitleColour;
    std::u16string m_folder;
    std::u16string m_fileName;
};

class CJournalArticle : public CTitle {
public:
    std::u16string GetTypeKeyword() const override;
    std::u16string GetTypeName() const override;
    std::vector<std::u16string> GetFieldNames(bool shortList) const override;

protected:
    const std::u16string* OwnFieldAt(std::size_t index, std::u16string_view* name) const override;
    bool SetOwnField(std::u16string_view name, std::u16string_view value, std::u16string& error,
                     bool append) override;
    void AppendDisplayLines(std::u16string& text) const override;

private:
    std::unique_ptr<CTitle> Clone() const override;
    void SetJournal(std::u16string_view value, bool append);

    std::u16string m_journal;
    std::u16string m_journalAbbreviation;
    std::u16string m_issn;
    std::u16string m_volume;
    std::u16string m_issue;
    std::u16string m_pages;
    std::u16string m_abstract;
};

class CBook : public CTitle {
public:
    std::u16string GetTypeKeyword() const override;
    std::u16string GetTypeName() const override;
    std::vector<std::u16string> GetFieldNames(bool shortList) const override;

protected:
    const std::u16string* OwnFieldAt(std::size_t index, std::u16string_view* name) const override;
    bool SetOwnField(std::u16string_view name, std::u16string_view value, std::u16string& error,
                     bool append) override;
    void AppendDisplayLines(std::u16string& text) const override;

private:
    std::unique_ptr<CTitle> Clone() const override;
    void SetPublisher(std::u16string_view value, bool append);
    bool SetEdition(std::u16string_view value);

    std::u16string m_publisher;
    std::u16string m_isbn;
    std::u16string m_edition;
    std::u16string m_volume;
    std::u16string m_pageCount;
    std::u16string m_city;
};

class CThesis : public CTitle {
public:
    std::u16string GetTypeKeyword() const override;
    std::u16string GetTypeName() const override;
    std::vector<std::u16string> GetFieldNames(bool shortList) const override;

protected:
    const std::u16string* OwnFieldAt(std::size_t index, std::u16string_view* name) const override;
    bool SetOwnField(std::u16string_view name, std::u16string_view value, std::u16string& error,
                     bool append) override;
    void AppendDisplayLines(std::u16string& text) const override;

private:
    std::unique_ptr<CTitle> Clone() const override;

    std::u16string m_institution;
    std::u16string m_department;
    std::u16string m_degree;
    std::u16string m_city;
    std::u16string m_pageCount;
};

class CConfPro : public CTitle {
public:
    std::u16string GetTypeKeyword() const override;
    std::u16string GetTypeName() const override;
    std::vector<std::u16string> GetFieldNames(bool shortList) const override;

protected:
    const std::u16string* OwnFieldAt(std::size_t index, std::u16string_view* name) const override;
    bool SetOwnField(std::u16string_view name, std::u16string_view value, std::u16string& error,
                     bool append) override;
    void AppendDisplayLines(std::u16string& text) const override;

private:
    std::unique_ptr<CTitle> Clone() const override;

    std::u16string m_conference;
    std::u16string m_conferenceLocation;
    std::u16string m_seriesTitle;
    std::u16string m_city;
    std::u16string m_publisher;
    std::u16string m_pages;
    std::u16string m_abstract;
};

class CTraPort : public CTitle {
public:
    std::u16string GetTypeKeyword() const override;
    std::u16string GetTypeName() const override;
    std::vector<std::u16string> GetFieldNames(bool shortList) const override;

protected:
    const std::u16string* OwnFieldAt(std::size_t index, std::u16string_view* name) const override;
    void AppendDisplayLines(std::u16string& text) const override;

private:
    std::unique_ptr<CTitle> Clone() const override;

    std::u16string m_subjectArea;
    std::u16string m_trainingCentre;
    std::u16string m_pageCount;
};

class CData : public CTitle {
public:
    std::u16string GetTypeKeyword() const override;
    std::u16string GetTypeName() const override;
    std::vector<std::u16string> GetFieldNames(bool shortList) const override;
    bool IsBlank() const override;
    void Clear() override;

    // A further text kept with the record and in its title file. No field name reaches it and
    // no display shows it; it exists so that files that carry it keep it.
    const std::u16string& ExtraData() const { return m_extraData; }
    void SetExtraData(std::u16string text) { m_extraData = std::move(text); }

private:
    std::unique_ptr<CTitle> Clone() const override;

    std::u16string m_extraData;
};

// A new empty record of the kind whose keyword equals `keyword` without regard to case
// (keywords come from file extensions and data files); nullptr for an unknown keyword.
std::unique_ptr<CTitle> CreateTitleByKeyword(std::u16string_view keyword);
// A new empty record of the kind whose display name equals `name` exactly (the first line
// of a record text); nullptr for an unknown name.
std::unique_ptr<CTitle> CreateTitleByName(std::u16string_view name);
// A new record of the same kind with the same content, identifiers and cached record text.
std::unique_ptr<CTitle> CloneTitle(const CTitle& title);

} // namespace vellox
