// The scripted Hub peer as later tests run it beside a program: started on a
// table file, its address learned from its output, its rows counted as they
// are answered, stopped with the verdict on every call.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/net/Http.h"
#include "platform/net/HttpClient.h"
#include "support/HubPeerProgram.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kWhoAmI = R"([{"call": "GET user/whoami", "envelope": {"success": true}}])";

struct Case {
  const char* name;
  const char* path;  // requested below the peer's address
  bool allAnswered;
  std::size_t answered;
  std::size_t failures;
  int exitStatus;
};

TEST(HubPeerProgram, AnswersAOneRowTableOverPlainHttpAndReportsEachCallAtTheEnd) {
  const Case cases[] = {
      {"the row's call", "user/whoami", true, 1, 0, 0},
      {"another call", "user/pull", false, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::TempDir dir;
    ASSERT_TRUE(base::files::writeFileAtomically(dir.file("table.json"), kWhoAmI));
    auto peer = orvtest::HubPeerProgram::start(dir.file("table.json"));
    ASSERT_TRUE(peer) << peer.error();
    EXPECT_EQ((*peer)->url().rfind("http://127.0.0.1:", 0), 0u) << (*peer)->url();
    EXPECT_EQ((*peer)->rowCount(), 1u);

    const net::HttpResponse response =
        net::sharedHttpClient()->send(net::HttpRequest::get((*peer)->url() + c.path, 10));
    EXPECT_EQ(response.ok(), c.allAnswered) << response.status << " " << response.body;
    EXPECT_EQ((*peer)->waitUntilAllAnswered(10), c.allAnswered) << (*peer)->output();
    EXPECT_EQ((*peer)->answered(), c.answered);
    EXPECT_EQ((*peer)->failures().size(), c.failures) << (*peer)->output();
    EXPECT_EQ((*peer)->stop(), c.exitStatus) << (*peer)->output();
    EXPECT_NE((*peer)->output().find("stopped: "), std::string::npos) << (*peer)->output();
  }
}

TEST(HubPeerProgram, ATableItCannotReadFailsTheStartWithTheReason) {
  orvtest::TempDir dir;
  ASSERT_TRUE(base::files::writeFileAtomically(dir.file("table.json"), R"([{"call": "GET"}])"));
  auto peer = orvtest::HubPeerProgram::start(dir.file("table.json"));
  ASSERT_FALSE(peer);
  EXPECT_NE(peer.error().find("METHOD path"), std::string::npos) << peer.error();
}

}  // namespace
