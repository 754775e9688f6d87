// Bibliant - personal reference manager.
// The numbered message texts.
#include "platform/messages.h"

#include <map>
#include <string>

namespace vellox {
namespace {

// Message looks a number up in a map that is built once, on first use, from the listed pairs. The
// map sorts them, so their order in the list does not matter. FormatMessage fills printf-style
// placeholders of such texts with text arguments taken in order, and FromNumber gives the decimal
// text that a numeric placeholder needs.
const std::map<int, std::u16string>& Table() {
    // A function-local static: C++ builds it once, on the first call, even when several threads
    // call at the same time, and it lives until the program ends.
    static const std::map<int, std::u16string> table = {
        {102, u"Could not initialize OLE libraries."},
        {108, u"The file %s already exists. I will not overwrite it."},
        {124, u"Cannot save a blank title."},
        {127, u"File \"%s\" could not be found."},
        {128, u"File \"%s\" could not be read. This file may be corrupt."},
        {134, u"There was a memory allocation or access fault."},
        {135, u"There was a communication problem with the Windows registry."},
        {136, u"Could not save the user preferences."},
        {152, u"There was an error creating a Windows font."},
        {156, u"There was an error while loading the journal list file."},
        {147, u"There is insufficient memory available to the list to display all the journal "
              u"names."},
        {157, u"There was an error creating a Windows thread."},
        {173, u"Please wait while background processes complete."},
        {137, u"Library could not be opened."},
        {143,
         u"The .library file %s seems to have been tampered with or is not a Bibliant library."},
        {149, u"New library created."},
        {162, u"Please select the location where you want the folder to be created."},
        {165, u"Please enter a valid name for the folder. Note that you can not use the characters "
              u"/:*<\"|>\\? or any non-printable character in a folder name."},
        {166, u"The folder could not be created."},
        {169, u"Bibliant libraries need to have the .library extension."},
        {171, u"The new library could not be created."},
        {172, u"Open"},
        {174, u"Save As"},
        {178, u"This folder already exists."},
        {191, u"No folder is selected."},
        {192, u"The selected item is not a folder."},
        {193, u"Folder could not be renamed."},
        {194, u"Please type a new name for folder %s"},
        {214, u"The search term could not be added."},
        {195, u"This folder seems to have been already deleted."},
        {196, u"A folder with the new name you have specified already exists."},
        {197,
         u"This folder is not empty.\r\n\r\nYou need to delete the items in the folder first."},
        {198, u"Press OK to delete folder %s"},
        {199, u"Folder could not be deleted."},
        {209, u"Please enter at least a surname and an initial (e.g. Vedizide F, or F Vedizide, "
              u"or Vedizide, F. or F. Vedizide, etc..)"},
        {125, u"Pdf file %s not found on the file system."},
        {126, u"There was a repository file naming error."},
        {129, u"Would you like to save this %s?"},
        {161, u"This title does not exist, or has already been deleted by other users."},
        {163, u"No titles selected."},
        {175, u"No Research Library is loaded. Choose the Start menu item Select Library to load "
              u"a library or Create New Library to create a new one."},
        {185, u"This item seems to have been already deleted."},
        {187, u"Could not update this item."},
        {167, u"Choose a folder to move the selected %stitle%s into."},
        {188, u"Please click OK to remove the selected %stitle%s from your Bibliant library."},
        // Importing.
        {145, u"Please click OK to start importing references."},
        {146, u"The number of titles successfully imported were"},
        {150,
         u"You can import refences from EndNote by using the Export function from EndNote. When "
         u"exporting choose the format XML (*.xml) , and export to any file of your choice. You "
         u"can then use this file in this dialog to import your references to Bibliant."},
        {158, u"Unable to open file"},
        {159, u"There was an error while processing file"},
        {160, u"Press OK to cancel importing references."},
        {168,
         u"You can import references from Procite by using the Tools/Export Marked Records "
         u"function from Procite. Use the default settings when exporting and choose a text file "
         u"of your choice to export the data into. You can then use this file to import your "
         u"referecences to Bibliant."},
        {170, u"Please choose the application (e.g. EndNote) from which you would like to import "
              u"references."},
        {179,
         u"You can import refences from Reference Manager by using the File/Export function. When "
         u"exporting choose the format XML, and export to any file of your choice. You can then "
         u"use that file in this dialog to import your references to Bibliant."},
        {202, u"This file does not appear to be in the MEDLARS\u00AE format."},
        {203,
         u"The MEDLARS\u00AE (National Library of Medicine, USA) format can be used to easily "
         u"transfer reference data between a variety of platforms. If the source of your choice "
         u"(e.g. a journal you are looking at) supports the exporting of reference data in the "
         u"MEDLARS\u00AE format, you can save this data into a text file and use that to import "
         u"the references to Bibliant. Note that the MEDLARS\u00AE format is sometimes referred "
         u"to as the MEDLINE format."},
        {215, u"This file does not appear to have been produced by EndNote"},
        {218, u"This file does not appear to have been produced by Reference Manager"},
        {1148,
         u"This option allows you to import a list of references from a text file the format of "
         u"which you can select or manually define as below."},
        {5034, u"This file does not appear to be in the Web of Knowledge\u00AE format."},
        {5035,
         u"The Web of Knowledge\u00AE format can be used to import titles from the Web of "
         u"Knowledge (WOK) and the Web of Science (WOS) and usually comes with the extension "
         u"ciw. In order to import titles from the WOS or WOK, select the items you would like "
         u"to add to your Bibliant library and click the 'Save to: ENDNOTE(r)' button from "
         u"within WOS/WOK. Then, import the file WOK/WOS creates using this tool."},
        // The main window's commands.
        {153, u"The are no titles."},
        // The link between the word-processor add-in and the running program.
        {223, u"There was an error creating a Windows file mapping object."},
    };
    return table;
}

} // namespace

// An unknown number yields a reference to a static empty string rather than an error. Every
// reference returned stays valid for the whole run.
const std::u16string& Message(int number) {
    static const std::u16string empty;
    const auto& table = Table();
    auto it = table.find(number);
    return it == table.end() ? empty : it->second;
}

// The digits and minus sign of std::to_string are ASCII, so widening each char gives the same
// text; for example -42 becomes u"-42".
std::u16string FromNumber(long long number) {
    std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// Walks the pattern once, copying ordinary characters and replacing each placeholder with the next
// argument. Example: u"%d log %s" with {u"3", u"entries"} gives u"3 log entries". Arguments left
// over are ignored.
std::u16string FormatMessage(std::u16string_view pattern,
                             std::initializer_list<std::u16string_view> args) {
    std::u16string out;
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        char16_t c = pattern[i];
        // A '%' that is the last character fails this test and is copied as it stands.
        if (c == u'%' && i + 1 < pattern.size()) {
            char16_t conversion = pattern[i + 1];
            // "%%" becomes one '%' and takes no argument, so 50%% with no arguments gives 50%.
            if (conversion == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            // "%ld" and "%lu": the length modifier changes nothing for a text argument.
            if (conversion == u'l' && i + 2 < pattern.size() &&
                (pattern[i + 2] == u'd' || pattern[i + 2] == u'u') && next != args.end()) {
                out += *next++;
                i += 2;
                continue;
            }
            // Any other character after '%', or no argument left, leaves the '%' to be copied; the
            // character after it is copied on the next turn.
            if ((conversion == u's' || conversion == u'd') && next != args.end()) {
                out += *next++;
                ++i;
                continue;
            }
        }
        // Ordinary characters, and any '%' that was not consumed above, end up here.
        out += c;
    }
    return out;
}

} // namespace vellox
