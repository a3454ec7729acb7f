#pragma once

#include <QLabel>
#include <QPixmap>

// A picture that acts as a button: it shows its pressed picture while the left button is held
// over it, its released picture otherwise, and reports a click when released over it. Screen
// readers see a push button named by its tooltip, which they can press.
class ToolbarButton : public QLabel {
    Q_OBJECT
public:
    ToolbarButton(const QString &name, const QString &toolTip, QWidget *parent);

    void SetPictures(const QPixmap &pressed, const QPixmap &released);
    bool ShowsPressed() const { return m_showsPressed; }

    // Mouse handlers with the button state and the position in the button's own coordinates.
    void MouseDown(Qt::MouseButtons buttons, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, int x, int y);
    void MouseUp(Qt::MouseButtons buttons, int x, int y);

    // A press without the mouse, as an assistive technology asks for it: the pressed picture
    // now, then the released one and the click once the event loop runs again, so that the
    // caller gets its answer before a command opens a dialog.
    void Press();

signals:
    // Released over the button after pressing it there.
    void Click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showPicture(bool pressed);
    void finishPress();

    QPixmap m_pressed;
    QPixmap m_released;
    bool m_showsPressed = false;
    bool m_armed = false;
    bool m_pressPending = false;
};
