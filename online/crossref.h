// Bibliant - personal reference manager.
// CrossRef's REST API for DOIs that PubMed does not know: the work record of one DOI
// ("/works/DOI", JSON) made into a title.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace vellox {

class CMyInternetSession;
class CTitle;
struct OnlineSettings;
struct PdfImportSettings;

// The title a CrossRef work message describes (a journal article, book, chapter or
// proceedings paper: title, authors, container, volume, issue, pages, year, ISSN/ISBN,
// publisher, abstract where given). Null with `error` when the JSON is not a work message.
std::unique_ptr<CTitle> CrossrefWorkToTitle(std::string_view json, std::u16string& error);

// Asks CrossRef (settings.crossrefUrl + "/works/" + the DOI, the contact address of the NCBI
// settings sent as "mailto") for `doi` through `session`, which keeps to the rate CrossRef's
// answers announce. Null with `error` when the DOI is unknown or the request failed.
std::unique_ptr<CTitle> FetchCrossrefWork(CMyInternetSession& session,
                                          const PdfImportSettings& settings,
                                          const OnlineSettings& online, std::u16string_view doi,
                                          std::u16string& error);

} // namespace vellox
