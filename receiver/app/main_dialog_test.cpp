#include <QtTest>
class MainDialogTest : public QObject { Q_OBJECT };
QTEST_MAIN(MainDialogTest)
#include "main_dialog_test.moc"
