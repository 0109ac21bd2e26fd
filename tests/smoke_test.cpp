/*
 * Checks that kRow, scale edits aside, has ten data fields filling 108 columns in all.
 */
#include <gtest/gtest.h>

#include "textio/fixed_field.h"

TEST(RowFormat, HasTenDataFieldsOf108Columns) {
  int fields = 0, columns = 0;
  for (const auto& e : beamcorr::textio::formats::kRow) {
    if (e.kind == beamcorr::textio::FieldEdit::Kind::scale) continue;
    // An edit with a repeat count stands for that many fields, each of its width.
    fields += e.repeat;
    columns += e.repeat * e.width;
  }
  EXPECT_EQ(fields, 10);
  EXPECT_EQ(columns, 108);
}
