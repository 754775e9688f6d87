// Bibliant - personal reference manager.
// The About box.
#include "ui/about_dialog.h"

#include "app/about_info.h"
#include "ui/app_icon.h"
#include "ui/qt_text.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <utility>

namespace vellox::ui {
namespace {

// Returns the heading for each kind of use. The empty text after the switch is what a value
// outside the four enumerators gets.
QString Section(AboutComponent::Use use) {
    switch (use) {
    case AboutComponent::Use::Linked:
        return QObject::tr("Libraries linked into the program");
    case AboutComponent::Use::Program:
        return QObject::tr("Programs it starts");
    case AboutComponent::Use::Data:
        return QObject::tr("Data it ships");
    case AboutComponent::Use::TestsOnly:
        return QObject::tr("Used only to build and test it");
    }
    return {};
}

// The components as HTML, a heading per kind of use, in the order of the list.
QString ComponentsHtml(const AboutInfo& info) {
    QString html;
    bool first = true;
    // This is read only after `first` has been cleared, so its value-initialised start is never
    // compared with a component.
    AboutComponent::Use section{};
    for (const AboutComponent& component : info.components) {
        // A heading opens whenever the use differs from the previous component's, so headings
        // follow runs in the list. A list ordered Linked, Program, Linked shows the Linked heading
        // twice.
        if (first || component.use != section) {
            // Every heading after the first closes the table of the run before it.
            if (!first) {
                html += QStringLiteral("</table>");
            }
            section = component.use;
            first = false;
            // The heading is escaped before it goes into the HTML, so a translation holding '<' or
            // '&' shows as text.
            html += QStringLiteral("<h4>%1</h4><table cellspacing=\"0\" cellpadding=\"2\">")
                        .arg(Section(section).toHtmlEscaped());
        }
        // Each component takes two table rows: the linked name with its licence, then its purpose
        // in italics under the licence column. All four texts are escaped so their own '<', '&' or
        // quotes stay text.
        html += QStringLiteral("<tr><td><a href=\"%1\">%2</a></td><td>%3</td></tr>"
                               "<tr><td></td><td><i>%4</i></td></tr>")
                    .arg(ToQString(component.address).toHtmlEscaped(),
                         ToQString(component.name).toHtmlEscaped(),
                         ToQString(component.licence).toHtmlEscaped(),
                         ToQString(component.purpose).toHtmlEscaped());
    }
    // With an empty component list no table was opened, and only the licence note paragraph is
    // produced.
    if (!first) {
        html += QStringLiteral("</table>");
    }
    return html + QStringLiteral("<p>%1</p>").arg(ToQString(info.licenceNote).toHtmlEscaped());
}

} // namespace

// Stacks the header (icon, name, version, tagline), the grid of locations, the components browser
// and the buttons. Sizes are multiples of the font's average character width and line spacing, so
// the box scales with the system font.
AboutDialog::AboutDialog(const AboutInfo& info, std::function<void()> showManual, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(tr("About %1").arg(ToQString(info.product)));
    const int unit = fontMetrics().averageCharWidth();
    const int line = fontMetrics().lineSpacing();

    auto* icon = new QLabel(this);
    // The icon is a square four text lines high.
    icon->setPixmap(AppIcon().pixmap(line * 4, line * 4));
    auto* name = new QLabel(ToQString(info.product), this);
    name->setObjectName(QStringLiteral("product"));
    QFont big = name->font();
    // The product name is drawn 1.8 times the label's point size, in bold.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    name->setFont(big);
    auto* version = new QLabel(ToQString(info.versionLine), this);
    version->setObjectName(QStringLiteral("version"));
    // Selectable so the version line can be copied, for example into a report.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* what = new QLabel(tr("A personal reference manager for researchers."), this);
    auto* titles = new QVBoxLayout;
    titles->addWidget(name);
    titles->addWidget(version);
    titles->addWidget(what);
    // The stretch keeps the three labels packed at the top, beside the icon.
    titles->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(unit * 2);
    // Stretch factor 1 gives the titles all of the row's spare width, so the icon keeps its size.
    top->addLayout(titles, 1);

    // Paths can be long: read-only fields that scroll and can be copied from.
    auto* places = new QGridLayout;
    // The counter numbers both the grid row and the object name: location0, location1, and so on.
    int row = 0;
    for (const AboutLocation& location : info.locations) {
        auto* path = new QLineEdit(ToQString(location.path), this);
        path->setReadOnly(true);
        path->setObjectName(QStringLiteral("location%1").arg(row));
        path->setAccessibleName(ToQString(location.label));
        // At least 60 average characters wide; longer paths scroll inside the field.
        path->setMinimumWidth(unit * 60);
        // The cursor starts at 0, so the start of a long path is what shows.
        path->setCursorPosition(0);
        auto* label = new QLabel(ToQString(location.label) + u':', this);
        label->setBuddy(path);
        places->addWidget(label, row, 0);
        places->addWidget(path, row, 1);
        ++row;
    }
    // Only the path column takes spare width; the labels stay at their natural width.
    places->setColumnStretch(1, 1);

    m_components = new QTextBrowser(this);
    m_components->setObjectName(QStringLiteral("components"));
    m_components->setAccessibleName(tr("Libraries, programs and their licences"));
    // Clicking a component's link opens its address outside the dialog instead of navigating
    // inside the browser.
    m_components->setOpenExternalLinks(true);
    m_components->setHtml(ComponentsHtml(info));
    // At least 80 average characters by 16 lines.
    m_components->setMinimumSize(unit * 80, line * 16);
    auto* componentsLabel = new QLabel(tr("Libraries, programs and their licences:"), this);
    componentsLabel->setBuddy(m_components);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so it and Escape both end the dialog through reject().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The manual button exists only when the caller passed a non-empty callback.
    if (showManual) {
        QPushButton* manual = buttons->addButton(tr("User &Manual"), QDialogButtonBox::HelpRole);
        manual->setObjectName(QStringLiteral("manual"));
        // The callback is moved into the lambda. reject() runs first so the About box is closed
        // before the manual shows.
        connect(manual, &QPushButton::clicked, this, [this, showManual = std::move(showManual)] {
            reject();
            showManual();
        });
    }
    // Close is the default button, so Enter closes the box.
    buttons->button(QDialogButtonBox::Close)->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // Half a line of space separates the header, the locations and the components.
    layout->addSpacing(line / 2);
    layout->addLayout(places);
    layout->addSpacing(line / 2);
    layout->addWidget(componentsLabel);
    // Stretch factor 1 gives the components browser all spare height when the box is resized.
    layout->addWidget(m_components, 1);
    layout->addWidget(buttons);
    // Focus starts on Close, so the keyboard can dismiss the box at once.
    buttons->button(QDialogButtonBox::Close)->setFocus();
}

} // namespace vellox::ui
