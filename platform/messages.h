// Bibliant - personal reference manager.
// The message table: every text the program shows, in one place. Numbered texts are looked
// up by their number; the others are named constants. Texts are kept exactly as the program
// has always shown them, spelling included, because users and scripts recognise them.
#pragma once

#include <string>

namespace vellox {

// The numbered text, or an empty text for a number not in the table.
const std::u16string& Message(int number);

// Numbered texts in use.
enum MessageNumber : int {
    // Each value here is the key of an entry in the table in messages.cpp, so
    // Message(kMsgOleInitFailed) returns that text. Values are grouped by topic, not ordered by
    // number; a value added here without a table entry would yield an empty text.
    kMsgOleInitFailed = 102,
    // Its text has one %s, the file's name, to be filled with FormatMessage.
    kMsgFileExists = 108,
    kMsgBlankTitle = 124,
    // The file name goes between the quotes in the text through its %s; kMsgFileCorrupt takes it
    // the same way.
    kMsgFileNotFound = 127,
    kMsgFileCorrupt = 128,
    kMsgMemoryFault = 134,
    kMsgRegistryProblem = 135,
    kMsgCouldNotSavePreferences = 136,
    kMsgFontError = 152,
    kMsgJournalListError = 156,
    kMsgJournalChooserFull = 147,
    kMsgThreadError = 157,
    kMsgWaitForBackground = 173,
    // The library and its folders.
    kMsgLibraryNotOpened = 137,
    // Its %s is the library file's name, placed after ".library file".
    kMsgLibraryTampered = 143,
    kMsgLibraryCreated = 149,
    kMsgSelectFolderLocation = 162,
    kMsgInvalidFolderName = 165,
    kMsgFolderNotCreated = 166,
    kMsgLibraryExtension = 169,
    kMsgLibraryNotCreated = 171,
    // kMsgOpen and kMsgSaveAs are captions of one or two words rather than sentences.
    kMsgOpen = 172,
    kMsgSaveAs = 174,
    kMsgFolderExists = 178,
    kMsgNoFolderSelected = 191,
    kMsgNotAFolder = 192,
    kMsgFolderNotRenamed = 193,
    // Its %s is the folder's current name; kMsgDeleteFolderPrompt takes the name the same way.
    kMsgRenameFolderPrompt = 194,
    kMsgFolderAlreadyDeleted = 195,
    kMsgFolderNameTaken = 196,
    // The text holds "\r\n\r\n", a carriage-return and line-feed pair twice, which shows as a
    // blank line between its two sentences.
    kMsgFolderNotEmpty = 197,
    kMsgDeleteFolderPrompt = 198,
    kMsgFolderNotDeleted = 199,
    kMsgEnterSurnameAndInitial = 209,
    // Storing, editing and deleting titles.
    kMsgPdfNotFound = 125,
    kMsgRepositoryNaming = 126,
    // Its %s names the kind of thing to be saved, placed after "save this".
    kMsgSaveThisTitle = 129,
    kMsgTitleDoesNotExist = 161,
    kMsgNoTitlesSelected = 163,
    kMsgNoLibraryLoaded = 175,
    kMsgItemAlreadyDeleted = 185,
    kMsgItemNotUpdated = 187,
    // Bulk delete and move.
    kMsgChooseMoveFolder = 167,
    kMsgRemoveSelectedTitles = 188,
    // Importing.
    kMsgStartImport = 145,
    kMsgTitlesImported = 146,
    kMsgHelpEndNote = 150,
    kMsgUnableToOpenFile = 158,
    kMsgErrorProcessingFile = 159,
    kMsgCancelImport = 160,
    kMsgHelpProCite = 168,
    kMsgChooseImportSource = 170,
    kMsgHelpReferenceManager = 179,
    // These two texts and kMsgHelpMedlars, kMsgNotWebOfKnowledge and kMsgHelpWebOfKnowledge
    // contain U+00AE, one reason the table holds UTF-16 strings.
    kMsgNotMedlars = 202,
    kMsgHelpMedlars = 203,
    kMsgNotEndNote = 215,
    kMsgNotReferenceManager = 218,
    // Numbers outside the range of the others are fine, since Message accepts any int key.
    kMsgHelpTextFile = 1148,
    kMsgNotWebOfKnowledge = 5034,
    kMsgHelpWebOfKnowledge = 5035,
    // The main window's commands.
    kMsgNoTitles = 153,
    // Local search.
    kMsgSearchTermNotAdded = 214,
    // The link between the word-processor add-in and the running program.
    kMsgFileMappingError = 223,
};

// Texts without a number.
namespace text {
// These texts are not looked up through Message. Each is a null-terminated char16_t array, so it
// converts to std::u16string_view and can be passed to FormatMessage as a pattern or as an
// argument.
inline constexpr char16_t kProductName[] = u"Bibliant";
inline constexpr char16_t kCouldNotSaveColors[] = u"Could not save colors file.";
inline constexpr char16_t kLogEntry[] = u"entry";
inline constexpr char16_t kLogEntries[] = u"entries";
// Takes a count, then kLogEntry or kLogEntries; for example {u"1", kLogEntry} gives u"1 log
// entry".
inline constexpr char16_t kLogLinkCaption[] = u"%d log %s";
// Its %s takes the same singular or plural word as kLogLinkCaption.
inline constexpr char16_t kLogLinkTip[] = u"Click here to see the log %s";
inline constexpr char16_t kCloseLog[] = u"Close Log";
inline constexpr char16_t kCloseLogTip[] = u"Click here to close the log";
inline constexpr char16_t kClearLog[] = u"Clear Log";
inline constexpr char16_t kWelcome[] = u"Welcome";
inline constexpr char16_t kLoadingBibliant[] = u"Loading Bibliant";
// The Word add-in: installing and removing it, and its toolbar.
inline constexpr char16_t kAddinInstalled[] =
    u"Bibliant Add-in for Microsoft Word has been installed successfully.\r\n\r\nPlease exit "
    u"Bibliant and restart Microsoft Word to continue.";
// The installed and uninstalled texts come in pairs of success and failure, each with a blank line
// made of two CRLFs.
inline constexpr char16_t kAddinNotInstalled[] =
    u"Bibliant Add-in for Microsoft Word could not be installed successfully.\r\n\r\nYou need "
    u"to run Bibliant with administrator privileges so that the Word Add-in can be installed.";
inline constexpr char16_t kAddinUninstalled[] =
    u"Bibliant Add-in for Microsoft Word has been uninstalled successfully.\r\n\r\nPlease exit "
    u"Bibliant and restart Microsoft Word to continue.";
inline constexpr char16_t kAddinNotUninstalled[] =
    u"Bibliant Add-in for Microsoft Word could not be uninstalled successfully.\r\n\r\nYou "
    u"need to run Bibliant with administrator privileges so that the Word Add-in can be "
    u"uninstalled.";
inline constexpr char16_t kToolbarNotSetUp[] = u"Could not set-up Office ToolBar";
inline constexpr char16_t kTipMainProgramButton[] =
    u"Bibliant Button, click here to display the Bibliant";
inline constexpr char16_t kTipCiteButton[] = u"Cite Button, click to Cite a reference";
inline constexpr char16_t kTipStyleBox[] = u"Choose a Citation Style";
inline constexpr char16_t kTipEditButton[] = u"Click to edit references";
inline constexpr char16_t kTipUpdateButton[] =
    u"Update Button, click here to update your citations";
inline constexpr char16_t kToolbarHidden[] =
    u"Bibliant toolbar has been hidden. To display it simply choose the menu option View, then "
    u"ToolBars, then Bibliant.";
// Its %s is the library's name.
inline constexpr char16_t kLibraryNotLoaded[] = u"The library %s could not be loaded.";
inline constexpr char16_t kTitleOrAuthorRequired[] =
    u"At least a title or an author name is required.";
inline constexpr char16_t kSpecifyTitle[] = u"Please specify the Title.";
inline constexpr char16_t kAuthorNotUnderstood[] = u"The author field was not understood.";
inline constexpr char16_t kYearNotUnderstood[] = u"The year of publication was not understood.";
inline constexpr char16_t kNoIeeeAddress[] =
    u"This computer does not have an ethernet/token ring (IEEE 802.x) address.";
inline constexpr char16_t kNoHardwareAddress[] =
    u"Could get Ethernet or token-ring hardware address for this computer.";
inline constexpr char16_t kUuidError[] = u"There was an error getting a new Windows UUID.";
// This text and the module path and host start texts end in a line feed, unlike most texts here,
// so each ends its own line when written out.
inline constexpr char16_t kTitleCaseException[] = u"Exception at MakeTitleCase()\n";
inline constexpr char16_t kUnstanError[] = u"ERROR in UNSTAN2White";
inline constexpr char16_t kModulePathError[] = u"Unable to obtain the module path name\n";
inline constexpr char16_t kModulePathNotUnderstood[] =
    u"Unable to understand the module path name\n";
inline constexpr char16_t kHostStartError[] = u"Unable to run the host Vellox application\n";
// The text names two environment variables; it only reports them and checks neither.
inline constexpr char16_t kHostNoDisplay[] =
    u"There is no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set).";
// Its %s is the folder that could not be made.
inline constexpr char16_t kCannotCreateFolder[] =
    u"The system was not able to create the folder %s";
inline constexpr char16_t kContainerNotFound[] = u"File %s could not be found.";
inline constexpr char16_t kContainerInvalid[] = u"File %s has invalid format";
// Its %s is the configuration file's path; kConfigWriteError takes the path the same way.
inline constexpr char16_t kConfigDamaged[] =
    u"The configuration file %s is damaged; the values that could be read are kept.";
inline constexpr char16_t kConfigWriteError[] = u"The configuration file %s could not be written.";
inline constexpr char16_t kStyleDataError[] = u"There was an error while loading the style data.";
inline constexpr char16_t kDefaultStyleLoadError[] =
    u"There was an error loading the default style.";
inline constexpr char16_t kDefaultStyleSaveError[] =
    u"There was an error saving the default style.";
inline constexpr char16_t kSelectStyle[] = u"Please select the style you would like to use.";
inline constexpr char16_t kBlankTitleEntry[] = u"BLANK TITLE";
// Two %s: first the style's name, then the title type shown in quotes.
inline constexpr char16_t kTemplateNotSpecified[] =
    u"%s style does specify a citation format for titles of type '%s'.";
// It starts with a space and has no placeholder, so it reads as a sentence only once text is put
// in front of it.
inline constexpr char16_t kJournalAbbreviationMissing[] =
    u" style requires journal abbreviation to be used in citations. This title does not have the "
    u"journal abbreviation specified. Currently using full journal name instead.";
inline constexpr char16_t kCitationListError[] =
    u"There was an error getting the list of citations.";
// The library and its folders.
inline constexpr char16_t kLibraryHeader[] = u"Vellox .library File Specification 1.0";
inline constexpr char16_t kLoadingLibraryInstead[] = u"Loading the library instead.";
inline constexpr char16_t kLibraryFilter[] = u"Bibliant Libraries (*.library)";
// FormatMessage takes only text arguments, so a count for %ld goes through FromNumber first; for
// example FromNumber(12) gives u"12 title(s)".
inline constexpr char16_t kTitlesLoaded[] = u"%ld title(s)";
inline constexpr char16_t kStatisticsWorking[] = u"Working %ld";
// First %s, then a line feed, then the count for %ld.
inline constexpr char16_t kStatisticsItems[] = u"%s\n%ld items";
// The leading space lets it be appended straight after another statistics text.
inline constexpr char16_t kStatisticsDeleted[] = u" (+%ld deleted)";
inline constexpr char16_t kCreatingMainFolder[] =
    u"Creating main library folder %s. Please click OK to continue.";
// Two %s: the new folder's name first, then the folder it goes in.
inline constexpr char16_t kCreatingFolderWithin[] =
    u"Creating folder %s within %s. Please click OK to continue.";
// Cold keywords and hot terms.
inline constexpr char16_t kDataFileOpenError[] = u"Unable to open data file %s";
inline constexpr char16_t kHotTermHint[] =
    u"Double click (Ctrl=OR, Shift=NOT) on the item to search for this keyword";
inline constexpr char16_t kTipCaption[] = u"Bibliant Tip";
inline constexpr char16_t kHotTermTip[] =
    u"Double click on the item you selected to search for this keyword.\r\n\r\nMultiple "
    u"keywords are joined with an AND operator when searching the library unless you hold the "
    u"Ctrl or the Shift key down when clicking the keyword in which case they will be joined "
    u"using an OR/NOT operator.\r\n\r\nAlternatively you can use the menu item Find/Search "
    u"Bibliant to do an advanced search.";
// Local search: the report, its links and the search dialog.
inline constexpr char16_t kSearchResultsFor[] = u"Search results for titles containing ";
inline constexpr char16_t kReportTitleLink[] = u"Title %lu";
// The count fills %lu, and the %s right after "occurence" takes the text that follows the word.
inline constexpr char16_t kReportOccurences[] = u"%lu occurence%s";
inline constexpr char16_t kNoTitlesMatching[] = u"No titles matching this %s were found";
inline constexpr char16_t kTooManyTitlesMatch[] =
    u"Too many titles match this %s, showing the first %lu";
// Four arguments in order: the count, the text after "title", the text after "match", and the word
// after "this", which kCriterion or kCriteria supply.
inline constexpr char16_t kTitlesMatch[] = u"%lu title%s match%s this %s";
inline constexpr char16_t kCriterion[] = u"criterion";
inline constexpr char16_t kCriteria[] = u"criteria";
inline constexpr char16_t kSearchingPercent[] = u"Searching %.1lf%%";
inline constexpr char16_t kTitleSeemsDeleted[] = u"This title seems to have been deleted.";
inline constexpr char16_t kAlreadySearchingInTitle[] = u"ALREADY SEARCHING IN TITLE";
inline constexpr char16_t kDeleteTerm[] = u"Delete Term";
inline constexpr char16_t kSearchInTitle[] = u"Search in Title";
inline constexpr char16_t kDeleteAllTerms[] = u"Delete All Terms";
inline constexpr char16_t kSearchResultsControl[] = u"Search Results";
inline constexpr char16_t kSearchResultsTip[] = u"Click here to see the search results";
inline constexpr char16_t kSearchDialogCaption[] = u"Search Bibliant";
// Each example is a query line and an explanation line, separated by CRLF, with a blank line after
// each pair.
inline constexpr char16_t kSearchExamples[] =
    u"house prices\r\nsearches for titles containing \"house prices\"\r\n\r\nhouse and prices\r\n"
    u"searches for titles containing \"house\" and \"prices\"\r\n\r\nhouse or prices\r\n"
    u"searches for titles containing \"house\" or \"prices\"\r\n\r\nhouse prices and "
    u"Vizuzazu\r\nsearches for titles containing \"house prices\" by Vizuzazu\r\n\r\n";
// Storing, editing and deleting titles.
inline constexpr char16_t kCouldNotSave[] = u"Could not save ";
inline constexpr char16_t kSavingTitle[] = u"Saving title";
inline constexpr char16_t kTitleSaved[] = u"Title saved.";
inline constexpr char16_t kCouldNotSavePdf[] = u"Could not save the Pdf.\n";
// It ends with a space, so the name of what is stored follows it directly.
inline constexpr char16_t kWhereToStore[] = u"Where would you like to store ";
inline constexpr char16_t kCouldNotDeleteTitle[] = u"Could not delete title";
inline constexpr char16_t kCouldNotDeletePdf[] = u"Could not delete the Pdf file\n";
inline constexpr char16_t kInitializing[] = u"Initializing";
inline constexpr char16_t kCopyingPdf[] =
    u"Copying the Pdf file (Press ESC to cancel) to the repository. ";
// Its %d takes the percentage as text.
inline constexpr char16_t kPercentCompleted[] = u"%d percent completed.";
inline constexpr char16_t kTitleRestored[] =
    u"The title file %s was restored after an interrupted update.";
// Two %s: the title file's name, then why it could not be restored.
inline constexpr char16_t kBackupNotRestored[] =
    u"The title file %s left by an interrupted update could not be restored: %s";
inline constexpr char16_t kNewCaption[] = u"New";
inline constexpr char16_t kEditCaption[] = u"Edit";
// Bulk delete and move.
inline constexpr char16_t kConfirmBulkMove[] = u"Press OK to move the selected %lu title%s to %s";
inline constexpr char16_t kMainLibraryFolder[] = u"your main library folder";
inline constexpr char16_t kMovingTitlesCaption[] = u"VELLOX - Moving Titles";
inline constexpr char16_t kMovingTitles[] = u"Moving titles...";
// Two %lu: the title being worked on, then the total; kDeletingTitleOf takes them the same way.
inline constexpr char16_t kMovingTitleOf[] = u"Moving title %lu of %lu...";
inline constexpr char16_t kDeletingTitlesCaption[] = u"VELLOX - Deleting Titles";
inline constexpr char16_t kDeletingTitles[] = u"Deleting titles...";
inline constexpr char16_t kDeletingTitleOf[] = u"Deleting title %lu of %lu...";
// Starts with a space so it can follow an author's name; its text differs from kLabelEtAl, so the
// two are not interchangeable.
inline constexpr char16_t kEtAl[] = u" et. al.";
// The main window's commands and previews.
inline constexpr char16_t kNotImplementedYet[] = u"Not implemented yet.";
// The user manual, the About box and the settings of the online services.
inline constexpr char16_t kHelpFileMissing[] = u"Could not open the help file.";
inline constexpr char16_t kHelpTabLabel[] = u"Help";
// Two %s: the version first, then the text placed directly after "release", with no space in
// between.
inline constexpr char16_t kAboutVersion[] = u"Version %s (release%s)";
inline constexpr char16_t kAboutSettingsFile[] = u"Settings file";
inline constexpr char16_t kAboutUserFolder[] = u"Your files (colours, default style)";
inline constexpr char16_t kAboutProgramFolder[] = u"Program files (styles, journals, manual)";
inline constexpr char16_t kAboutLibrary[] = u"Open library";
inline constexpr char16_t kAboutNoLibrary[] = u"(no library is open)";
// Its %s is the setting's name; the range 1 to 86400 appears only in the text, nothing here checks
// it.
inline constexpr char16_t kSettingNotSeconds[] =
    u"The %s must be a whole number of seconds from 1 to 86400.";
// Two %s: the setting's name, then an example address.
inline constexpr char16_t kSettingNotAddress[] =
    u"The %s must be a web address that starts with http:// or https:// and names a server, "
    u"such as %s.";
inline constexpr char16_t kSettingNotEmail[] =
    u"The %s must be an e-mail address, such as name@example.org.";
inline constexpr char16_t kSettingHasBlanks[] = u"The %s must not contain spaces.";
inline constexpr char16_t kSettingHasControls[] =
    u"The %s must not contain line breaks or other control characters.";
// Two %s: the setting's name, then its value shown in quotes.
inline constexpr char16_t kSettingProgramMissing[] =
    u"The %s \"%s\" could not be found: it is neither a program on the PATH nor the full path "
    u"of one.";
inline constexpr char16_t kSettingSaveAnyway[] = u"Save the settings all the same?";
inline constexpr char16_t kSettingNotSwitch[] = u"The %s must be 1 (on) or 0 (off).";
inline constexpr char16_t kSettingsNotSaved[] = u"The settings could not be saved.";
inline constexpr char16_t kNcbiContactNotice[] =
    u"NCBI asks programs that search PubMed, PMC and OMIM for a contact e-mail address, and none "
    u"is set. Enter yours in Tools, Online Settings (the setting NCBI_EMAIL).";
// Importing.
inline constexpr char16_t kChooseImportFile[] = u"Please choose the file to import";
inline constexpr char16_t kChooseImportFormat[] = u"Please select or enter a format";
inline constexpr char16_t kNothingImported[] = u"0 references were imported";
inline constexpr char16_t kHideCaption[] = u"&Hide";
inline constexpr char16_t kCancelCaption[] = u"Cancel";
inline constexpr char16_t kSpecifyMinimum[] = u"Please specify the minimum value";
inline constexpr char16_t kSpecifyMaximum[] = u"Please specify the maximum value";
inline constexpr char16_t kMinimumIsOne[] = u"The minimum acceptable value is 1";
inline constexpr char16_t kMaximumIs[] = u"The maximum acceptable value is %I64d";
inline constexpr char16_t kMinimumAboveMaximum[] =
    u"The minimum value should be smaller than the maximum";
// The count fills %ld, and %s takes the text right after "title".
inline constexpr char16_t kFolderTitleCount[] = u"%ld title%s";
// Its %d is the title's number, and the text ends with a space so a folder name can follow.
inline constexpr char16_t kAlsoCataloged[] = u"Also cataloged (title %d) under ";
inline constexpr char16_t kMainLibraryFolderName[] = u"Main library folder";
// It ends in a line feed, so each uuid sits on its own line.
inline constexpr char16_t kUuidLine[] = u"uuid: %s\n";
inline constexpr char16_t kNotesHeading[] = u"Notes";
inline constexpr char16_t kAffiliationsHeading[] = u"Affiliations";
// The start-up wizard.
inline constexpr char16_t kWizardWelcome[] =
    u"Welcome to the start-up wizard.\r\n\r\nI will help you get you started.\r\n\r\nLet me first "
    u"create a library called Bibliant.library for you.\r\n\r\nYou can create seperate libraries "
    u"for different lines of your research as you like later.";
// The file name the wizard gives the library it creates first.
inline constexpr char16_t kWizardLibraryName[] = u"Bibliant.library";
inline constexpr char16_t kWizardContinue[] =
    u"OK, let's continue; we are almost done.\r\n\r\nPlease describe your research area in 3 words "
    u"(for example, recurrent stroke risk) in the window that will appear.";
inline constexpr char16_t kWizardDefaultArea[] = u"recurrent stroke risk";
inline constexpr char16_t kWizardAreaPrompt[] =
    u"Describe your research area in 3 words (for example, recurrent stroke risk)";
// This sentence, like kWizardContinue and kWizardAreaPrompt, repeats kWizardDefaultArea word for
// word. Changing one of them leaves the others naming the old text.
inline constexpr char16_t kWizardNoArea[] =
    u"You did not enter your research area so I will use 'recurrent stroke risk' instead.";
inline constexpr char16_t kWizardSubject[] =
    u"If your research area relates to Life Sciences & Medicine, please click Yes, otherwise "
    u"please click No";
inline constexpr char16_t kWizardFound[] =
    u"OK, here are some example research articles go get you started.\r\n\r\nYou can use the "
    u"option Find/Find Journal Articles from the menu bar to find any other articles that you "
    u"need.";
inline constexpr char16_t kWizardGoodbye[] =
    u"Do not hesitate to get in touch with me if you can't find the feature you need and enjoy!";
// Joined with kWizardTooFewAny or kWizardTooFewMany and then kWizardTryAgain, this forms one
// sentence; the trailing spaces are what separate the pieces.
inline constexpr char16_t kWizardTooFew[] = u"That doesn't seem to have produced ";
inline constexpr char16_t kWizardTooFewAny[] = u"any ";
inline constexpr char16_t kWizardTooFewMany[] = u"many ";
inline constexpr char16_t kWizardTryAgain[] =
    u"search results.\r\n\r\nTry describing your research area with different keywords or "
    u"alternatively click Cancel to move on.";
inline constexpr char16_t kSelectArticleFirst[] =
    u"Please select the journal article first, to find where it is cited.";
// Starts and ends with a space, to sit between two author names.
inline constexpr char16_t kLabelAnd[] = u" and ";
inline constexpr char16_t kLabelEtAl[] = u" et al.";
// Importing.
inline constexpr char16_t kTextFileMismatch[] =
    u"This file does not appear to match the format specified";
// Why an import stored nothing, the line shown with the final count.
inline constexpr char16_t kReasonFileNotFound[] = u"The file could not be found.";
inline constexpr char16_t kReasonFileUnreadable[] = u"The file could not be read.";
// Its %s names the chosen import source.
inline constexpr char16_t kReasonNotThisSource[] =
    u"The file does not look like an export of the chosen source (%s).";
inline constexpr char16_t kReasonFailed[] =
    u"An error ended the import before any reference was stored.";
inline constexpr char16_t kReasonStopped[] =
    u"The import was cancelled before any reference was stored.";
inline constexpr char16_t kReasonUnavailable[] =
    u"Importing from the chosen source is not available in this version.";
inline constexpr char16_t kReasonNoRecords[] =
    u"The file holds no records of a kind that the chosen source imports.";
// Its %lu is the number of records found.
inline constexpr char16_t kReasonAllRefused[] =
    u"None of the %lu records found could be stored (blank, or refused by the library).";
// The literature search dialog and its E-utilities run.
inline constexpr char16_t kOnlineEnterTerms[] =
    u"Please enter the search terms you would like to look for.";
// Two %ld: the number found first, then the number imported.
inline constexpr char16_t kOnlineFoundImported[] = u"%ld item(s) were found, %ld item(s) imported";
inline constexpr char16_t kOnlineImported[] = u"%ld item(s) imported";
inline constexpr char16_t kOnlineEstablishing[] = u"Establishing connection";
// It ends with a space, so the name of what is contacted follows it.
inline constexpr char16_t kOnlineInitiating[] = u"Initiating communication with ";
inline constexpr char16_t kOnlinePreparing[] = u"Preparing to acquire the search results";
inline constexpr char16_t kOnlineGettingResult[] = u"Getting result %I64d of %I64d";
inline constexpr char16_t kOnlineDiscarded[] = u" (%I64d discarded)";
// Its %s is the database's name.
inline constexpr char16_t kOnlineNoDatabaseContact[] =
    u"Could not communicate with the %s database";
inline constexpr char16_t kOnlineRetrievalError[] =
    u"There was an error retrieving the search results";
inline constexpr char16_t kOnlineNoResults[] = u"0 results were returned for this query";
inline constexpr char16_t kOnlineCheckingCitations[] = u"Checking citations";
inline constexpr char16_t kScholarNoContact[] = u"Could not communicate with Google Scholar";
inline constexpr char16_t kPlosNoContact[] = u"Could not communicate with PLoS";
// CrossRef, asked for DOIs that PubMed does not know.
inline constexpr char16_t kCrossrefNoContact[] = u"Could not communicate with CrossRef";
// Its %s is the DOI asked about; in kCrossrefNotJson the %s is why the answer could not be read.
inline constexpr char16_t kCrossrefUnknownDoi[] = u"CrossRef does not know the DOI %s.";
inline constexpr char16_t kCrossrefNoDoi[] = u"There is no DOI to ask CrossRef about.";
inline constexpr char16_t kCrossrefNotJson[] = u"CrossRef's answer could not be read: %s";
inline constexpr char16_t kCrossrefNotWork[] = u"CrossRef's answer is not the record of a work.";
inline constexpr char16_t kCrossrefEmptyWork[] =
    u"CrossRef's record of the work has neither a title nor an author.";
// It holds two line feeds, so the last sentence stands as a paragraph of its own.
inline constexpr char16_t kOnlineNcbiTooManyRequests[] =
    u"NCBI limits how many requests a program may send in a second, and it still refused this "
    u"one after the program waited and asked again.\n\nPlease try again in a minute.";
// The HTTP session: progress texts, failures and reading the answer.
inline constexpr char16_t kHttpResolving[] = u"Looking up the IP address";
inline constexpr char16_t kHttpResolved[] = u"Successfully found the IP address";
inline constexpr char16_t kHttpConnecting[] = u"Connecting to the socket address";
inline constexpr char16_t kHttpConnected[] = u"Successfully connected to the socket address";
inline constexpr char16_t kHttpSending[] = u"Sending the information request to the server";
inline constexpr char16_t kHttpSent[] = u"Successfully sent the information request to the server";
inline constexpr char16_t kHttpClosing[] = u"Closing the connection to the server";
// Citations of other reference managers taken over into a document (bibliant doc adopt).
inline constexpr char16_t kAdoptNotJson[] = u"The citation's data could not be read: %s";
inline constexpr char16_t kAdoptNoItems[] = u"The citation names no cited item.";
// Its %s identifies the cited item; kAdoptEmptyItem takes it the same way.
inline constexpr char16_t kAdoptNoItemData[] =
    u"Cited item %s carries no record (only a link to the library it came from).";
inline constexpr char16_t kAdoptEmptyItem[] = u"Cited item %s has neither a title nor an author.";
// Two %s: the title shown in quotes, then the reason it was not stored.
inline constexpr char16_t kAdoptTitleNotStored[] = u"The title \"%s\" could not be stored: %s";
inline constexpr char16_t kAdoptFieldNotWritten[] = u"The field could not be rewritten.";
inline constexpr char16_t kAdoptTooLong[] =
    u"The citation cites more titles than one citation field can hold.";
inline constexpr char16_t kAdoptSecondList[] =
    u"The document has a reference list already; only one is used.";
inline constexpr char16_t kHttpClosed[] = u"Connection closed";
inline constexpr char16_t kHttpCheckConnection[] =
    u"\nPlease make sure that you have an active internet connection.";
// Its %s is the internet location.
inline constexpr char16_t kHttpNotFound[] = u"The internet location %s could not be found.";
// Its %s is the status code as text, which FromNumber supplies for a number.
inline constexpr char16_t kHttpStatusFailure[] = u"The server answered with HTTP status %s.";
inline constexpr char16_t kHttpFileAccessError[] = u"There was a file access error.";
// A service that went silent for the stall timeout (the setting STALL_TIMEOUT): its host name
// and the seconds.
inline constexpr char16_t kHttpStalled[] = u"The service %s stopped answering for %s seconds.";
// Singular form for one second, so the text never reads "1 seconds"; kHttpStalled takes the count
// as its second %s.
inline constexpr char16_t kHttpStalledOneSecond[] =
    u"The service %s stopped answering for 1 second.";
// The literature search: checks, the term translation and what the services answered.
inline constexpr char16_t kPmcNoAuthorSort[] =
    u"The PubMed Central (PMC) database does not allow sorting of the results by author name.";
// Two %s: the field as typed, then the database.
inline constexpr char16_t kNotAFieldForDatabase[] =
    u"'%s' is not a field you can search on with %s";
inline constexpr char16_t kFieldsYouCanUse[] = u"Fields you can use include:";
// Two %s: the database, then its answer; two line feeds separate it from the advice.
inline constexpr char16_t kEutilsRefused[] =
    u"The %s database refused the search and answered: %s\n\nPlease check the search terms "
    u"and try again later.";
inline constexpr char16_t kScholarBlocked[] =
    u"Google Scholar answered with its page for automated traffic (\"not a robot\") instead of "
    u"results.\n\nPlease try again later, or search Google Scholar in a web browser.";
// The citation commands in the word processor (Cite, Quote, Update, Edit, the style box).
inline constexpr char16_t kNoDocumentsOpen[] = u"No documents open.";
// Its %s is a verb, such as kVerbCite or kVerbQuote.
inline constexpr char16_t kSelectTitlesFirst[] = u"Please select the titles you wish to %s first.";
inline constexpr char16_t kHostNoContact[] =
    u"Can not communicate with the host Vellox application.";
inline constexpr char16_t kHostNotActivated[] =
    u"Unable to activate the host Vellox application.\n";
inline constexpr char16_t kVerbCite[] = u"cite";
inline constexpr char16_t kVerbQuote[] = u"quote";
inline constexpr char16_t kVerbCiteCapital[] = u"Cite";
inline constexpr char16_t kVerbQuoteCapital[] = u"Quote";
inline constexpr char16_t kVerbCited[] = u"cited";
inline constexpr char16_t kVerbQuoted[] = u"quoted";
// Its %s takes kVerbCite or kVerbQuote; kConfirmCiteMany then takes the count for %d after the
// verb.
inline constexpr char16_t kConfirmCiteOne[] = u"Would you like to %s the selected title?";
inline constexpr char16_t kConfirmCiteMany[] = u"Would you like to %s the selected %d titles?";
inline constexpr char16_t kConfirmCiteMore[] = u"etc..";
inline constexpr char16_t kCannotQuoteHere[] =
    u"You can not quote a reference here, the selected field contains citations.";
inline constexpr char16_t kCannotCiteHere[] =
    u"You can not cite a reference here, the selected field contains quoted references.";
inline constexpr char16_t kFieldObjectError[] =
    u"Could not interact with the Microsoft Word field object.";
inline constexpr char16_t kCitationsLimited[] =
    u"Citations are limited to 64K per citation. Will not add more citations at this location.";
// Its %s takes the past form, kVerbCited or kVerbQuoted.
inline constexpr char16_t kAlreadyCitedHere[] =
    u"You have already %s this reference here in the text.";
inline constexpr char16_t kPlaceCursorToEdit[] =
    u"Place cursor on references to edit before clicking the Edit button";
inline constexpr char16_t kEditWouldEmptyField[] =
    u"This would leave no references at this point, please delete the references instead of "
    u"using the Edit button";
// Its %s is the title to be removed.
inline constexpr char16_t kRemoveTitlePrompt[] = u"Remove %s?";
inline constexpr char16_t kConfirmCaption[] = u"Confirm";
inline constexpr char16_t kErrorCaption[] = u"Error";
inline constexpr char16_t kNoCitationsInDocument[] =
    u"There are no Bibliant citations in this document.";
inline constexpr char16_t kStatusInsertingCitations[] = u"Inserting citations...";
// Two %d: the field being checked, then the total; the other "of %d" status texts take their two
// numbers the same way.
inline constexpr char16_t kStatusCheckingField[] = u"Checking field %d of %d...";
inline constexpr char16_t kStatusGettingFieldData[] = u"Getting field data...";
inline constexpr char16_t kStatusNewField[] = u"New field.";
inline constexpr char16_t kStatusInsertingReference[] = u"Inserting reference %d of %d...";
inline constexpr char16_t kStatusUpdatingCitations[] = u"Updating citations...";
inline constexpr char16_t kStatusGettingField[] = u"Getting field %d of %d...";
inline constexpr char16_t kStatusSettingField[] = u"Setting field %d of %d...";
inline constexpr char16_t kStatusMakingList[] = u"Making List...";
inline constexpr char16_t kStatusNewList[] = u"New List.";
inline constexpr char16_t kStatusEditingCitations[] = u"Editing citations...";
} // namespace text

// A number in decimal.
std::u16string FromNumber(long long number);

// printf-style "%s", "%d", "%ld" and "%lu" substitution for the table's texts, in order of
// appearance.
std::u16string FormatMessage(std::u16string_view pattern,
                             std::initializer_list<std::u16string_view> args);

} // namespace vellox
