// Bibliant - personal reference manager.
// A main window with a real library in a temporary folder, for the library tests.
#pragma once

#include "app/VELLOXDlg.h"
#include "app/vellox_lib.h"
#include "platform/config_store.h"
#include "platform/main_thread.h"
#include "platform/text_convert.h"
#include "platform/worker.h"
#include "recorder_view.h"
#include "store/CTitle.h"
#include "store/title_file.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace vellox::test {

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConfigStore().DeleteKey(u"Software\\Bibliant");
        dlg.SetView(&view);
    }

    std::u16string LibraryPath(const std::string& name = "Bib.library") const {
        return FromUtf8((dir.path() / name).string());
    }
    std::filesystem::path FilesRoot(const std::string& name = "Bib.library") const {
        return dir.path() / (name + ".files");
    }
    // Pumps the main thread until the loader has finished and its last requests have run.
    void WaitLoaded() {
        ASSERT_TRUE(loop.RunUntil([&] { return dlg.LoaderSlot().Done().IsSet(); },
                                  std::chrono::seconds(20)));
        loop.RunPending();
    }
    // A title file of `kind` with `title` in `folder` ("A\B\") of the library `name`, saved
    // the program's way and then given `fileName` when that is not empty.
    void PutTitle(const std::u16string& folder, const std::u16string& title,
                  const std::string& fileName = {}, const std::string& name = "Bib.library",
                  std::u16string_view kind = u"article") {
        auto record = CreateTitleByKeyword(kind);
        ASSERT_TRUE(record);
        std::u16string error;
        ASSERT_TRUE(record->SetField(u"Title", title, error));
        ASSERT_TRUE(record->SetField(u"Authors", u"Smith, J.", error));
        record->SetFolder(folder);
        bool hasError = false;
        ASSERT_TRUE(record->Save(FilesRoot(name), error, hasError)) << Utf8(error);
        if (!fileName.empty()) {
            auto at = FilesRoot(name) / FolderToPath(folder);
            std::filesystem::rename(at / ToUtf8(record->MakeTitleFileName()), at / fileName);
        }
    }

    TempDir dir;
    ManualLoop loop;
    ScriptedUi ui;
    Cvellox_libApp app{ui, loop};
    RecorderView view;
    CVELLOXDlg dlg{app, ui, loop, u""};
};

} // namespace vellox::test
