#pragma once
// One headless set-up (the packaged tables in a scratch folder) shared by a suite's tests: loading
// the tables is most of a short battle's time.

#include <gtest/gtest.h>

#include <memory>

#include "app/headless/headless_battle.h"

namespace BrasskeepTest {

class HeadlessSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { setup_ = std::make_unique<BrasskeepApp::HeadlessSetup>(); }
    static void TearDownTestSuite() { setup_.reset(); }
    static BrasskeepApp::HeadlessSetup& Game() { return *setup_; }

  private:
    inline static std::unique_ptr<BrasskeepApp::HeadlessSetup> setup_;
};

}  // namespace BrasskeepTest
