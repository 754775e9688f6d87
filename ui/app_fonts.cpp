// Bibliant - personal reference manager.
// The windows' font.
#include "ui/app_fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace vellox::ui {
namespace {

// This is the family tried before any fallback.
constexpr char kWindowFont[] = "Verdana";

// Returns the installed spelling of `family`, matched without regard to case, so the name passed
// on matches the font database exactly. Returns empty when the family is absent.
QString Find(const QStringList& installed, const QString& family) {
    for (const QString& name : installed) {
        if (name.compare(family, Qt::CaseInsensitive) == 0) {
            return name;
        }
    }
    return {};
}

} // namespace

QStringList SansSerifFallbacks() {
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
            QStringLiteral("Noto Sans"), QStringLiteral("Cantarell"), QStringLiteral("FreeSans")};
}

// Verdana comes first, then the fallbacks in their order. With installed {"dejavu sans", "Noto
// Sans"}, the result is "dejavu sans".
QString ChooseFontFamily(const QStringList& installed, const QStringList& fallbacks) {
    if (QString found = Find(installed, QLatin1String(kWindowFont)); !found.isEmpty()) {
        return found;
    }
    for (const QString& fallback : fallbacks) {
        if (QString found = Find(installed, fallback); !found.isEmpty()) {
            return found;
        }
    }
    return {};
}

QString UseWindowFont() {
    QString family = ChooseFontFamily(QFontDatabase::families(), SansSerifFallbacks());
    // An empty choice leaves the application font as the system set it.
    if (!family.isEmpty()) {
        // Starting from the current application font keeps its size and style; only the family
        // changes.
        QFont font = QApplication::font();
        font.setFamily(family);
        QApplication::setFont(font);
    }
    return family;
}

} // namespace vellox::ui
