#include <gtest/gtest.h>

#include <cmath>

#include "saver/TSoundEffect.h"

using namespace velmora;

namespace {

// Volumes are hundredths of a decibel, applied as an exact gain.
TEST(SoundEffectTest, VolumeIsAnExactLinearGain) {
  EXPECT_DOUBLE_EQ(TSoundEffect::GainOf(100), 1.0);
  EXPECT_NEAR(TSoundEffect::GainOf(50), 0.1, 1e-12);
  EXPECT_NEAR(TSoundEffect::GainOf(0), 0.01, 1e-12);
  EXPECT_NEAR(TSoundEffect::GainOf(75), std::pow(10.0, -0.5), 1e-12);
  EXPECT_DOUBLE_EQ(TSoundEffect::GainOf(120), 1.0);  // never louder than the file
}

}  // namespace
