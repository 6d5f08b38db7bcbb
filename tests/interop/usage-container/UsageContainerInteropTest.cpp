// The usage upload's container read by an independent implementation, the
// npm package rncryptor-node, through check.js: a container of the document
// with salts and IV fixed through the random seam, and the body of a real
// upload that the scripted Hub kept. Node and the package (installed into the
// build tree by `make test`) must be there: without them the test fails.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubPersistController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "social/usage/ORVHubUsageUserList.h"
#include "social/usage/ORVHubUserUsageController.h"

namespace {

// The same phrase goes to the controller through the passphrase seam and to check.js as a file, so
// both sides start from the same secret.
constexpr const char* kInteropPhrase = "z1x2c3v4b5n6m7a8s9d0f1g2h3j4k5l6";

// Writes two lowercase digits for a byte, high half first: 0xab gives 10 and 11, hence "ab". The
// casts matter where char is signed, since a byte such as 0xfe would be negative and index in
// front of the table.
std::string interopHex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

class UsageContainerInteropTest : public hubtest::HubTest {
 protected:
  // The peer is a local of the test body and is gone by now, so the address that points at it is
  // taken back here. That happens even when an ASSERT left the test early.
  void TearDown() override {
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    HubTest::TearDown();
  }
};

TEST_F(UsageContainerInteropTest, RncryptorNodeReadsOurContainers) {
  const std::string modules = ORV_INTEROP_NODE_MODULES;
  ASSERT_EQ(std::system("node --version > /dev/null 2>&1"), 0)
      << "Node is missing: scripts/setup installs it";
  ASSERT_TRUE(base::files::exists(modules + "/rncryptor-node/package.json"))
      << "rncryptor-node is missing from " << modules << ": make test installs it";

  // One row goes into each of three tables before the list is refreshed, so the document is not
  // tested empty. The accented letter brings in text beyond ASCII.
  ORVHubPersistController::sharedInstance()->inDatabase([](base::Database& db) {
    db.update("insert into Usage_user2 (timestamp, duration, accUse) values ('1699920000', 75, 1)");
    db.update(
        "insert into MDC (orvaneID, uniqueID, d, t, st, persistState, ts) values "
        "(360, 900100360, 12.5, 4, 'Bolsa Palácio', 1, 1700000000.5)");
    db.update(
        "insert into EventName (ev_uuid, ev_name, ev_created, ev_persistState) values "
        "('E1', 'app: start', 1700000000, 1)");
  });
  ORVHubUsageUserList list;
  ORVHubPersistController::sharedInstance()->refresh(list);

  // A real upload, kept by the scripted Hub.
  hubtest::HubPeer peer(*hubtest::parseHubReplyTable(
      R"([{"call": "POST user/upload/bin", "keep": true, "envelope": {"success": true}}])"));
  OrvHubCommunicationModel::setServerAddress(peer.url());
  // Only the passphrase is replaced for the real upload. The random seam is set later, for the
  // second controller.
  ORVHubUserUsageController::Seams seams;
  seams.passphrase = [] { return std::optional<std::string>(kInteropPhrase); };
  const ORVHubUserUsageController usage(seams);
  const std::string document = usage.document(list);
  const auto response = usage.appUsage(list);
  ASSERT_TRUE(response && response->success());
  const auto kept = peer.keptBodies();
  ASSERT_EQ(kept.size(), 1u);

  // The same document with known salts and IV.
  const std::string encryptionSalt = "\x01\x23\x45\x67\x89\xab\xcd\xef";
  // None of these bytes is zero, because a std::string built from a literal ends at the first zero
  // byte.
  const std::string hmacSalt = "\xfe\xdc\xba\x98\x76\x54\x32\x10";
  const std::string iv = "0123456789abcdef";
  int draw = 0;
  // The requested size is ignored and only the order of the draws counts: encryption salt, HMAC
  // salt, then the IV. The strings must therefore have the right lengths themselves, 8, 8 and 16
  // bytes.
  seams.random = [&](std::size_t) -> std::optional<std::string> {
    switch (draw++) {
      case 0:
        return encryptionSalt;
      case 1:
        return hmacSalt;
      default:
        return iv;
    }
  };
  const auto fixed = ORVHubUserUsageController(seams).encrypt(document);
  ASSERT_TRUE(fixed);

  const std::string dir = temp_.file("interop");
  ASSERT_TRUE(base::files::createDirectories(dir));
  // The salts and the IV are passed as hex because raw bytes such as 0xfe are not valid JSON text.
  // The encryption salt becomes "0123456789abcdef", while the IV, which is that very text, becomes
  // "30313233" and so on.
  const std::pair<const char*, std::string> files[] = {
      {"phrase", kInteropPhrase},
      {"document", document},
      {"fixed.bin", *fixed},
      {"salts.json", "{\"encryptionSalt\": \"" + interopHex(encryptionSalt) +
                         "\", \"hmacSalt\": \"" + interopHex(hmacSalt) + "\", \"iv\": \"" +
                         interopHex(iv) + "\"}"},
      {"captured.body", kept.front().body},
  };
  for (const auto& [name, contents] : files) {
    ASSERT_TRUE(base::files::writeFileAtomically(dir + "/" + name, contents)) << name;
  }
  const std::string log = dir + "/check.log";
  // NODE_PATH lets the script find the package outside its own directory. The error stream is
  // redirected after the output, so both end up in the log.
  const std::string command = "NODE_PATH='" + modules + "' node '" + ORV_INTEROP_SCRIPT + "' '" +
                              dir + "' > '" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string output = base::files::readFile(log).value_or("");
  EXPECT_EQ(status, 0) << output;
  // The summary is checked besides the exit status, so a script that ends early with status 0
  // still fails. An unreadable log gives an empty output and fails here too.
  EXPECT_NE(output.find("6 passed, 0 failed"), std::string::npos) << output;
}

}  // namespace
