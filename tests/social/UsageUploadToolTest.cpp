// orvane-hub usage-upload against the scripted Hub program orvane-hubpeer:
// --print shows the document with its eight keys, the body the Hub kept
// decrypts to it, a refusal and a missing pass phrase end with 1.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "platform/base/Files.h"
#include "platform/base/UserDefaults.h"
#include "platform/crypto/PasswordContainer.h"
#include "support/HubPeerProgram.h"

namespace {

// Serves both ends: it goes into the settings as the pass phrase and later opens the kept
// container, so the round trip holds only if the tool encrypts under exactly this value.
constexpr const char* kToolPhrase = "t0o1l2p3h4r5a6s7e8o9f0t1h2i3r4t5";

class UsageUploadToolTest : public hubtest::HubToolRunTest {};

TEST_F(UsageUploadToolTest, PrintShowsTheEightKeysAndTheHubGetsTheirContainer) {
  writeInfo("com.orvane.citymaps",
            std::string("\"USAGE_UPLOAD_PASSPHRASE\": \"") + kToolPhrase + "\"");
  ASSERT_EQ(hub({"usage", "hotel"}).exitStatus, 0);
  // The rows answer the calls in order: the first upload is accepted, the second refused. `keep`
  // on the first row is what leaves its body in kept/row-1.body.
  const std::string table = temp_.file("usage-upload.json");
  ASSERT_TRUE(base::files::writeFileAtomically(table, R"([
    {"call": "POST user/upload/bin", "keep": true, "envelope": {"success": true}},
    {"call": "POST user/upload/bin", "envelope": {"success": false, "errorMessage": "later"}}
  ])"));
  auto peer = orvtest::HubPeerProgram::start(table, 15, temp_.file("kept"));
  ASSERT_TRUE(peer) << peer.error();

  const auto uploaded = hub({"--hub-url", (*peer)->url(), "usage-upload", "--print"});
  EXPECT_EQ(uploaded.exitStatus, 0) << uploaded.output;
  expectIn(uploaded, "upload: accepted\n");
  const auto at = uploaded.output.find("document: ");
  ASSERT_NE(at, std::string::npos) << uploaded.output;
  // The label is 10 characters long. With the label at 17 and the next line end at 60, the text
  // starts at 27 and has 60 - 17 - 10 = 33 characters.
  const std::string text =
      uploaded.output.substr(at + 10, uploaded.output.find('\n', at) - at - 10);
  const auto document = nlohmann::json::parse(text);
  for (const char* key : {"appName", "userusage", "apf", "r", "m", "n", "ev", "k"}) {
    EXPECT_TRUE(document.contains(key)) << key << ": " << text;
  }
  EXPECT_EQ(document.size(), 8u);
  ASSERT_EQ(document["userusage"].size(), 1u) << text;
  // The single hotel use recorded before the upload; a missing accUse would give "" and fail here.
  EXPECT_EQ(document["userusage"][0].value("accUse", ""), "1") << text;

  const auto body = base::files::readFile(temp_.file("kept") + "/row-1.body");
  ASSERT_TRUE(body) << (*peer)->output();
  const auto container = base::base64Decode(*body);
  ASSERT_TRUE(container);
  // Compares the raw text, not parsed JSON, so key order and spacing must match what was printed
  // too.
  EXPECT_EQ(crypto::readPasswordContainer(kToolPhrase, *container), text);

  const auto refused = hub({"--hub-url", (*peer)->url(), "usage-upload"});
  EXPECT_EQ(refused.exitStatus, 1) << refused.output;
  expectIn(refused, "upload: refused (");
  EXPECT_EQ(refused.output.find("document: "), std::string::npos) << "printed without --print";

  // Without the pass phrase nothing goes: a call would find no row left.
  writeInfo("com.orvane.citymaps", "");
  const auto unsent = hub({"--hub-url", (*peer)->url(), "usage-upload"});
  EXPECT_EQ(unsent.exitStatus, 1) << unsent.output;
  expectIn(unsent, "upload: not sent");
  EXPECT_EQ((*peer)->stop(), 0) << (*peer)->output();
  // Two answers for three runs: the run without a pass phrase made no call.
  EXPECT_EQ((*peer)->answered(), 2u) << (*peer)->output();
}

}  // namespace
