// Bibliant - personal reference manager.
// The About box's content. The list follows what the build links (CMakeLists.txt of each
// folder) and what the program starts; a library added to a link line belongs here too.
#include "app/about_info.h"

#include "app/version.h"
#include "platform/config_store.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/text_convert.h"

namespace vellox {
namespace {

using Use = AboutComponent::Use;

// One row of the fixed component table. It holds plain pointers to string literals so the whole
// table can be constexpr; MakeAboutInfo copies each field into the std::u16string members of
// AboutComponent.
struct Component {
    Use use;
    const char16_t* name;
    const char16_t* purpose;
    const char16_t* licence;
    const char16_t* address;
};

// MakeAboutInfo appends these rows in table order, so this order is the order the About box
// receives: linked libraries, then started programs, then shipped data, then test-only tools. A
// new row needs all five fields filled.
constexpr Component kComponents[] = {
    {Use::Linked, u"Qt 6 (Core, GUI, Widgets, PDF, SVG)",
     u"the window, the dialogs and the PDF viewer; Qt PDF contains PDFium (BSD 3-Clause)",
     u"GNU LGPL version 3", u"https://www.qt.io/"},
    {Use::Linked, u"ICU", u"Unicode text: letter classes, case mapping, code pages",
     u"Unicode License (ICU)", u"https://icu.unicode.org/"},
    {Use::Linked, u"libcurl", u"the connections to the online services",
     u"curl licence (MIT style)", u"https://curl.se/"},
    {Use::Linked, u"OpenSSL (through libcurl)", u"secure connections (https)",
     u"Apache License 2.0", u"https://www.openssl.org/"},
    {Use::Linked, u"libzip", u"reading and writing .docx documents", u"BSD 3-Clause",
     u"https://libzip.org/"},
    {Use::Linked, u"zlib (through libzip)", u"the compression inside .docx documents",
     u"zlib licence", u"https://zlib.net/"},
    {Use::Linked, u"pugixml", u"the XML inside .docx documents", u"MIT", u"https://pugixml.org/"},
    {Use::Linked, u"JSON for Modern C++ (nlohmann/json)",
     u"CrossRef's answers and the citations of other reference managers (CSL JSON)", u"MIT",
     u"https://github.com/nlohmann/json"},
    {Use::Program, u"pdftotext (Poppler)",
     u"the text of PDF files; started as a separate program, not linked",
     u"GNU GPL version 2 or later", u"https://poppler.freedesktop.org/"},
    {Use::Program, u"xdg-open (xdg-utils)",
     u"opens files and web pages with the desktop's programs; a separate program", u"MIT",
     u"https://www.freedesktop.org/wiki/Software/xdg-utils/"},
    {Use::Program, u"LibreOffice Writer",
     u"the word processor that the Bibliant toolbar (add-in) works in; a separate program",
     u"Mozilla Public License 2.0", u"https://www.libreoffice.org/"},
    {Use::Data, u"Snowball English stop words", u"the common words that hot terms leave out",
     u"BSD 3-Clause", u"https://snowballstem.org/"},
    {Use::Data, u"NLM journal list and JabRef abbreviation lists",
     u"journal names, abbreviations and ISSNs",
     u"public domain (NLM, which may not be its current version); CC0 1.0 (JabRef)",
     u"https://www.nlm.nih.gov/"},
    {Use::TestsOnly, u"GoogleTest", u"the test programs; not part of the program", u"BSD 3-Clause",
     u"https://github.com/google/googletest"},
    {Use::TestsOnly, u"Google Benchmark", u"the benchmark programs; not part of the program",
     u"Apache License 2.0", u"https://github.com/google/benchmark"},
};

// Copied unchanged into AboutInfo::licenceNote. The Debian path describes where the installed
// packages keep their licence texts, not a file the program reads.
constexpr char16_t kLicenceNote[] =
    u"The libraries are linked dynamically: each may be replaced with another build of the same "
    u"version. Their licence texts are installed with them (on Debian in "
    u"/usr/share/doc/<package>/copyright).";

// Passes the path's native narrow form through FromUtf8 to get the UTF-16 text the About box
// shows.
std::u16string PathText(const std::filesystem::path& path) {
    return FromUtf8(path.string());
}

} // namespace

// Builds a fresh AboutInfo on each call, so the folders and the settings file path are read at
// call time rather than cached.
AboutInfo MakeAboutInfo(const std::u16string& libraryPath) {
    AboutInfo info;
    info.product = text::kProductName;
    // The release tag is kept with its leading space for the window title.
    info.versionLine =
        FormatMessage(text::kAboutVersion, {FromUtf8(VersionText()), std::u16string(kReleaseTag)});
    info.licenceNote = kLicenceNote;
    // Each table row is copied field by field into an owned AboutComponent, keeping the table's
    // order.
    for (const Component& component : kComponents) {
        info.components.push_back({component.use, component.name, component.purpose,
                                   component.licence, component.address});
    }
    // Four locations in a fixed order. A temporary ConfigStore is made only to ask for its file
    // path. An empty libraryPath is replaced by the kAboutNoLibrary text, so that row never shows
    // a blank path.
    info.locations = {
        {text::kAboutSettingsFile, PathText(ConfigStore().FilePath())},
        {text::kAboutUserFolder, PathText(UserDataFolder())},
        {text::kAboutProgramFolder, PathText(ProgramFolder())},
        {text::kAboutLibrary, libraryPath.empty() ? text::kAboutNoLibrary : libraryPath},
    };
    return info;
}

} // namespace vellox
