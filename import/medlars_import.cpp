// Bibliant - personal reference manager.
// MEDLARS: the MEDLINE display format of PubMed ("TI  - ...") and the hyphen-separated tagged
// files of other reference managers that share its tags.
#include "import/importers.h"
#include "import/tagged_lines.h"
#include "platform/messages.h"
#include "styles/text/string_tools.h"

namespace vellox {
namespace {

// "1467-5463" or "1467-5463 (Print)": MEDLINE's IS line, which names the ISSN of the journal
// where the other tagged formats give the issue.
bool IsIssnValue(std::u16string_view value) {
    if (value.size() < 9 || (value.size() > 9 && value[9] != u' ')) {
        return false;
    }
    for (std::size_t i = 0; i < 9; ++i) {
        const char16_t c = value[i];
        const bool ok = i == 4   ? c == u'-'
                        : i == 8 ? (c >= u'0' && c <= u'9') || c == u'X' || c == u'x'
                                 : c >= u'0' && c <= u'9';
        if (!ok) {
            return false;
        }
    }
    return true;
}

class MedlarsFormat : public TaggedFormat {
public:
    char16_t Separator() const override { return u'-'; }
    int NotThisFormatMessage() const override { return kMsgNotMedlars; }
    std::u16string_view FolderPrefix() const override { return u"Medlars\u00AE "; }

    bool MapTag(std::u16string_view tag, std::u16string_view value,
                MultiTypeTitle& builder) override {
        const std::u16string upperTag = ToUpper(tag);
        if (upperTag == u"PG") {
            builder.SetField(u"Pages", value, false);
            return true;
        }
        if (upperTag == u"IS") {
            const std::u16string trimmed = Trim(value);
            if (IsIssnValue(trimmed)) {
                builder.SetField(u"ISSN", std::u16string_view(trimmed).substr(0, 9), false);
            } else {
                builder.SetField(u"Issue", value, false);
            }
            return true;
        }
        return MapSharedTag(upperTag, value, builder, false);
    }
};

} // namespace

std::uint32_t ImportMedlars(ImportJob& job) {
    MedlarsFormat format;
    return ImportTaggedFile(job, format);
}

} // namespace vellox
