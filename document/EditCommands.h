#pragma once

#include "document/TextArea.h"

#include <QDateTime>
#include <QString>

enum class TextConversion;

class Editor;
class frmNotePad;

// Clipboard commands on the active document; the toolbar calls them too. With no
// document open they do nothing.
void EditCut(Editor &editor);
void EditCopy(Editor &editor);
void EditPaste(Editor &editor);
// Commands of one document window's Edit menu.
void EditDelete(frmNotePad &document);
void EditSelectAll(frmNotePad &document);
// Inserts the given moment (now, unless a test fixes it) as GeneralDateTime writes it.
void EditInsertTime(frmNotePad &document, const QDateTime &now = QDateTime::currentDateTime());
// Converts the selection (width, kana or case) as one change, one undo step; the converted text
// stays selected. Nothing happens, and nothing is recorded, when the conversion changes nothing.
// A long one runs on a thread of its own with a progress window; ｷｬﾝｾﾙ leaves everything as it was.
void EditConvert(Editor &editor, frmNotePad &document, TextConversion conversion);
// A double-click in the text inserts the clipboard's text in front of the word.
void DoubleClickPaste(Editor &editor, frmNotePad &document);
// ｵﾌﾟｼｮﾝ → 改行ｺｰﾄﾞ: every break of the text becomes the kind, as one change.
void ChooseLineBreak(frmNotePad &document, TextArea::LineBreak kind);

// The general date-and-time form of the Japanese systems the editor is made for, whatever the
// machine's locale: 2026/12/12 9:05:07.
QString GeneralDateTime(const QDateTime &moment);
