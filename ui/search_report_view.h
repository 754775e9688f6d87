// Bibliant - personal reference manager.
// The search report: the local search's rich text with the query's words and the "Title N"
// entries as links. A link carries its range in the report's visible text, which is what the
// main window's logic takes back when it is clicked.
#pragma once

#include <QTextBrowser>
#include <optional>
#include <utility>

namespace vellox {
struct SearchReport;
}

namespace vellox::ui {

class SearchReportView : public QTextBrowser {
    Q_OBJECT
public:
    explicit SearchReportView(QWidget* parent = nullptr);

    // Draws `report` (an empty one clears the view) and turns its link ranges into links.
    void ShowReport(const SearchReport& report);
    // Selects the visible range [start, end) and scrolls it into view.
    void SelectRange(long start, long end);

    // The range of a link address made by ShowReport; nullopt for any other address.
    static std::optional<std::pair<long, long>> LinkRange(const QUrl& address);
    static QUrl LinkAddress(long start, long end);

signals:
    // A link of the report was clicked (delivered after the click has been handled).
    void LinkClicked(long start, long end);
};

} // namespace vellox::ui
