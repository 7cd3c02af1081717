/*
 * Names, titles and sizes the main window and publishes its tag as a property.
 */
#include "app/MainMenu.h"

MainMenu::MainMenu(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainMenu"));
    setProperty("Tag", m_tag);
    setWindowTitle(QStringLiteral("Meravo"));
    resize(1024, 700);
}
