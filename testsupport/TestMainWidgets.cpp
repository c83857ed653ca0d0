// gtest main for widget tests: a QApplication on the offscreen platform and a
// private HOME per case.
#include "CarpetaTemporal.h"

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {
class Aislamiento : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo &) override { salvix::test::AislarEntorno(); }
};
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new Aislamiento); // gtest owns listeners
    return RUN_ALL_TESTS();
}
