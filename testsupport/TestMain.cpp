// gtest main for tests that need no display: a QCoreApplication (event loops,
// timers, QProcess) and a private HOME per case.
#include "CarpetaTemporal.h"

#include <QCoreApplication>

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
    testing::InitGoogleMock(&argc, argv);
    QCoreApplication app(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new Aislamiento); // gtest owns listeners
    return RUN_ALL_TESTS();
}
