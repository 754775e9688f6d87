// Bibliant - personal reference manager.
// The add-in's helper window: an invisible window of the office application, captioned
// "__AddinHelperWindow", whose one timer fills the style box. It belongs to the add-in object.
#pragma once

#include "addin/office_host.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace vellox {

class CAddinHelperWnd {
public:
    static constexpr unsigned kTimerId = 1;

    // `onTimer` runs on every tick of the timer.
    CAddinHelperWnd(OfficeApplication& application, std::function<void()> onTimer);
    ~CAddinHelperWnd(); // destroys the window
    CAddinHelperWnd(const CAddinHelperWnd&) = delete;
    CAddinHelperWnd& operator=(const CAddinHelperWnd&) = delete;

    // Creates the window; false when the application could not.
    bool Create();
    bool IsCreated() const { return m_window != 0; }
    // Starts (or restarts) the timer with `interval`; its id, or 0 on failure.
    unsigned SetTimer(std::chrono::milliseconds interval);
    void KillTimer();
    bool TimerRunning() const { return m_timerRunning; }
    void Destroy();

private:
    OfficeApplication& m_application;
    std::function<void()> m_onTimer;
    uintptr_t m_window = 0;
    bool m_timerRunning = false;
};

} // namespace vellox
