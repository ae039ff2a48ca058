#include <QApplication>
#include <QLocale>
#include <memory>

#include <gtest/gtest.h>

namespace {

// One QApplication for the whole test program, created before the first test runs. Listing
// the tests creates none, so test discovery needs no display.
class QtApplication : public ::testing::Environment {
  public:
    void SetUp() override {
        application_ = std::make_unique<QApplication>(argc_, argv_);
        // The window writes numbers as its locale does; the tests read them in American
        // English, whatever language the machine speaks.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { application_.reset(); }

  private:
    int argc_ = 1;
    char name_[13] = "window_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace
