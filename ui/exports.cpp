// Bibliant - personal reference manager.
// The C entries of libvellox_lib.so.
#include "addin/com_addin.h"
#include "ui/main_window.h"

#include <QApplication>
#include <string>

// Runs the main window with the host's command line (zero-terminated UTF-16, kept and not
// interpreted) and returns when it has closed. The host has made the QApplication; one is
// made here for a caller that has not.
extern "C" __attribute__((visibility("default"))) void MyFunc(const char16_t* commandLine) {
    std::u16string line = commandLine ? std::u16string(commandLine) : std::u16string();
    if (QApplication::instance()) {
        vellox::ui::RunProgram(line);
        return;
    }
    int argc = 1;
    char name[] = "r_vellox";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    vellox::ui::RunProgram(line);
}

// The in-process server entries of the word-processor add-in (C linkage, as the host looks them
// up by name). Identifiers are passed by address, as REFCLSID and REFIID are in C.
#define VELLOX_EXPORT extern "C" __attribute__((visibility("default")))

VELLOX_EXPORT vellox::HRESULT DllGetClassObject(const vellox::GUID* classId,
                                                const vellox::GUID* iid, void** object) {
    return vellox::DllGetClassObject(classId, iid, object);
}

VELLOX_EXPORT vellox::HRESULT DllCanUnloadNow() {
    return vellox::DllCanUnloadNow();
}

VELLOX_EXPORT vellox::HRESULT DllRegisterServer() {
    return vellox::DllRegisterServer();
}

VELLOX_EXPORT vellox::HRESULT DllUnregisterServer() {
    return vellox::DllUnregisterServer();
}
