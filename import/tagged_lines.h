// Bibliant - personal reference manager.
// The reading loop of the tagged line formats (MEDLARS/MEDLINE and Web of Science): each line
// is "<tag><separator><value>", an indented line continues the field of the line before it,
// and an empty line ends a record. The formats differ only in their separator, their table
// of tags, the message for a file that is not theirs and the folder their titles go to.
#pragma once

#include "import/MultiTypeTitle.h"
#include "import/import_job.h"
#include "styles/text/string_tools.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vellox {

class TaggedFormat {
public:
    virtual ~TaggedFormat() = default;

    // Separator between tag and value: the first occurrence in a line counts.
    virtual char16_t Separator() const = 0;
    // Message number told when the file does not look like this format.
    virtual int NotThisFormatMessage() const = 0;
    // Folder name of the run's titles, before the time stamp ("Medlars® ").
    virtual std::u16string_view FolderPrefix() const = 0;

    // Sets what the line gives on the builder; false when the tag is not one of the format's
    // (compared without regard to case). `value` is the trimmed value of a tagged line, or the
    // continuation lines of the field, each trimmed with one space in front (" line two line
    // three"), so that appended text stays separated.
    virtual bool MapTag(std::u16string_view tag, std::u16string_view value,
                        MultiTypeTitle& builder) = 0;

    // Whether each continuation line of the field is a value of its own ("AU": a name a line)
    // rather than more text of the field. The lines of other fields are handed to MapTag
    // together, one space before each, when the field ends.
    virtual bool ContinuesOneByOne(std::u16string_view tag) const {
        return EqualsNoCase(tag, u"AU");
    }

    // Called by the reader after each record (stored or dropped), before the builder takes
    // the next one.
    void RecordEnded() {
        m_source.clear();
        EndRecord();
    }

protected:
    // What a format keeps from one record to the next is cleared here.
    virtual void EndRecord() {}

    // The rows both formats share: TI, SO, AD/AV, UR/NT/T2/T3/4099/4100, VI/VL, IP, DP/PY,
    // AU, AB and PB (the tags "PG" and "IS" mean different things in the two formats and are
    // left to each). `upperTag` is the tag in upper case; authors are read with
    // `reverseAuthors` (the initials-first order flag of StandardiseAuthorList). False for any
    // other tag.
    bool MapSharedTag(std::u16string_view upperTag, std::u16string_view value,
                      MultiTypeTitle& builder, bool reverseAuthors);

private:
    // The source ("SO") of the record so far, continuation lines included.
    std::u16string m_source;
};

// Reads the job's file in the common frame, one record per block of lines, and stores every
// record that is not blank (blank records are dropped without being counted). The file is
// given up at its 11th line when fewer than a tenth of the lines read carried a known tag.
// Returns the number of titles stored.
std::uint32_t ImportTaggedFile(ImportJob& job, TaggedFormat& format);

} // namespace vellox
