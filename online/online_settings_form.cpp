// Bibliant - personal reference manager.
// The settings of the online services: the fields, their checks, loading and saving.
#include "online/online_settings_form.h"

#include "online/online_settings.h"
#include "online/pdf_import.h"
#include "platform/config_store.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vellox {
namespace {

// Each field's group points at one of these four titles; kFields keeps the fields of one group
// next to each other, so the dialog can open a new box whenever the group changes.
constexpr char16_t kGroupNcbi[] = u"NCBI (PubMed, PMC, OMIM)";
constexpr char16_t kGroupPdf[] = u"PDF import";
constexpr char16_t kGroupConnections[] = u"Connections";
constexpr char16_t kGroupAddresses[] = u"Service addresses";

using Kind = OnlineSettingKind;

// The single table that all indices here count in: Field, IndexOf, Validate's and Save's field
// numbers, and the three vectors Load fills all follow this order, so reordering entries moves
// settings to other indices. A default here is what Load shows when nothing is stored, and
// IsDefault and Save compare against it. kDefaultCrossrefUrl is the same constant
// PdfImportSettings starts from.
constexpr std::array<OnlineSettingField, 12> kFields{{
    {kSettingNcbiEmail, u"Contact e-&mail address:", u"NCBI contact address", kGroupNcbi,
     Kind::Email, u"",
     u"NCBI asks every program that uses its E-utilities for a contact address, which it "
     u"writes to before it blocks a program that sends too many requests. CrossRef receives it "
     u"too."},
    {kSettingNcbiApiKey, u"API &key:", u"NCBI API key", kGroupNcbi, Kind::Secret, u"",
     u"The key of your NCBI account: with it NCBI allows 10 requests a second instead of 3."},
    {kSettingCrossrefEnabled, u"Ask CrossRef about &DOIs that PubMed does not know",
     u"CrossRef switch", kGroupPdf, Kind::Switch, u"1",
     u"When a PDF's DOI is not in PubMed, the PDF import asks CrossRef for the article."},
    {kSettingPdfConverter, u"PDF con&verter:", u"PDF converter", kGroupPdf, Kind::Program,
     u"pdftotext",
     u"The program that turns a PDF into text (poppler's pdftotext): a name on the PATH or a "
     u"full path."},
    {kSettingPdfTimeout, u"Converter &time limit (seconds):", u"converter time limit", kGroupPdf,
     Kind::Seconds, u"120", u"A converter still running after this many seconds is stopped."},
    {kSettingStallTimeout, u"&Stall time limit (seconds):", u"stall time limit", kGroupConnections,
     Kind::Seconds, u"60",
     u"A request that receives nothing from the service for this many seconds fails."},
    {kSettingEutilsUrl, u"&E-utilities (PubMed, PMC, OMIM):", u"E-utilities address",
     kGroupAddresses, Kind::Address, kDefaultEutilsUrl,
     u"The NCBI E-utilities server the literature search asks."},
    {kSettingPubmedArticleUrl, u"PubMed article &pages:", u"PubMed article address",
     kGroupAddresses, Kind::Address, kDefaultPubmedArticleUrl,
     u"The start of the web address of a PubMed article; the article's PMID completes it."},
    {kSettingScholarUrl, u"&Google Scholar:", u"Google Scholar address", kGroupAddresses,
     Kind::Address, kDefaultScholarUrl, u"The Google Scholar server."},
    {kSettingPlosApiUrl, u"PLoS search &API:", u"PLoS search address", kGroupAddresses,
     Kind::Address, kDefaultPlosApiUrl, u"The search server of the Public Library of Science."},
    {kSettingPlosArticleUrl, u"P&LoS article pages:", u"PLoS article address", kGroupAddresses,
     Kind::Address, kDefaultPlosArticleUrl,
     u"The start of the web address of a PLoS article; the article's DOI completes it."},
    {kSettingCrossrefUrl, u"&CrossRef:", u"CrossRef address", kGroupAddresses, Kind::Address,
     kDefaultCrossrefUrl, u"The CrossRef server the PDF import asks about DOIs."},
}};

// Only the range below space and DEL count; characters above 0x7F are not treated as controls
// here.
bool IsControl(char16_t c) {
    return c < u' ' || c == 0x7F;
}

// The converter check uses this alone, because a full path to a program may contain spaces.
bool HasControl(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), IsControl);
}

// Used for the e-mail address, the key and the service addresses, where a blank inside a value
// makes it unusable.
bool HasBlankOrControl(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char16_t c) { return IsControl(c) || IsSpaceChar(c); });
}

bool IsEmailAddress(std::u16string_view text) {
    const size_t at = text.find(u'@');
    if (at == std::u16string_view::npos || at == 0 || text.find(u'@', at + 1) != text.npos) {
        return false;
    }
    if (text.find_first_of(u",;<>()[]\\\"") != std::u16string_view::npos) {
        return false;
    }
    const std::u16string_view domain = text.substr(at + 1);
    const size_t dot = domain.find(u'.');
    return dot != std::u16string_view::npos && dot > 0 && domain.back() != u'.';
}

// A text shorter than start never matches, whatever its characters.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view start) {
    return text.size() >= start.size() && EqualsNoCase(text.substr(0, start.size()), start);
}

bool IsWebAddress(std::u16string_view text) {
    if (!StartsWithNoCase(text, u"http://") && !StartsWithNoCase(text, u"https://")) {
        return false;
    }
    return !UrlHost(ToUtf8(text)).empty();
}

// The file must be a regular file that this process may execute, so a folder with execute
// permission fails. stat follows links, so a link to an executable program counts.
bool IsExecutableFile(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Whether the converter can be started as the PDF import starts it: a name is looked up on
// PATH, anything with a "/" is taken as a path.
bool ProgramExists(std::u16string_view program) {
    const std::string name = ToUtf8(program);
    if (name.find('/') != std::string::npos) {
        return IsExecutableFile(name);
    }
    // With no PATH in the environment, a fixed list of three folders is searched instead.
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    // Each pass takes the text up to the next colon. "a::b" yields "a", then "" (searched as "."),
    // then "b". The last entry is tried when no colon is left, and the loop then ends.
    while (true) {
        const size_t colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        if (folder.empty()) {
            folder = "."; // an empty entry of PATH is the current folder
        }
        if (IsExecutableFile(std::filesystem::path(folder) / name)) {
            return true;
        }
        if (colon == std::string_view::npos) {
            return false;
        }
        folders.remove_prefix(colon + 1);
    }
}

// The key under which Save writes: the configuration key and kOnlineSettingsKey joined by a
// backslash. Load reads with kOnlineSettingsKey alone.
std::u16string SettingsKey() {
    return std::u16string(kConfigurationKey) + u"\\" + kOnlineSettingsKey;
}

} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const OnlineSettingField> OnlineSettingFields() {
    return kFields;
}

// A linear search over the same table, so names that differ only in case find the same field.
const OnlineSettingField* FindOnlineSetting(std::u16string_view name) {
    for (const OnlineSettingField& field : kFields) {
        if (EqualsNoCase(field.name, name)) {
            return &field;
        }
    }
    return nullptr;
}

// Each case sets a verdict and the message that goes with it. Only a false verdict formats that
// message with the field's noun, so `error` is left untouched when the value passes.
bool CheckOnlineSetting(const OnlineSettingField& field, std::u16string_view value,
                        std::u16string& error) {
    const std::u16string text = Trim(value);
    if (text.empty()) {
        return true;
    }
    bool good = true;
    std::u16string_view message;
    switch (field.kind) {
    case Kind::Email:
        good = !HasBlankOrControl(text) && IsEmailAddress(text);
        message = text::kSettingNotEmail;
        break;
    case Kind::Secret:
        good = !HasBlankOrControl(text);
        message = text::kSettingHasBlanks;
        break;
    case Kind::Switch:
        good = text == u"0" || text == u"1";
        message = text::kSettingNotSwitch;
        break;
    case Kind::Program:
        good = !HasControl(text);
        message = text::kSettingHasControls;
        break;
    case Kind::Seconds: {
        // Six digits hold every acceptable number; more would only be refused later.
        long long seconds = 0;
        good = text.size() <= 6;
        for (size_t i = 0; good && i < text.size(); ++i) {
            good = text[i] >= u'0' && text[i] <= u'9';
            seconds = seconds * 10 + (text[i] - u'0');
        }
        // Worked values: "120" passes, and "007" passes as 7. "0" fails the lower bound. "90000"
        // fits in six digits but exceeds kMaxSettingSeconds (86400). "1234567" fails the length
        // test before any digit is read. "+5" fails as a non-digit.
        good = good && seconds >= 1 && seconds <= kMaxSettingSeconds;
        message = text::kSettingNotSeconds;
        break;
    }
    // An address error also names the default, so the message shows a value that would pass. This
    // case returns directly instead of going through the shared message at the end.
    case Kind::Address:
        if (HasBlankOrControl(text) || !IsWebAddress(text)) {
            error = FormatMessage(text::kSettingNotAddress, {field.noun, field.defaultValue});
            return false;
        }
        return true;
    }
    if (!good) {
        error = FormatMessage(message, {field.noun});
    }
    return good;
}

std::u16string OnlineSettingWarning(const OnlineSettingField& field, std::u16string_view value) {
    const std::u16string text = Trim(value);
    // Only Program fields get advice, and a blank one is skipped because it stands for the
    // default. Looking on disk is kept out of CheckOnlineSetting, so a missing converter never
    // stops Validate or Save.
    if (field.kind == Kind::Program && !text.empty() && !ProgramExists(text)) {
        return FormatMessage(text::kSettingProgramMissing, {field.noun, text});
    }
    return {};
}

// All three vectors are cleared first, so a second Load starts afresh. m_stored records whether
// anything non-blank was on disk, which Save needs to decide whether a default must be written
// back as blank. m_loaded is the snapshot that Modified compares against.
void OnlineSettingsForm::Load() {
    m_values.clear();
    m_stored.clear();
    for (const OnlineSettingField& field : kFields) {
        std::u16string stored;
        ReadConfigValue(kOnlineSettingsKey, field.name, stored);
        stored = Trim(stored);
        m_stored.push_back(!stored.empty());
        if (field.kind == Kind::Switch) {
            // What the program does with the value: only "0" turns the service off.
            m_values.emplace_back(stored == u"0" ? u"0" : u"1");
        } else {
            // For example, a blank stored converter shows as "pdftotext".
            m_values.push_back(stored.empty() ? std::u16string(field.defaultValue) : stored);
        }
    }
    m_loaded = m_values;
}

const OnlineSettingField& OnlineSettingsForm::Field(size_t index) const {
    // at() throws std::out_of_range for an index past the table instead of reading beyond it.
    return kFields.at(index);
}

size_t OnlineSettingsForm::IndexOf(std::u16string_view name) const {
    for (size_t i = 0; i < kFields.size(); ++i) {
        if (EqualsNoCase(kFields[i].name, name)) {
            return i;
        }
    }
    // "Not found" is reported as Count(), the size of m_values, which equals the table's size only
    // after Load.
    return Count();
}

void OnlineSettingsForm::SetValue(size_t index, std::u16string value) {
    m_values.at(index) = std::move(value);
}

bool OnlineSettingsForm::IsDefault(size_t index) const {
    // The value is compared after trimming, so " 120 " counts as the default. A blank value counts
    // as default only where the default itself is empty, as for the contact address and the key.
    return Trim(m_values.at(index)) == kFields.at(index).defaultValue;
}

void OnlineSettingsForm::RestoreDefault(size_t index) {
    m_values.at(index) = kFields.at(index).defaultValue;
}

bool OnlineSettingsForm::Validate(std::u16string& error, size_t& field) const {
    // The loop runs over m_values, so before Load nothing is checked and the result is true.
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (!CheckOnlineSetting(kFields[i], m_values[i], error)) {
            field = i;
            return false;
        }
    }
    return true;
}

bool OnlineSettingsForm::FirstWarning(std::u16string& warning, size_t& field) const {
    for (size_t i = 0; i < m_values.size(); ++i) {
        // `warning` is overwritten on each pass, so it is empty whenever the result is false.
        warning = OnlineSettingWarning(kFields[i], m_values[i]);
        if (!warning.empty()) {
            field = i;
            return true;
        }
    }
    return false;
}

// Example: "pdftotext" was stored explicitly and is left unchanged. It is default and was stored,
// so it is written back blank. A default that was never stored is not written at all. Any other
// value is written trimmed. When the list ends up empty, the store is not touched.
bool OnlineSettingsForm::Save(std::u16string& error, size_t& field) {
    if (!Validate(error, field)) {
        return false;
    }
    // Every non-default value goes into the list, changed or not, so each Save rewrites all of
    // them.
    std::vector<std::pair<std::u16string, std::u16string>> changes;
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (IsDefault(i)) {
            if (m_stored[i]) {
                changes.emplace_back(kFields[i].name, u"");
            }
        } else {
            changes.emplace_back(kFields[i].name, Trim(m_values[i]));
        }
    }
    if (!changes.empty()) {
        ConfigStore store;
        if (!store.WriteStrings(SettingsKey(), changes)) {
            // The fixed message comes first, then the store's own reason. field = Count() tells
            // the caller that no single field is at fault.
            error = std::u16string(text::kSettingsNotSaved) + u"\n" + store.LastError();
            field = Count();
            return false;
        }
    }
    // The form takes the trimmed values and the new stored flags only after a successful write. A
    // refusal or a failed write leaves the form exactly as the user typed it.
    for (size_t i = 0; i < m_values.size(); ++i) {
        m_values[i] = Trim(m_values[i]);
        m_stored[i] = !IsDefault(i);
    }
    // From here on Modified() is false until a value is edited again.
    m_loaded = m_values;
    return true;
}

} // namespace vellox
