// Bibliant - personal reference manager.
// The About box drawn over its content (app/about_info.h): the program's name and version, where
// its settings, the user's files, the shipped files and the open library are kept (as text that
// can be selected and copied), and the libraries and programs it uses with their licences.
#pragma once

#include <QDialog>
#include <functional>

class QTextBrowser;

namespace vellox {
struct AboutInfo;
}

namespace vellox::ui {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // `showManual`, when set, is what the "User Manual" button does (the box closes first).
    AboutDialog(const AboutInfo& info, std::function<void()> showManual, QWidget* parent);

    QTextBrowser* Components() const { return m_components; }

private:
    QTextBrowser* m_components;
};

} // namespace vellox::ui
