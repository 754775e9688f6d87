// Bibliant - personal reference manager.
// r_vellox: the host program. It makes the Qt application and hands its command line to the
// library's entry MyFunc, which runs the main window.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" void MyFunc(const char16_t* commandLine);

namespace {

// The host's own message table.
constexpr char kCouldNotInitialize[] = "Could not initialize OLE libraries.";

// Qt ends the process when its platform cannot start (no display, a missing plug-in); the
// host's message is shown in its place and the host ends.
void OnQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const QByteArray text = message.toLocal8Bit();
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n%s\n", kCouldNotInitialize, text.constData());
        std::fflush(stderr);
        _exit(1);
    }
    if (type != QtDebugMsg || std::getenv("BIBLIANT_DEBUG")) {
        std::fprintf(stderr, "%s\n", text.constData());
    }
}

// The arguments after the program name as one line; an argument with a space or a quote is
// quoted, its quotes doubled.
QString CommandLine(const QStringList& arguments) {
    QStringList parts;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        if (argument.isEmpty() || argument.contains(u' ') || argument.contains(u'"') ||
            argument.contains(u'\t')) {
            argument.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            argument = u'"' + argument + u'"';
        }
        parts << argument;
    }
    return parts.join(u' ');
}

} // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler(OnQtMessage);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bibliant"));
    QApplication::setDesktopFileName(QStringLiteral("bibliant"));
    qInstallMessageHandler(nullptr);
    const QString line = CommandLine(QApplication::arguments());
    MyFunc(reinterpret_cast<const char16_t*>(line.utf16()));
    return 0;
}
