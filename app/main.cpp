#include <QApplication>

#include "app/MainMenu.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Meravo"));

    MainMenu mainMenu;
    mainMenu.show();
    return app.exec();
}
