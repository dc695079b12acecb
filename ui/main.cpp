// orvane-gui: the desktop application.

#include <QApplication>

#include "orvane_app.h"
#include "pictures.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setWindowIcon(pictures::ApplicationIcon());
    COrvaneApp app;
    if (!app.InitInstance()) {
        return 1;
    }
    return qapp.exec();
}
