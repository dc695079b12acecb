#pragma once
// The application: start-up order, the main window, the start-up defaults.

#include <memory>

class CFDE_MainFrame;
class COrvaneDoc;
class QtNotifier;

class COrvaneApp {
public:
    COrvaneApp();
    ~COrvaneApp();

    /// Creates the window and its form (which reads the saved results, the route and the
    /// almanac), shows it and applies the start-up defaults. False when the program must end
    /// (no usable route): the caller exits with status 1.
    bool InitInstance();

    CFDE_MainFrame* mainFrame() const { return m_frame.get(); }

private:
    std::unique_ptr<QtNotifier> m_notifier;
    std::unique_ptr<COrvaneDoc> m_document;
    std::unique_ptr<CFDE_MainFrame> m_frame;
};
