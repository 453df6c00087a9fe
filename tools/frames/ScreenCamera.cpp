// Built and run by tools/frames/scan-frames: photographs a rectangle of the X screen
// every INTERVAL ms while the process PID lives, into OUT/frame-NNN-TTTTTms.png, T
// being the time since START_NS (nanoseconds of the realtime clock).
// Usage: screen-camera OUT PID START_NS INTERVAL X Y WIDTH HEIGHT
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>

namespace {

long long sinceStart(long long startNs) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return (std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() - startNs) / 1000000;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr, "usage: screen-camera OUT PID START_NS INTERVAL X Y WIDTH HEIGHT\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const pid_t watched = static_cast<pid_t>(std::atol(argv[2]));
    const long long startNs = std::atoll(argv[3]);
    const int interval = std::atoi(argv[4]);
    const int x = std::atoi(argv[5]);
    const int y = std::atoi(argv[6]);
    const int width = std::atoi(argv[7]);
    const int height = std::atoi(argv[8]);
    QGuiApplication app(argc, argv);
    int taken = 0;
    QTimer shutter;
    QObject::connect(&shutter, &QTimer::timeout, [&] {
        if (kill(watched, 0) != 0) {
            QCoreApplication::exit(0);
            return;
        }
        const long long at = sinceStart(startNs);
        const QPixmap frame = QGuiApplication::primaryScreen()->grabWindow(0, x, y, width, height);
        frame.save(out.filePath(QString::asprintf("frame-%03d-%05lldms.png", taken++, at)));
    });
    shutter.start(interval);
    return QGuiApplication::exec();
}
