// Writes the program icon and the session files' icon as PNG files for the desktop's icon
// theme (a build step).
#include <QImage>
#include <cstdio>

#include "app/app_icon.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROGRAM.png SESSION.png\n", argv[0]);
        return 2;
    }
    const QImage icons[2] = {mosaikon::AppIconImage(), mosaikon::SessionIconImage()};
    for (int k = 0; k < 2; ++k) {
        if (icons[k].isNull() || !icons[k].save(QString::fromLocal8Bit(argv[k + 1]), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", argv[k + 1]);
            return 1;
        }
    }
    return 0;
}
