// Saves a picture of the whole screen of the display it runs on, once the picture has stopped
// changing (two grabs 0.5 s apart are equal, at least `--min` seconds after the start) or after
// `--max` seconds, whichever comes first.
//   veltrune-xshot [--min 2] [--max 20] <out.png>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("min"), QStringLiteral("Seconds to wait at least."), QStringLiteral("seconds"), QStringLiteral("2")});
    parser.addOption({QStringLiteral("max"), QStringLiteral("Seconds to wait at most."), QStringLiteral("seconds"), QStringLiteral("20")});
    parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("Where the PNG goes."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fputs("usage: veltrune-xshot [--min S] [--max S] <out.png>\n", stderr);
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fputs("veltrune-xshot: no screen\n", stderr);
        return 1;
    }
    const double least = parser.value(QStringLiteral("min")).toDouble();
    const double most = parser.value(QStringLiteral("max")).toDouble();
    QElapsedTimer clock;
    clock.start();
    QImage previous;
    QImage current;
    while (true) {
        app.processEvents();
        current = screen->grabWindow(0).toImage();
        const double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;
        if ((elapsed >= least && !previous.isNull() && current == previous) || elapsed >= most) {
            break;
        }
        previous = current;
        QThread::msleep(500);
    }
    if (!current.save(parser.positionalArguments().first())) {
        std::fputs("veltrune-xshot: the picture could not be saved\n", stderr);
        return 1;
    }
    return 0;
}
