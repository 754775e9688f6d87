// Bibliant - personal reference manager.
// The search report view.
#include "ui/search_report_view.h"

#include "search/local_search.h"
#include "ui/rich_text_document.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace vellox::ui {
namespace {

// This scheme marks the addresses made by LinkAddress, and LinkRange refuses any other scheme.
constexpr char kLinkScheme[] = "report";

} // namespace

SearchReportView::SearchReportView(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("SearchReport"));
    setAccessibleName(tr("Search results"));
    // With openLinks off, the browser does not navigate on a click, and anchorClicked is the only
    // effect.
    setOpenLinks(false);
    // The click is passed on once the browser has finished with it: what it starts (a menu,
    // a new report in this very view) must not run inside the browser's mouse handling.
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& address) {
        // An address that does not parse to a range is dropped without a signal.
        if (const auto range = LinkRange(address)) {
            QMetaObject::invokeMethod(
                this, [this, range] { emit LinkClicked(range->first, range->second); },
                Qt::QueuedConnection);
        }
    });
}

QUrl SearchReportView::LinkAddress(long start, long end) {
    QUrl address;
    address.setScheme(QString::fromLatin1(kLinkScheme));
    // The range goes into the path as "start-end": start 12 and end 19 give the path "12-19".
    address.setPath(QStringLiteral("%1-%2").arg(start).arg(end));
    return address;
}

std::optional<std::pair<long, long>> SearchReportView::LinkRange(const QUrl& address) {
    if (address.scheme() != QLatin1String(kLinkScheme)) {
        return std::nullopt;
    }
    // A negative number adds a dash: "-3-5" splits into "", "3" and "5", three parts, and is
    // refused.
    const QStringList parts = address.path().split(u'-');
    bool startOk = false;
    bool endOk = false;
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const long start = parts[0].toLong(&startOk);
    const long end = parts[1].toLong(&endOk);
    if (!startOk || !endOk) {
        return std::nullopt;
    }
    return std::make_pair(start, end);
}

void SearchReportView::ShowReport(const SearchReport& report) {
    clear();
    if (report.rtf.empty()) {
        return;
    }
    QTextCursor cursor(document());
    InsertRtf(cursor, report.rtf);
    // characterCount includes the closing paragraph separator. Without it, the length is counted
    // in the same positions as the links' ranges.
    const int length = document()->characterCount() - 1; // without the closing separator
    const QColor linkColour = palette().color(QPalette::Link);
    for (const ReportLink& link : report.links) {
        // A link that is empty, reversed or reaches past the text is skipped, not clamped.
        if (link.start < 0 || link.end <= link.start || link.end > length) {
            continue;
        }
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorHref(LinkAddress(link.start, link.end).toString());
        format.setForeground(linkColour);
        format.setFontUnderline(true);
        cursor.setPosition(static_cast<int>(link.start));
        cursor.setPosition(static_cast<int>(link.end), QTextCursor::KeepAnchor);
        // Merging keeps each run's own font and style and only adds the anchor, the colour and the
        // underline.
        cursor.mergeCharFormat(format);
    }
    // The view goes back to the start, so the report opens at its top rather than at the last
    // link.
    moveCursor(QTextCursor::Start);
}

void SearchReportView::SelectRange(long start, long end) {
    const int length = document()->characterCount() - 1;
    // An out-of-range request does nothing. start == end gives an empty selection that still
    // scrolls to that place.
    if (start < 0 || end < start || end > length) {
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(static_cast<int>(start));
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace vellox::ui
