#include "settings/ini_document.h"

#include <gtest/gtest.h>

namespace settings {
namespace {
TEST(IniDocument, Smoke) {
    auto doc = IniDocument::Parse("[A]\nx=1\n");
    ASSERT_TRUE(doc.Find("a", "X").has_value());
}
}  // namespace
}  // namespace settings
