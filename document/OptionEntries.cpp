/*
 * Fills menus from the row tables: check entries for the option rows of one place, and the
 * tab-width radio submenu.
 */
#include "document/OptionEntries.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

void AddOptionEntries(QMenu &menu, OptionEntry::Place place, OptionActions &entries)
{
    // Walks every row but adds only those at place; entries is indexed by the row's choice, so
    // slots of other places keep what they held.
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

void AddTabWidthMenu(QMenu &menu, TabWidthActions &entries)
{
    QMenu *widths = menu.addMenu(QStringLiteral("ﾀﾌﾞ幅(&A)"));
    widths->setObjectName(QStringLiteral("mnuTabWidth"));
    // Owned by the submenu and exclusive by default, so at most one width stays checked; the entry
    // for 4 is named mnuTabWidthChoice(4).
    auto *group = new QActionGroup(widths);
    for (size_t i = 0; i < kTabWidths.size(); ++i) {
        QAction *choice = widths->addAction(QStringLiteral("&%1").arg(kTabWidths[i]));
        choice->setObjectName(QStringLiteral("mnuTabWidthChoice(%1)").arg(kTabWidths[i]));
        choice->setCheckable(true);
        group->addAction(choice);
        entries[i] = choice;
    }
}
