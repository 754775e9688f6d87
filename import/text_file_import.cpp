// Bibliant - personal reference manager.
// The text-file importer: a list of references, one a line, cut into fields by the format
// template of the job (text_template.h). The first line that does not fit the template ends
// the import; titles stored from the lines before it stay.
#include "import/MultiTypeTitle.h"
#include "import/import_file.h"
#include "import/importers.h"
#include "import/text_template.h"
#include "platform/messages.h"
#include "styles/text/string_tools.h"

#include <vector>

namespace vellox {
namespace {

constexpr char16_t kJournalArticle[] = u"Journal Article";
constexpr char16_t kFolderPrefix[] = u"Imported from Text File ";

// Applies the parts of `line` to `builder` field by field; false when the author list does
// not fit the template.
bool ApplyLine(const std::vector<TemplateField>& fields, std::u16string_view line,
               MultiTypeTitle& builder) {
    TemplateLineCutter cutter(line);
    for (const TemplateField& field : fields) {
        const std::u16string value = Trim(cutter.Next(field.separator));
        switch (field.kind) {
        case TemplateFieldKind::Skip:
            break;
        case TemplateFieldKind::Authors: {
            std::vector<std::u16string> names;
            if (!ReadSurnameAbAuthors(value, names)) {
                return false;
            }
            for (const auto& name : names) {
                builder.AddAuthors(name, true);
            }
            break;
        }
        case TemplateFieldKind::Field:
            builder.SetField(field.name, value, false);
            break;
        }
        if (cutter.UsedUp()) {
            break;
        }
    }
    return true;
}

} // namespace

std::uint32_t ImportTextFile(ImportJob& job) {
    const std::vector<TemplateField> fields = ParseTextTemplate(Trim(job.formatTemplate));
    const std::u16string folder = DatedImportFolder(kFolderPrefix);
    return RunFileImport(job, [&](ImportFile& file, ImportCounts& counts) {
        MultiTypeTitle builder;
        builder.SetType(kJournalArticle);
        std::u16string line;
        for (;;) {
            if (file.StopRequested()) {
                return;
            }
            if (!file.ReadLine(line)) {
                break;
            }
            file.ShowProgress(counts);
            bool matches = ApplyLine(fields, line, builder);
            CTitle* title = builder.CurrentTitle();
            if (matches && title != nullptr && !title->IsBlank()) {
                matches = !title->GetField(u"Title").empty() && !title->Authors().empty();
                if (matches) {
                    title->SetFolder(folder);
                    StoreImportedTitle(job, title, counts);
                }
            }
            builder.Reset();
            builder.SetType(kJournalArticle);
            if (!matches) {
                file.NotThisFormat(text::kTextFileMismatch);
                return;
            }
        }
        file.Complete();
    });
}

} // namespace vellox
