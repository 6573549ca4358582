/*
 * Gives all widget tests one QApplication, built by the first App call and destroyed by a gtest
 * global environment at teardown. The offscreen platform is chosen only when QT_QPA_PLATFORM is
 * unset.
 */
#include "qt_test_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace dialogs::testing {
namespace {

std::unique_ptr<QApplication> g_app;

class AppEnvironment final : public ::testing::Environment {
  public:
    void TearDown() override { g_app.reset(); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

QApplication& App() {
    // QApplication keeps references to argc and argv, so they are static.
    static int argc = 1;
    static char name[] = "dialogs_widget_test";
    static char* argv[] = {name, nullptr};
    if (!g_app) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        g_app = std::make_unique<QApplication>(argc, argv);
    }
    return *g_app;
}

}  // namespace dialogs::testing
