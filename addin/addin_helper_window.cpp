// Bibliant - personal reference manager.
// The add-in's helper window.
#include "addin/addin_helper_window.h"

#include "addin/com_addin.h"

namespace vellox {

// m_window stays 0 until Create succeeds. Every other method treats 0 as "no window".
CAddinHelperWnd::CAddinHelperWnd(OfficeApplication& application, std::function<void()> onTimer)
    : m_application(application), m_onTimer(std::move(onTimer)) {}

CAddinHelperWnd::~CAddinHelperWnd() {
    Destroy();
}

bool CAddinHelperWnd::Create() {
    if (m_window == 0) {
        // Calling Create again once a window exists reuses that window. The callback captures
        // this, so the destructor destroys the window through Destroy before the helper goes away.
        // Ticks with any id other than kTimerId, or with no onTimer, do nothing.
        m_window = m_application.CreateHelperWindow(kHelperWindowCaption, [this](unsigned id) {
            if (id == kTimerId && m_onTimer) {
                m_onTimer();
            }
        });
    }
    return m_window != 0;
}

unsigned CAddinHelperWnd::SetTimer(std::chrono::milliseconds interval) {
    // Without a window no timer can be set. A failed SetTimer leaves m_timerRunning as it was.
    if (m_window == 0 || !m_application.SetTimer(m_window, kTimerId, interval)) {
        return 0;
    }
    m_timerRunning = true;
    return kTimerId;
}

void CAddinHelperWnd::KillTimer() {
    // The application is asked to kill the timer only when one was set. The flag is cleared in
    // every case.
    if (m_window != 0 && m_timerRunning) {
        m_application.KillTimer(m_window, kTimerId);
    }
    m_timerRunning = false;
}

void CAddinHelperWnd::Destroy() {
    if (m_window != 0) {
        // The timer is killed before its window is destroyed. m_window is then reset, so a second
        // Destroy (the destructor after an explicit call) does nothing.
        KillTimer();
        m_application.DestroyHelperWindow(m_window);
        m_window = 0;
    }
}

} // namespace vellox
