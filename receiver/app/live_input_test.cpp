#include <QtTest>
class LiveInputTest : public QObject { Q_OBJECT };
QTEST_MAIN(LiveInputTest)
#include "live_input_test.moc"
