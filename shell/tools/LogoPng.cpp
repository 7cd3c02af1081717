// Writes the program's logo as a PNG file, for the desktop entry's icon:
//   meravo_logo_png <file> <side>

#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

#include "shell/ProgramLogo.h"

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: meravo_logo_png <file> <side>\n");
        return 2;
    }
    const int side = QByteArray(argv[2]).toInt();
    if (side <= 0 || !shell::ProgramLogo(side).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "meravo_logo_png: %s cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
