#pragma once

#include "state/DocumentRegistry.h"

#include <QString>

// Search settings shared by every document for the whole run.
struct SearchSettings {
    QString FindText;
    qint16 FindMatchCase = 0;  // nonzero: match case
    qint16 FindDirection = 1;  // 1 down, anything else up
    int LastFoundStart = 0;    // selection start after the previous search step
    bool FindRestart = false;  // next step starts at the caret even on the previous find
    // Per-user choices of the 検索 menu, all off at first.
    bool Wrap = false;         // go on from the other end when a step reaches the end
    bool Regex = false;        // FindText is a regular expression
    bool IgnoreWidth = false;  // ＡＢＣ, ｶﾞ and U+3000 match ABC, ガ and a space
    bool IgnoreKana = false;   // ひらがな match カタカナ
    bool HighlightAll = false; // every visible match painted
};

// The run-wide variables. One instance per frame, so every test can start from a clean start-up.
struct RunState {
    DocumentRegistry Registry;
    SearchSettings Search;
    qint16 DocumentButtonsHidden = kFalse;
    // A file already open is brought to the front instead of opened in a second window (one
    // of the Linux ways, which the frame keeps this following).
    bool OneWindowPerFile = false;
};
