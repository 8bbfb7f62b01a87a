#include <gtest/gtest.h>

#include "platform/linkvane/linkvane_settings.h"

namespace fb::linkvane {
namespace {

TEST(LinkvaneSettings, ReadsItsSectionAndReportsBadValues) {
  std::vector<std::string> problems;
  auto s = ParseLinkvaneSettings(
      "[Other]\nBackend=usb\n"
      "[Linkvane]\r\n"
      " backend = USB \n"
      "VendorId=0x1234\n"
      "ProductIds=0x0001, 2\n"
      "Pipe0=0x82\n"
      "Pipe2=0x81\n"  // an IN endpoint for the command pipe
      "Pipe3=300\n"
      "Interface=1\n"
      "; comment\n"
      "SimState=/tmp/x\n",
      &problems);
  EXPECT_EQ(s.backend, Backend::Usb);
  EXPECT_EQ(s.vendorId, 0x1234);
  EXPECT_EQ(s.productIds, (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(s.endpoints[0], 0x82);
  EXPECT_EQ(s.endpoints[2], LinkvaneSettings{}.endpoints[2]);
  EXPECT_EQ(s.endpoints[3], LinkvaneSettings{}.endpoints[3]);
  EXPECT_EQ(s.interfaceNumber, 1);
  EXPECT_EQ(s.simState, "/tmp/x");
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_EQ(LoadLinkvaneSettings("/nonexistent/Linkvane.ini").backend, Backend::Simulator);
}

TEST(LinkvaneSettings, CommandLineOverrides) {
  LinkvaneSettings s;
  s.backend = Backend::Usb;
  std::string error;
  ASSERT_TRUE(ApplyLinkvaneArguments(s, {"fusebay", "--link=sim", "--sim-state", "/x", "-v"}, &error));
  EXPECT_EQ(s.backend, Backend::Simulator);
  EXPECT_EQ(s.simState, "/x");
  ASSERT_TRUE(ApplyLinkvaneArguments(s, {"--link", "usb"}, &error));
  EXPECT_EQ(s.backend, Backend::Usb);
  EXPECT_FALSE(ApplyLinkvaneArguments(s, {"--link=serial"}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(ApplyLinkvaneArguments(s, {"--sim-state"}, &error));
}

}  // namespace
}  // namespace fb::linkvane
