// Test entry point: fills the engine's constant tables once, in start-up order.
#include <gtest/gtest.h>

#include "tests/engine_setup.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  brinewolf::test::initEngineTables();
  return RUN_ALL_TESTS();
}
