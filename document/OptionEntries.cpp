#include "document/OptionEntries.h"

#include <QAction>
#include <QMenu>

void AddOptionEntries(QMenu &menu, OptionEntry::Place place, OptionActions &entries)
{
    for (size_t i = 0; i < kOptionEntries.size(); ++i) {
        const OptionEntry &entry = kOptionEntries[i];
        if (entry.place != place)
            continue;
        QAction *action = menu.addAction(QString::fromUtf16(entry.caption));
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setCheckable(true);
        entries[i] = action;
    }
}
