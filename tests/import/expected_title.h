// Bibliant - personal reference manager.
// Checking an imported title field by field against a row of expected values, and counting
// the records of a tagged sample file.
#pragma once

#include "store/CTitle.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace vellox::test {

// Authors are the stored names joined by "; ". A null entry is not checked.
struct ExpectedTitle {
    std::size_t index;
    const char* kind;
    const char* title;
    const char* authors;
    const char* year;
    const char* journal;
    const char* volume;
    const char* issue;
    const char* pages;
};

inline std::string JoinedAuthors(const CTitle& title) {
    std::string joined;
    for (const auto& name : title.Authors()) {
        joined += (joined.empty() ? "" : "; ") + Utf8(name);
    }
    return joined;
}

inline void ExpectTitle(const CTitle& title, const ExpectedTitle& expected) {
    SCOPED_TRACE("title " + std::to_string(expected.index));
    auto check = [&](const char* want, std::u16string_view field) {
        if (want != nullptr) {
            EXPECT_EQ(Utf8(title.GetField(field)), want) << Utf8(field);
        }
    };
    EXPECT_EQ(Utf8(title.GetTypeName()), expected.kind);
    check(expected.title, u"Title");
    if (expected.authors != nullptr) {
        EXPECT_EQ(JoinedAuthors(title), expected.authors);
    }
    check(expected.year, u"Year");
    check(expected.journal, u"Journal");
    check(expected.volume, u"Volume");
    check(expected.issue, u"Issue");
    check(expected.pages, u"Pages");
}

// Blocks of non-empty lines, the records of a tagged file (any line break).
inline std::size_t CountLineBlocks(const std::filesystem::path& path) {
    std::string text = ReadFile(path);
    std::size_t blocks = 0;
    bool inBlock = false;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            inBlock = false;
        } else if (!inBlock) {
            inBlock = true;
            ++blocks;
        }
    }
    return blocks;
}

} // namespace vellox::test
