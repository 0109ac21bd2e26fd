// SPDX-License-Identifier: MIT
// run_mode_fixture.h - a test fixture that computes in the harshest
// floating-point mode a conversion may meet: flush-to-zero and
// denormals-are-zero both on (the run itself sets flush-to-zero only). The
// reader's conversions must give the same bits in it as in the default mode.
#pragma once

#include <gtest/gtest.h>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

class RunFloatingPointMode : public testing::Test {
 protected:
#if defined(__SSE2__)
  void SetUp() override {
    saved_ = _mm_getcsr();
    _mm_setcsr(saved_ | 0x8040);  // flush-to-zero and denormals-are-zero
  }
  void TearDown() override { _mm_setcsr(saved_); }
  unsigned saved_ = 0;
#endif
};
