/*
 * Installs the notifier first, so that problems met while the form loads can be shown, then builds
 * document, frame and form and sets the start-up departure and speed.
 */
#include "orvane_app.h"

#include "base/clock.h"
#include "core/flight_data.h"
#include "main_frame.h"
#include "orvane_doc.h"
#include "orvane_view.h"
#include "qt_notifier.h"

COrvaneApp::COrvaneApp() : m_notifier(std::make_unique<QtNotifier>()) {
    orvane::SetNotifier(m_notifier.get());
}

COrvaneApp::~COrvaneApp() {
    // The frame goes before the notifier is withdrawn, as its view reports through it.
    m_frame.reset();
    orvane::SetNotifier(nullptr);
}

bool COrvaneApp::InitInstance() {
    m_document = std::make_unique<COrvaneDoc>();
    m_frame = std::make_unique<CFDE_MainFrame>(m_document.get());
    if (!m_frame->view()->OnInitialUpdate()) {
        return false;
    }
    m_frame->show();
    // Whatever the saved file held: a new start plans from now at 450 knots.
    orvane::g_flight.departure = orvane::CurrentUtcDateTime();
    orvane::g_flight.progressPercent.store(0);
    orvane::g_flight.groundSpeedKt = 450.0f;
    m_frame->view()->ShowDeparture();
    m_frame->view()->OfferLastSession();
    return true;
}
