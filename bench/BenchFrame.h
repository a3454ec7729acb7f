#pragma once

#include "support/FrameFixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

// The frame a benchmark opens its documents into, as the program starts it, with the settings
// store in a folder of its own: started in initTestCase, stopped in cleanupTestCase.
class BenchFrame {
public:
    void start()
    {
        UseSettingsFolder(m_settingsDir.path());
        fixture = std::make_unique<FrameFixture>();
        fixture->start();
    }
    // The frame goes, and with it every window closed meanwhile.
    void stop()
    {
        fixture.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    frmVeltrin &frame() const { return *fixture->frame; }

    std::unique_ptr<FrameFixture> fixture;

private:
    QTemporaryDir m_settingsDir;
};

// The rounds a benchmark times: the environment variable's value when it is a positive number.
inline int BenchRounds(const char *variable, int fallback)
{
    const int rounds = qEnvironmentVariableIntValue(variable);
    return rounds > 0 ? rounds : fallback;
}
