// Bibliant - personal reference manager.
// The .docx package: reading the main document part out of the zip file, writing it back
// with every other part copied as it was, and the package of a new document.
#include "addin/docx_model.h"
#include "platform/safe_write.h"
#include "platform/text_convert.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <zip.h>

namespace vellox {

namespace {

// A main document part beyond this is refused (a zip bomb, not a paper).
constexpr zip_uint64_t kMaxPartSize = 512ull * 1024 * 1024;

// Besides the default flags, parse_ws_pcdata keeps text nodes made only of whitespace (a lone
// space in a text run would otherwise vanish), and parse_declaration keeps the XML declaration so
// it is written back with the part.
constexpr unsigned kParseFlags =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration;

constexpr char kMainType[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

constexpr char kEmptyContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(</Types>)";

constexpr char kEmptyRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

constexpr char kEmptyDocumentRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

constexpr char kEmptyDocument[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<w:body><w:p/><w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
    R"(<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" )"
    R"(w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>)";

constexpr char kEmptyStyles[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" )"
    R"(w:hAnsi="Times New Roman" w:cs="Times New Roman"/><w:sz w:val="24"/><w:szCs w:val="24"/>)"
    R"(</w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>)"
    R"(</w:style></w:styles>)";

// A zip archive read from or written to memory.
class Archive {
public:
    // The error record is set up here so that ErrorText and the destructor work even when Open was
    // never called or failed before the archive opened.
    Archive() { zip_error_init(&m_error); }
    // An archive still open at this point was never finished, so it is discarded without writing;
    // the source pointer then gives back the reference this object holds.
    ~Archive() {
        if (m_zip) {
            zip_discard(m_zip);
        }
        if (m_source) {
            zip_source_free(m_source);
        }
        zip_error_fini(&m_error);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // `bytes` must outlive the archive; empty with `create` makes a new one.
    bool Open(const std::string& bytes, int flags) {
        // The buffer is referenced rather than copied (last argument 0: libzip does not free it),
        // which is why `bytes` must outlive the archive; an empty string passes a null pointer so
        // a new archive can start from nothing.
        m_source = zip_source_buffer_create(bytes.empty() ? nullptr : bytes.data(), bytes.size(), 0,
                                            &m_error);
        if (!m_source) {
            return false;
        }
        // The archive takes a reference of its own when it opens; a failed open takes none,
        // so the extra one is given back.
        zip_source_keep(m_source);
        m_zip = zip_open_from_source(m_source, flags, &m_error);
        if (!m_zip) {
            zip_source_free(m_source);
            return false;
        }
        return true;
    }

    // Fails when the part is missing, its size is unknown, or it exceeds kMaxPartSize; the size is
    // checked before the string is allocated, so an oversized entry costs no memory.
    std::optional<std::string> Read(const std::string& name) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(m_zip, name.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
            stat.size > kMaxPartSize) {
            return std::nullopt;
        }
        zip_file_t* file = zip_fopen(m_zip, name.c_str(), 0);
        if (!file) {
            return std::nullopt;
        }
        std::string bytes(stat.size, '\0');
        const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        // A short read counts as failure, so a part is either returned whole or not at all.
        if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
            return std::nullopt;
        }
        return bytes;
    }

    // Adds or replaces a part; `bytes` must live until Finish.
    bool Put(const std::string& name, const std::string& bytes) {
        // The part's bytes are referenced, not copied, until zip_close in Finish writes them out.
        zip_source_t* part = zip_source_buffer(m_zip, bytes.data(), bytes.size(), 0);
        if (!part) {
            return false;
        }
        const zip_int64_t index =
            zip_file_add(m_zip, name.c_str(), part, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        // zip_file_add takes ownership of the source only on success, so on failure it is freed
        // here; ZIP_FL_OVERWRITE makes a part of the same name be replaced rather than added
        // twice.
        if (index < 0) {
            zip_source_free(part);
            return false;
        }
        zip_set_file_compression(m_zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
        return true;
    }

    // Writes the archive and gives its bytes.
    std::optional<std::string> Finish() {
        if (zip_close(m_zip) != 0) {
            return std::nullopt;
        }
        // Cleared so the destructor does not discard an archive that zip_close has already freed.
        m_zip = nullptr;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(m_source, &stat) != 0 || zip_source_open(m_source) != 0) {
            return std::nullopt;
        }
        std::string bytes(stat.size, '\0');
        const zip_int64_t read = zip_source_read(m_source, bytes.data(), stat.size);
        zip_source_close(m_source);
        if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
            return std::nullopt;
        }
        return bytes;
    }

    std::string ErrorText() const { return zip_error_strerror(const_cast<zip_error_t*>(&m_error)); }

private:
    zip_error_t m_error;
    zip_source_t* m_source = nullptr;
    zip_t* m_zip = nullptr;
};

// Looks in _rels/.rels for the relationship of the officeDocument type and takes its Target;
// leading slashes are stripped because parts in the zip are named without one (a Target of
// "/word/document.xml" gives "word/document.xml"). When the rels part is missing or unreadable, or
// no such relationship has a non-empty Target, the usual name is returned.
std::string MainPartName(Archive& archive) {
    if (auto rels = archive.Read("_rels/.rels")) {
        pugi::xml_document document;
        if (document.load_buffer(rels->data(), rels->size())) {
            for (pugi::xml_node rel : document.child("Relationships").children("Relationship")) {
                if (std::strcmp(rel.attribute("Type").value(), kMainType) == 0) {
                    std::string target = rel.attribute("Target").value();
                    while (!target.empty() && target.front() == '/') {
                        target.erase(0, 1);
                    }
                    if (!target.empty()) {
                        return target;
                    }
                }
            }
        }
    }
    return "word/document.xml";
}

// The index is marked for a full rebuild because `body` now points into a new tree. Fails when the
// text is not XML or has no w:document/w:body.
bool LoadXml(DocxDocument::Impl& impl, const std::string& xml) {
    if (!impl.xml.load_buffer(xml.data(), xml.size(), kParseFlags, pugi::encoding_utf8)) {
        return false;
    }
    impl.body = impl.xml.child("w:document").child("w:body");
    impl.Invalidate();
    return static_cast<bool>(impl.body);
}

// The part texts are static so they stay alive until Finish, as Put requires; `none` likewise
// lives to the end of the function.
std::optional<std::string> BuildEmptyPackage() {
    Archive archive;
    const std::string none;
    if (!archive.Open(none, ZIP_CREATE | ZIP_TRUNCATE)) {
        return std::nullopt;
    }
    static const std::string parts[][2] = {{"[Content_Types].xml", kEmptyContentTypes},
                                           {"_rels/.rels", kEmptyRels},
                                           {"word/document.xml", kEmptyDocument},
                                           {"word/_rels/document.xml.rels", kEmptyDocumentRels},
                                           {"word/styles.xml", kEmptyStyles}};
    for (const auto& part : parts) {
        if (!archive.Put(part[0], part[1])) {
            return std::nullopt;
        }
    }
    return archive.Finish();
}

} // namespace

std::unique_ptr<DocxDocument> DocxDocument::Open(const std::filesystem::path& file,
                                                 std::u16string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = u"The document could not be opened: " + FromUtf8(file.string());
        return nullptr;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = u"The document could not be read: " + FromUtf8(file.string());
        return nullptr;
    }
    // The bytes are moved into the Impl before the archive opens on them, since the archive
    // references them rather than copying and they must outlive it; the archive itself is gone
    // when this function returns.
    std::unique_ptr<DocxDocument> document(new DocxDocument());
    Impl& impl = *document->m_impl;
    impl.packageBytes = std::move(bytes);
    Archive archive;
    if (!archive.Open(impl.packageBytes, ZIP_RDONLY)) {
        error = u"The file is not a .docx document: " + FromUtf8(file.string());
        return nullptr;
    }
    // The main part's name is kept so Save writes the edited XML back under the same name.
    impl.documentPart = MainPartName(archive);
    const auto xml = archive.Read(impl.documentPart);
    if (!xml || !LoadXml(impl, *xml)) {
        error = u"The document has no readable main text: " + FromUtf8(file.string());
        return nullptr;
    }
    return document;
}

std::unique_ptr<DocxDocument> DocxDocument::CreateEmpty() {
    std::unique_ptr<DocxDocument> document(new DocxDocument());
    Impl& impl = *document->m_impl;
    auto package = BuildEmptyPackage();
    // The main text is parsed from the same constant that went into the package, rather than read
    // back out of it.
    if (!package || !LoadXml(impl, kEmptyDocument)) {
        return nullptr;
    }
    impl.packageBytes = std::move(*package);
    return document;
}

// No package bytes are kept, so a later Save builds a new archive that holds only the main part
// under the default name.
std::unique_ptr<DocxDocument> DocxDocument::FromDocumentXml(std::string_view xml) {
    std::unique_ptr<DocxDocument> document(new DocxDocument());
    if (!LoadXml(*document->m_impl, std::string(xml))) {
        return nullptr;
    }
    return document;
}

bool DocxDocument::Save(const std::filesystem::path& file, std::u16string& error) {
    Impl& impl = *m_impl;
    std::string bytes;
    // An unmodified document is written out byte for byte as it was opened or last saved.
    if (!impl.modified) {
        bytes = impl.packageBytes;
    } else {
        const std::string xml = DocumentXml();
        Archive archive;
        std::optional<std::string> written;
        // With package bytes the archive opens for writing on them, so every other part is carried
        // over untouched and only the main part is replaced; without them a new archive is
        // created. `xml` is declared before the archive so it outlives Finish.
        if (archive.Open(impl.packageBytes, impl.packageBytes.empty() ? ZIP_CREATE : 0) &&
            archive.Put(impl.documentPart, xml)) {
            written = archive.Finish();
        }
        if (!written) {
            error = u"The document could not be written: " + FromUtf8(archive.ErrorText());
            return false;
        }
        bytes = std::move(*written);
    }
    int errorNumber = 0;
    if (!SafeWriteFile(file, bytes, SafeWriteOptions{}, errorNumber)) {
        error = u"The document could not be saved: " + FromUtf8(file.string()) + u" (" +
                FromUtf8(std::strerror(errorNumber)) + u")";
        return false;
    }
    // The saved bytes become the base for the next save, and the document counts as unchanged from
    // here.
    impl.packageBytes = std::move(bytes);
    impl.modified = false;
    return true;
}

} // namespace vellox
