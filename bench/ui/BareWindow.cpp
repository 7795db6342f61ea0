// The smallest Qt Widgets program that shows a window the way the app does: one label, printed
// "first-frame" once it has painted, then it quits.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <cstdio>

namespace {

class FirstFrame : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] {
                std::fputs("first-frame\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstFrame marker;
    app.installEventFilter(&marker);
    QLabel label(QStringLiteral("Veltrune"));
    label.resize(980, 720);
    label.show();
    return app.exec();
}
