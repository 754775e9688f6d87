// Bibliant - personal reference manager.
// The library that takes the titles of an adopted document. The document side asks it for the
// title an item stands for and stores the items it does not have; what the library is (the
// open library of the command line, of the desktop program) is the caller's.
#pragma once

#include "addin/adopt_match.h"
#include "store/title_file.h"

#include <memory>
#include <string>

namespace vellox {

class CTitle;
class LibraryTitles;

class AdoptTarget {
public:
    virtual ~AdoptTarget() = default;
    // The library's title that is the same work as `title` (WorkIndex's rules), or null. The
    // record stays the library's and valid while the target lives.
    virtual const CTitle* FindSame(const CTitle& title) = 0;
    // Stores `title` as a new title of the library, where it gets its Uuid. The stored record,
    // or null with `error` saying why it could not be stored.
    virtual const CTitle* Add(std::unique_ptr<CTitle> title, std::u16string& error) = 0;
};

// The open library's titles as the target: new titles are saved into `folder` of the library
// (empty: the files folder) through LibraryTitles, on the calling thread, which must be the
// thread that owns them. The library must be loaded in full before the target is made. The
// titles of one document are flushed to the disk together when the target ends, as those of
// a bulk import are (one flush per title would cost more than the rest of the adoption).
class LibraryAdoptTarget : public AdoptTarget {
public:
    explicit LibraryAdoptTarget(LibraryTitles& titles, std::u16string folder = {});
    const CTitle* FindSame(const CTitle& title) override;
    const CTitle* Add(std::unique_ptr<CTitle> title, std::u16string& error) override;

private:
    LibraryTitles& m_titles;
    std::u16string m_folder;
    WorkIndex m_index;
    DeferredTitleSync m_sync;
};

} // namespace vellox
