#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The print server the system's printing goes through (a local scheduler or one named in the
// CUPS settings). A server may take connections and then stall, trickle or hang up at any point,
// so nothing here lets the caller wait longer than the time it gives: the talk with the server
// runs on threads of its own, and one that is late is left behind, never heard from again.
// The CUPS library is loaded on the first print, not at every start of the program.

// The server as the CUPS settings name it ("host:port" or a socket path), for messages.
QString PrintServerName();

// Empty when the server gave a whole answer to a request within timeoutMs, or refused at once
// (the lookup that follows then fails quickly on its own); otherwise why the printer cannot be
// reached, in words.
std::optional<QString> PrintServerUnreachable(int timeoutMs);

struct DefaultPrinter {
    QString name;    // empty when there is none
    QString failure; // why it could not be asked, in words; empty when the server answered
};

// The system's default printer, asked of the print server; never waits more than timeoutMs.
DefaultPrinter FindDefaultPrinter(int timeoutMs);

// Sends a PDF document to a printer as a job named title, with the given job options. Waits at
// most stepMs for each step of the talk (job made, document begun, each piece of it, the end).
// A job that is left behind late is cancelled if the server ever takes it. Empty on success.
std::optional<QString> SendPdfJob(const QString &printer, const QString &title, const QByteArray &pdf,
                                  const QList<QPair<QByteArray, QByteArray>> &options, int stepMs);

// How many late talks with the server are still running; for tests and the refusal to start more.
int PrintTalksLeftBehind();
