// Bibliant - personal reference manager.
// The command numbers of the main window's menus (main menu, tree context menu, "Create New"
// menu) and its accelerator table. The numbers are those the menus and the stored preference
// of the last kind added have always used, so they are kept as they are.
#pragma once

namespace vellox::cmd {

// Start menu.
inline constexpr int kSelectLibrary = 32786;
inline constexpr int kCloseLibrary = 32855;
inline constexpr int kCreateLibrary = 32788;
inline constexpr int kLibraryStatistics = 32894;
// The recently used libraries: kRecentFirst + i for entry i (0 to 9).
inline constexpr int kRecentFirst = 32815;
inline constexpr int kRecentLast = 32824;
inline constexpr int kStartupWizard = 32897;
inline constexpr int kInstallAddin = 32903;
inline constexpr int kUninstallAddin = 32904;
inline constexpr int kHide = 32883;
inline constexpr int kExit = 32808;

// Edit menu.
inline constexpr int kPaste = 57637;
inline constexpr int kSelectAll = 32799;
inline constexpr int kDeselectAll = 32801;

// Titles menu: the new-title commands and the kind numbers they pass to AddNewTitle.
inline constexpr int kNewJournalArticle = 32832;
inline constexpr int kNewBook = 32833;
inline constexpr int kNewThesis = 32834;
inline constexpr int kNewGenericTitle = 32835;
inline constexpr int kNewConferenceProceeding = 32837;
inline constexpr int kNewTrainingPortfolio = 32841;
inline constexpr int kNewResearchData = 32887; // no menu item
// Kind numbers, also the commands of the "Create New" menu.
inline constexpr int kKindJournalArticle = 32828;
inline constexpr int kKindBook = 32829;
inline constexpr int kKindThesis = 32830;
inline constexpr int kKindGenericTitle = 32831;
inline constexpr int kKindConferenceProceeding = 32839;
inline constexpr int kKindTrainingPortfolio = 32843;
inline constexpr int kKindResearchData = 32885;
inline constexpr int kReview = 32790;
inline constexpr int kDeleteTitles = 32783;
// Move To Folder shares its number with the ninth recent library.
inline constexpr int kMoveTitles = 32823;

// Import menu.
inline constexpr int kImportEndNote = 32860;
inline constexpr int kImportMedlars = 32859;
inline constexpr int kImportWeb = 32893;
inline constexpr int kImportTextFile = 32895;
inline constexpr int kImportPdfFile = 32889;
inline constexpr int kImportPdfFolder = 32891;
inline constexpr int kImportPdfComputer = 32901;

// Find menu.
inline constexpr int kFindArticles = 32858;
inline constexpr int kFindBooks = 32857;
inline constexpr int kSearchBibliant = 32888;
inline constexpr int kFindArticlesQuiet = 32905; // no menu item

// Folders menu.
inline constexpr int kCreateFolder = 32802;
inline constexpr int kRenameFolder = 32803;
inline constexpr int kDeleteFolder = 32804;

// Tools and Styles menus.
inline constexpr int kOnlineResources = 32869;
inline constexpr int kStyleFirst = 40500; // style i of the Styles menu is kStyleFirst + i
inline constexpr int kStyleLast = 40999;
inline constexpr int kChooseStyleDialog = 32868; // no menu item
inline constexpr int kRssFeeds = 32865;
inline constexpr int kRecentFeeds = 32867;
// The settings of the online services (a number after the program's own).
inline constexpr int kOnlineSettings = 32906;

// Context menu of the tree.
inline constexpr int kFindCitations = 32791;

// Help.
inline constexpr int kAbout = 16;
inline constexpr int kHelpContents = 32861;
inline constexpr int kHelpIndex = 57667;
inline constexpr int kHelpFinder = 57670;
inline constexpr int kHelp = 57671;

// The Delete key: Delete Folder with a folder selected, Delete otherwise.
inline constexpr int kDeleteKey = 32882;

} // namespace vellox::cmd
