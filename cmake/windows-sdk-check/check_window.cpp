// A window with a label, a line edit and a button in the windowsvista style, shown until it
// is closed. It prints the platform plugin and the style it runs with, so the check can tell
// that the plugins were found.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tolvanex SDK check"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Qt %1 on MinGW-w64: Ünïcödé ✓").arg(qVersion())));
    layout->addWidget(new QLineEdit(QStringLiteral("C:\\Users\\Ann\\Desktop\\output.xml")));
    layout->addWidget(new QPushButton(QStringLiteral("Convert")));
    window.resize(420, 160);
    window.show();
    std::printf("platform %s style %s\n", qPrintable(QGuiApplication::platformName()),
                qPrintable(app.style()->name()));
    std::fflush(stdout);
    return app.exec();
}
