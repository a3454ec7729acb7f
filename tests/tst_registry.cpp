/*
 * Tests DocumentRegistry's slot allocation. A new registry already holds slot 1. Each
 * AllocateDocumentSlot returns the lowest slot marked Closed, or else grows UpperBound by one. A
 * reused slot has Closed cleared but keeps Changed. DocumentStates throws std::out_of_range
 * outside 1 to UpperBound.
 */
#include "state/DocumentRegistry.h"

#include <QTest>

class TestRegistry : public QObject {
    Q_OBJECT
private slots:
    void allocation_data();
    void allocation();
    void reusedSlotKeepsChangedUntilCallerClearsIt();
    void outOfRangeSlotIsRefused();
};

// Each row: the slots to close after opening up to `open` slots, then the slots that the next
// allocations must return.
void TestRegistry::allocation_data()
{
    QTest::addColumn<int>("open");
    QTest::addColumn<QList<int>>("closeSlots");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("second document") << 1 << QList<int>{} << QList<int>{2, 3};
    QTest::newRow("closed slot 2 is reused") << 2 << QList<int>{2} << QList<int>{2, 3};
    // Four slots are open and 3 then 2 are closed, so the next allocations give 2 (the lowest
    // closed), then 3, then 5 once none is closed.
    QTest::newRow("lowest closed first, then grow") << 4 << QList<int>{3, 2} << QList<int>{2, 3, 5};
    QTest::newRow("all closed starts at 1") << 3 << QList<int>{1, 2, 3} << QList<int>{1, 2, 3, 4};
}

void TestRegistry::allocation()
{
    QFETCH(int, open);
    QFETCH(QList<int>, closeSlots);
    QFETCH(QList<int>, expected);
    DocumentRegistry registry;
    QCOMPARE(registry.UpperBound(), 1);
    while (registry.UpperBound() < open)
        registry.AllocateDocumentSlot();
    for (int slot : closeSlots)
        registry.DocumentStates(slot).Closed = kTrue;
    // AnyDocumentOpen is kFalse only when every opened slot was closed, as in the last row.
    QCOMPARE(registry.AnyDocumentOpen(), closeSlots.size() == open ? kFalse : kTrue);
    for (int slot : expected) {
        QCOMPARE(registry.AllocateDocumentSlot(), slot);
        QCOMPARE(registry.DocumentStates(slot).Closed, kFalse);
    }
    QCOMPARE(registry.AnyDocumentOpen(), kTrue);
}

void TestRegistry::reusedSlotKeepsChangedUntilCallerClearsIt()
{
    DocumentRegistry registry;
    registry.AllocateDocumentSlot();
    registry.DocumentStates(2).Changed = kTrue;
    registry.DocumentStates(2).Closed = kTrue;
    QCOMPARE(registry.AllocateDocumentSlot(), 2);
    QCOMPARE(registry.DocumentStates(2).Changed, kTrue);
    // A new slot at the end starts with both flags clear.
    QCOMPARE(registry.AllocateDocumentSlot(), 3);
    QCOMPARE(registry.DocumentStates(3).Changed, kFalse);
}

void TestRegistry::outOfRangeSlotIsRefused()
{
    DocumentRegistry registry;
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, registry.DocumentStates(0));
    // With only slot 1 present, 2 is just past UpperBound.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, registry.DocumentStates(2));
}

QTEST_APPLESS_MAIN(TestRegistry)
#include "tst_registry.moc"
