#pragma once

#include <QString>

class QWidget;

// What long work needs of the program around it: the window its progress window sits over,
// the title that window carries, and the screen-wide busy pointer, put aside while the progress
// window shows (the hourglass would say the window does not answer; it does).
class WorkHost {
public:
    virtual ~WorkHost() = default;
    virtual QWidget *DialogParent() const = 0;
    virtual QString WindowTitle() const = 0;
    virtual bool BusyPointer() const = 0;
    virtual void SetBusyPointer(bool on) = 0;
};
