#pragma once

#include <QObject>

class frmNotePad;
class frmVeltrin;
class VerticalLink;
class RecoveryKeeper;

// The one place that knows both the frame and the commands: it connects the frame's own menu
// and toolbar, and every document window the frame makes, to the commands, which then act on
// the frame through the narrow Editor interface. Neither side calls the other.
class CommandWiring : public QObject {
    Q_OBJECT
public:
    // Wires the frame; call before its start-up. The wiring is the frame's child and lives as
    // long as the frame does.
    static CommandWiring &Attach(frmVeltrin &frame);
    // Keeps recovery copies of the frame's changed documents through keeper; call before the
    // frame's start-up, which then offers back what an editor that did not end normally left.
    static void AttachRecovery(frmVeltrin &frame, RecoveryKeeper &keeper);

private:
    explicit CommandWiring(frmVeltrin &frame);
    void wireFrame();
    void wireDocument(frmNotePad &document);

    frmVeltrin &m_frame;
    VerticalLink *m_vertical = nullptr;
};
