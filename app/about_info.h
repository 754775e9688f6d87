// Bibliant - personal reference manager.
// What the About box tells: the program's name and version, the libraries and programs it uses
// with their licences, and where the settings, the user's files, the shipped files and the open
// library are kept.
#pragma once

#include <string>
#include <vector>

namespace vellox {

// A library linked into the program, a program it starts, shipped data, or a part of the tests.
struct AboutComponent {
    enum class Use { Linked, Program, Data, TestsOnly };
    Use use;
    std::u16string name;
    std::u16string purpose; // what Bibliant uses it for
    std::u16string licence;
    std::u16string address; // the project's web address
};

struct AboutLocation {
    std::u16string label;
    std::u16string path; // as the system writes it
};

struct AboutInfo {
    std::u16string product;     // "Bibliant"
    std::u16string versionLine; // "Version 0.1.0 (release R503)"
    std::u16string licenceNote; // how the libraries' licences are honoured
    std::vector<AboutComponent> components;
    std::vector<AboutLocation> locations;
};

// The About box's content. `libraryPath` is the open library's file, empty when none is open.
AboutInfo MakeAboutInfo(const std::u16string& libraryPath);

} // namespace vellox
