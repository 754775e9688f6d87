// Bibliant - personal reference manager.
// Web of Science / Web of Knowledge: the tagged files these services write for EndNote
// ("TI Title", extension ciw), where a space separates the tag from its value.
#include "import/importers.h"
#include "import/tagged_lines.h"
#include "platform/messages.h"
#include "styles/text/string_tools.h"

namespace vellox {
namespace {

class WebOfScienceFormat : public TaggedFormat {
public:
    char16_t Separator() const override { return u' '; }
    int NotThisFormatMessage() const override { return kMsgNotWebOfKnowledge; }
    std::u16string_view FolderPrefix() const override { return u"Web of Knowledge\u00AE "; }

    bool MapTag(std::u16string_view tag, std::u16string_view value,
                MultiTypeTitle& builder) override {
        const std::u16string upperTag = ToUpper(tag);
        if (upperTag == u"PG") {
            // The number of pages of the item, not where it is.
            builder.SetField(u"Page Count", value, false);
        } else if (upperTag == u"IS") {
            builder.SetField(u"Issue", value, false);
        } else if (upperTag == u"DI") {
            builder.SetField(u"Notes", u"DOI: " + std::u16string(value), true);
        } else if (upperTag == u"BP") {
            m_beginPage = value;
        } else if (upperTag == u"EP") {
            builder.SetField(u"Pages", m_beginPage + u"-" + std::u16string(value), false);
        } else if (upperTag == u"SE") {
            builder.SetType(u"Conference Proceeding");
            builder.SetField(u"Series Title", value, true);
        } else if (upperTag == u"CT") {
            builder.SetType(u"Conference Proceeding");
            builder.SetField(u"Conference", value, true);
        } else if (upperTag == u"CL") {
            builder.SetType(u"Conference Proceeding");
            builder.SetField(u"Conference Location", value, true);
        } else if (upperTag == u"SP") {
            builder.SetField(u"Publisher", value, true);
        } else if (upperTag == u"PT") {
            SetPublicationType(Trim(value), builder);
        } else {
            return MapSharedTag(upperTag, value, builder, true);
        }
        return true;
    }

    // A begin page belongs to its own record: an end page without one gets none.
protected:
    void EndRecord() override { m_beginPage.clear(); }

private:
    static void SetPublicationType(std::u16string_view type, MultiTypeTitle& builder) {
        if (EqualsNoCase(type, u"J")) {
            builder.SetType(u"Journal Article");
        } else if (EqualsNoCase(type, u"S")) {
            builder.SetType(u"Conference Proceeding");
        } else if (EqualsNoCase(type, u"B")) {
            builder.SetType(u"Book");
        }
    }

    std::u16string m_beginPage;
};

} // namespace

std::uint32_t ImportWebOfScience(ImportJob& job) {
    WebOfScienceFormat format;
    return ImportTaggedFile(job, format);
}

} // namespace vellox
