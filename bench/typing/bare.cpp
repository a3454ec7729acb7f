// The typing floor: a bare QPlainTextEdit with the text box's own settings (no wrapping, both
// scroll bars always on, the toolkit's undo off, the design font), in a window of the frame's
// size. It loads the file when F5 is pressed, as the editor does when a recent-files entry is
// chosen, and puts the caret at the end or right after a marker in the middle.
//
// Usage: korvi-bare-edit FILE end|middle MARKER
//        korvi-bare-edit --write FILE BYTES MARKER   (writes the test file and ends)
#include "bench/BenchData.h"
#include "encoding/Cp932Codec.h"
#include "desktop/Fonts.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QShortcut>
#include <cstdio>

namespace {

// Text of the benchmark's usual lines with the marker in the middle, exactly bytes long.
QByteArray TestFile(qsizetype bytes, const QByteArray &marker)
{
    const qsizetype half = bytes / 2;
    QByteArray head = Cp932Text(half);
    QByteArray tail = Cp932Text(bytes - half - marker.size() - 2);
    return head + marker + "\r\n" + tail;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 5 && QByteArray(argv[1]) == "--write") {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(TestFile(QByteArray(argv[3]).toLongLong(), QByteArray(argv[4])));
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE end|middle MARKER\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);
    const bool middle = QByteArray(argv[2]) == "middle";
    const QString marker = QString::fromLatin1(argv[3]);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Korvi bare edit"));
    auto *edit = new QPlainTextEdit;
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setUndoRedoEnabled(false);
    // The editor's own face, the design font: drawing bold Japanese glyphs costs more than the
    // toolkit's default face, and that cost is the font's, not the editor's.
    InstallFontSubstitutes();
    edit->setFont(DesignFont());
    window.setCentralWidget(edit);
    auto *load = new QShortcut(QKeySequence(Qt::Key_F5), &window);
    QObject::connect(load, &QShortcut::activated, edit, [=] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QString text = DecodeCp932(file.readAll());
        edit->setPlainText(text);
        QTextCursor c = edit->textCursor();
        if (middle) {
            // Positions of the box count a CR LF as one, like the editor's find does not; the
            // marker is searched in the box's own text.
            const int at = edit->document()->find(marker).selectionEnd();
            c.setPosition(at);
        } else {
            c.movePosition(QTextCursor::End);
        }
        edit->setTextCursor(c);
        edit->ensureCursorVisible();
    });
    window.resize(813, 568);
    window.show();
    edit->setFocus();
    return app.exec();
}
